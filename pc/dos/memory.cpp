// Far memory through FS (the compiler never uses it) or, for string copies,
// through ES for the duration of one instruction. The accesses that
// the resident driver's interrupt code never makes (32-bit, copies in,
// fills, the vector table) are in memory_setup.cpp.
#include "pc/memory.h"

namespace {

// A FarPtr as it travels in EAX: the offset in the low word, the segment in
// the high one.
inline uint32_t packed(FarPtr p)
{
    uint32_t v;
    __builtin_memcpy(&v, &p, sizeof v);
    return v;
}
inline FarPtr unpacked(uint32_t v)
{
    FarPtr p;
    __builtin_memcpy(&p, &v, sizeof p);
    return p;
}

} // namespace

// The pointer goes through the stack into BX and FS (BX saved around it):
// 16-bit addressing, so an offset wraps inside the segment as on a PC.
#define PCDOS_FAR_ACCESS(instruction) \
    "pushw %%bx\n\tpushl %%eax\n\tpopw %%bx\n\tpopw %%fs\n\t" instruction "\n\tpopw %%bx"

uint8_t farRead8(FarPtr p)
{
    uint8_t v;
    asm volatile(PCDOS_FAR_ACCESS("movb %%fs:(%%bx), %%al") : "=a"(v) : "a"(packed(p)) : "memory");
    return v;
}

uint16_t farRead16(FarPtr p)
{
    uint16_t v;
    asm volatile(PCDOS_FAR_ACCESS("movw %%fs:(%%bx), %%ax") : "=a"(v) : "a"(packed(p)) : "memory");
    return v;
}

void farWrite8(FarPtr p, uint8_t v)
{
    asm volatile(PCDOS_FAR_ACCESS("movb %%dl, %%fs:(%%bx)") : : "a"(packed(p)), "d"(v) : "memory");
}

void farWrite16(FarPtr p, uint16_t v)
{
    asm volatile(PCDOS_FAR_ACCESS("movw %%dx, %%fs:(%%bx)") : : "a"(packed(p)), "d"(v) : "memory");
}

// rep movsb with 16-bit addresses: SI, DI and CX alone, saved around it.
void farCopyOut(FarPtr dst, const void* src, uint16_t n)
{
    asm volatile("pushw %%es\n\tpushw %%si\n\tpushw %%di\n\tmovw %%dx, %%si\n\t"
                 "pushl %%eax\n\tpopw %%di\n\tpopw %%es\n\trep movsb\n\t"
                 "popw %%di\n\tpopw %%si\n\tpopw %%es"
                 : "+c"(n)
                 : "a"(packed(dst)), "d"(src)
                 : "memory");
}

// The segment and the offset pushed as the two words of the answer.
FarPtr farAddressOf(const void* object)
{
    uint32_t v;
    asm("pushw %%ds\n\tpushw %%ax\n\tpopl %%eax" : "=a"(v) : "a"(object));
    return unpacked(v);
}

FarPtr biosDataArea(uint16_t offset)
{
    uint32_t v;
    asm("pushw $0x40\n\tpushw %%ax\n\tpopl %%eax" : "=a"(v) : "a"(offset));
    return unpacked(v);
}
