// INT n through the vector table, interrupt vectors through DOS (functions
// 35h and 25h), and the code addresses that get installed (entries, near
// callbacks): a resident program needs these only before it goes resident.
#include "pc/interrupts.h"

extern "C" PCDOS_STACK_ARGS void pcdos_int86(uint32_t handler, Regs* regs);

FarCode getVector(uint8_t vector)
{
    Regs r = {};
    r.ax = uint16_t(0x3500 | vector);
    int86(0x21, r);
    return FarCode{r.bx, r.es};
}

void setVector(uint8_t vector, FarCode handler)
{
    Regs r = {};
    r.ax = uint16_t(0x2500 | vector);
    r.dx = handler.offset;
    r.ds = handler.segment;
    int86(0x21, r);
}

void int86(uint8_t vector, Regs& regs)
{
    FarPtr entry = vectorTableEntry(vector);
    pcdos_int86(farRead32(entry), &regs);
}

FarCode pcdos::codeAddress(uint16_t offset)
{
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return FarCode{offset, cs};
}

uint16_t nearCodeOf(NearFunction fn) { return uint16_t(reinterpret_cast<uintptr_t>(fn)); }
