// Platform layer over the simulated PC: far memory and the program's own
// static data as segment and offsets.
#include "pc/memory.h"

#include "sim/instances.h"
#include "sim/machine.h"
#include "sim/video.h"

namespace {

sim::Machine& machine() { return sim::Machine::current(); }

// The EGA/VGA planes answer at A0000h..AFFFFh through the adapter's
// latches and registers, not as plain memory.
sim::VideoAdapter* planesAt(FarPtr p)
{
    uint32_t address = uint32_t(p.segment) * 16 + p.offset;
    sim::VideoAdapter& video = machine().video();
    if (!video.egaOrVga() || address < sim::VideoAdapter::WINDOW_START ||
        address >= sim::VideoAdapter::WINDOW_START + sim::VideoAdapter::WINDOW_BYTES)
        return nullptr;
    return &video;
}

uint16_t windowOffset(FarPtr p) { return uint16_t(uint32_t(p.segment) * 16 + p.offset - sim::VideoAdapter::WINDOW_START); }

// One byte at a time, each at its own address (the offset wraps inside the
// segment); the video window takes its bytes through the adapter.
uint8_t loadByte(FarPtr p)
{
    if (sim::VideoAdapter* video = planesAt(p))
        return video->readWindow(windowOffset(p));
    return *machine().farBytes(p, 1);
}

void storeByte(FarPtr p, uint8_t v)
{
    if (sim::VideoAdapter* video = planesAt(p))
        video->writeWindow(windowOffset(p), v);
    else
        *machine().farBytes(p, 1) = v;
}

uint32_t loadBytes(FarPtr p, int n)
{
    machine().platformCall();
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v |= uint32_t(loadByte(farAdd(p, uint16_t(i)))) << (8 * i);
    return v;
}

void storeBytes(FarPtr p, uint32_t v, int n)
{
    machine().platformCall();
    for (int i = 0; i < n; ++i)
        storeByte(farAdd(p, uint16_t(i)), uint8_t(v >> (8 * i)));
}

} // namespace

uint8_t farRead8(FarPtr p) { return uint8_t(loadBytes(p, 1)); }
uint16_t farRead16(FarPtr p) { return uint16_t(loadBytes(p, 2)); }
uint32_t farRead32(FarPtr p) { return loadBytes(p, 4); }
void farWrite8(FarPtr p, uint8_t v) { storeBytes(p, v, 1); }
void farWrite16(FarPtr p, uint16_t v) { storeBytes(p, v, 2); }
void farWrite32(FarPtr p, uint32_t v) { storeBytes(p, v, 4); }

// A copy between two programs' data (the live one and a saved one) and
// sanitizer redzones are handled alike, byte by byte.
__attribute__((no_sanitize("address"))) void farCopyIn(void* dst, FarPtr src, uint16_t n)
{
    machine().platformCall();
    uint8_t* to = static_cast<uint8_t*>(dst);
    for (uint16_t i = 0; i < n; ++i)
        to[i] = loadByte(farAdd(src, i));
}

__attribute__((no_sanitize("address"))) void farCopyOut(FarPtr dst, const void* src, uint16_t n)
{
    machine().platformCall();
    const uint8_t* from = static_cast<const uint8_t*>(src);
    for (uint16_t i = 0; i < n; ++i)
        storeByte(farAdd(dst, i), from[i]);
}

void farFill(FarPtr dst, uint8_t value, uint16_t n)
{
    machine().platformCall();
    for (uint16_t i = 0; i < n; ++i)
        storeByte(farAdd(dst, i), value);
}

void farLatchFill(FarPtr dst, uint8_t value, uint16_t count, uint16_t stride)
{
    machine().platformCall();
    for (uint16_t i = 0; i < count; ++i, dst = farAdd(dst, stride)) {
        loadByte(dst);
        storeByte(dst, value);
    }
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
