// Far memory accesses that the resident driver's interrupt code never makes:
// 32-bit reads and writes, copies in, fills, latch fills and the vector
// table's address, so that a resident program can link them as start-up code
// (see memory.cpp for the way through FS, DS or ES).
#include "pc/memory.h"

// 16-bit addressing (BX) as in memory.cpp. One instruction, so that an
// interrupt never sees half of the value.
uint32_t farRead32(FarPtr p)
{
    uint32_t v;
    asm volatile("movw %w1, %%fs\n\tmovl %%fs:(%%bx), %0" : "=r"(v) : "r"(p.segment), "b"(uint32_t(p.offset)) : "memory");
    return v;
}

void farWrite32(FarPtr p, uint32_t v)
{
    asm volatile("movw %w0, %%fs\n\tmovl %2, %%fs:(%%bx)" : : "r"(p.segment), "b"(uint32_t(p.offset)), "r"(v) : "memory");
}

void farCopyIn(void* dst, FarPtr src, uint16_t n)
{
    uint32_t si = src.offset, di = uint32_t(reinterpret_cast<uintptr_t>(dst)), cx = n;
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
                 : "+S"(si), "+D"(di), "+c"(cx)
                 : "r"(src.segment)
                 : "memory");
}

// Four bytes a store, then the rest: a graphics screen clear takes a quarter
// of the bus cycles. A fill that wraps past offset FFFFh goes byte by byte
// (a dword store across the end of a segment faults on a 386).
void farFill(FarPtr dst, uint8_t value, uint16_t n)
{
    bool wraps = uint32_t(dst.offset) + n > 0x10000u;
    uint32_t di = dst.offset, dwords = wraps ? 0 : n / 4u, bytes = wraps ? n : n % 4u;
    uint32_t pattern = value * 0x01010101u;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep stosl\n\tmovl %4, %%ecx\n\trep stosb\n\tpopw %%es"
                 : "+D"(di), "+c"(dwords), "+a"(pattern)
                 : "r"(dst.segment), "r"(bytes)
                 : "memory");
}

// The segment stays in ES for the whole column.
void farLatchFill(FarPtr dst, uint8_t value, uint16_t count, uint16_t stride)
{
    uint32_t di = dst.offset, cx = count, ax = value;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tjcxz 2f\n"
                 "1:\n\tmovb %%es:(%%di), %%ah\n\tmovb %%al, %%es:(%%di)\n\taddw %w4, %%di\n\tloop 1b\n"
                 "2:\n\tpopw %%es"
                 : "+D"(di), "+c"(cx), "+a"(ax)
                 : "r"(dst.segment), "r"(stride)
                 : "memory");
}

FarPtr vectorTableEntry(uint8_t vector) { return farPtr(0, uint16_t(vector * 4)); }
