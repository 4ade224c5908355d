// INT n through the vector table, and interrupt vectors through DOS
// (functions 35h and 25h): a resident program calls these only before it
// goes resident.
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
