// Far memory through FS (the compiler never uses it) or, for string copies,
// through DS or ES for the duration of one instruction. The accesses that
// the resident driver's interrupt code never makes (32-bit, copies in,
// fills, the vector table) are in memory_main.cpp.
#include "pc/memory.h"

namespace {

inline uint16_t dataSegment()
{
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return ds;
}

} // namespace

// 16-bit addressing (BX): an offset wraps inside the segment as on a PC.
uint8_t farRead8(FarPtr p)
{
    uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(v) : "r"(p.segment), "b"(uint32_t(p.offset)) : "memory");
    return v;
}

uint16_t farRead16(FarPtr p)
{
    uint16_t v;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%%bx), %0" : "=r"(v) : "r"(p.segment), "b"(uint32_t(p.offset)) : "memory");
    return v;
}

void farWrite8(FarPtr p, uint8_t v)
{
    asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%%bx)" : : "r"(p.segment), "b"(uint32_t(p.offset)), "q"(v) : "memory");
}

void farWrite16(FarPtr p, uint16_t v)
{
    asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%%bx)" : : "r"(p.segment), "b"(uint32_t(p.offset)), "r"(v) : "memory");
}

void farCopyOut(FarPtr dst, const void* src, uint16_t n)
{
    uint32_t si = uint32_t(reinterpret_cast<uintptr_t>(src)), di = dst.offset, cx = n;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 : "r"(dst.segment)
                 : "memory");
}

FarPtr farAddressOf(const void* object)
{
    return farPtr(dataSegment(), nearOffsetOf(object));
}

FarPtr biosDataArea(uint16_t offset) { return farPtr(0x40, offset); }
FarPtr textVideoMemory(bool monochrome) { return farPtr(monochrome ? 0xB000 : 0xB800, 0); }
