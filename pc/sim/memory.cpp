// Platform layer over the simulated PC: far memory and the program's own
// static data as segment and offsets.
#include "pc/memory.h"

#include "sim/instances.h"
#include "sim/machine.h"

namespace {

sim::Machine& machine() { return sim::Machine::current(); }

uint8_t* bytes(FarPtr p, uint16_t n)
{
    machine().platformCall();
    return machine().farBytes(p, n);
}

// One byte of a copy or a fill, which let the machine run once before.
uint8_t* byteAt(FarPtr p, uint16_t i) { return machine().farBytes(farAdd(p, i), 1); }

} // namespace

uint8_t farRead8(FarPtr p) { return *bytes(p, 1); }
uint16_t farRead16(FarPtr p)
{
    const uint8_t* b = bytes(p, 2);
    return uint16_t(b[0] | b[1] << 8);
}
uint32_t farRead32(FarPtr p)
{
    const uint8_t* b = bytes(p, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
void farWrite8(FarPtr p, uint8_t v) { *bytes(p, 1) = v; }
void farWrite16(FarPtr p, uint16_t v)
{
    uint8_t* b = bytes(p, 2);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
void farWrite32(FarPtr p, uint32_t v)
{
    uint8_t* b = bytes(p, 4);
    for (int i = 0; i < 4; ++i)
        b[i] = uint8_t(v >> (8 * i));
}

// Byte by byte, each byte at its own address: a copy between two programs'
// data (the live one and a saved one) and sanitizer redzones are handled
// alike, and the far offset wraps inside its segment as the CPU's does.
__attribute__((no_sanitize("address"))) void farCopyIn(void* dst, FarPtr src, uint16_t n)
{
    sim::Machine::current().platformCall();
    uint8_t* to = static_cast<uint8_t*>(dst);
    for (uint16_t i = 0; i < n; ++i)
        to[i] = *byteAt(src, i);
}

__attribute__((no_sanitize("address"))) void farCopyOut(FarPtr dst, const void* src, uint16_t n)
{
    sim::Machine::current().platformCall();
    const uint8_t* from = static_cast<const uint8_t*>(src);
    for (uint16_t i = 0; i < n; ++i)
        *byteAt(dst, i) = from[i];
}

void farFill(FarPtr dst, uint8_t value, uint16_t n)
{
    sim::Machine::current().platformCall();
    for (uint16_t i = 0; i < n; ++i)
        *byteAt(dst, i) = value;
}

uint16_t nearOffsetOf(const void* object)
{
    const uint8_t* p = static_cast<const uint8_t*>(object);
    const uint8_t* start = sim::InstanceTable::regionStart();
    if (p < start || p >= start + sim::InstanceTable::regionSize())
        throw sim::MachineFault("the far or near address of an object that is not the program's static data was taken");
    return uint16_t(sim::InstanceTable::DATA_BASE + (p - start));
}

void* nearPointerAt(uint16_t offset)
{
    if (offset < sim::InstanceTable::DATA_BASE || size_t(offset - sim::InstanceTable::DATA_BASE) >= sim::InstanceTable::regionSize())
        throw sim::MachineFault("a near reference points outside the program's static data");
    return sim::InstanceTable::regionStart() + (offset - sim::InstanceTable::DATA_BASE);
}

FarPtr farAddressOf(const void* object)
{
    return FarPtr{nearOffsetOf(object), machine().currentSegment()};
}

FarPtr biosDataArea(uint16_t offset) { return farPtr(0x0040, offset); }
FarPtr vectorTableEntry(uint8_t vector) { return farPtr(0x0000, uint16_t(vector * 4)); }
FarPtr textVideoMemory(bool monochrome) { return farPtr(monochrome ? 0xB000 : 0xB800, 0); }
