// The rest of the platform layer the driver's touch path needs, for the
// KORIN stream fuzz target: far memory as a 1 MiB array whose writes must
// land in a region the test allowed, the video mode byte, the FPU and far
// calls into the client.
#include "korin_far.h"

#include <cstdlib>
#include <vector>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace korinfar {

std::vector<uint8_t> memory(0x110000);
std::vector<Region> writable;
uint8_t videoMode = 3;
std::function<void()> onFarCall;
int fpuDepth;

uint32_t linear(FarPtr p) { return uint32_t(p.segment) * 16 + p.offset; }

} // namespace korinfar

using namespace korinfar;

namespace {

void checkWrite(FarPtr p, uint16_t n)
{
    uint32_t a = linear(p);
    for (const Region& r : writable)
        if (a >= r.first && a + n <= r.first + r.size)
            return;
    abort(); // a write outside every buffer the driver may touch
}

} // namespace

uint8_t farRead8(FarPtr p) { return memory[linear(p)]; }
uint16_t farRead16(FarPtr p) { return uint16_t(memory[linear(p)] | memory[linear(p) + 1] << 8); }
uint32_t farRead32(FarPtr p) { return farRead16(p) | uint32_t(farRead16(farAdd(p, 2))) << 16; }
void farWrite8(FarPtr p, uint8_t v)
{
    checkWrite(p, 1);
    memory[linear(p)] = v;
}
void farWrite16(FarPtr p, uint16_t v)
{
    checkWrite(p, 2);
    memory[linear(p)] = uint8_t(v);
    memory[linear(p) + 1] = uint8_t(v >> 8);
}
void farWrite32(FarPtr p, uint32_t v)
{
    farWrite16(p, uint16_t(v));
    farWrite16(farAdd(p, 2), uint16_t(v >> 16));
}
// Copies wrap inside the segment, as on a PC.
void farCopyIn(void* dst, FarPtr src, uint16_t n)
{
    for (uint16_t i = 0; i < n; ++i)
        static_cast<uint8_t*>(dst)[i] = farRead8(farAdd(src, i));
}
void farCopyOut(FarPtr dst, const void* src, uint16_t n)
{
    for (uint16_t i = 0; i < n; ++i)
        farWrite8(farAdd(dst, i), static_cast<const uint8_t*>(src)[i]);
}
void farFill(FarPtr dst, uint8_t value, uint16_t n)
{
    for (uint16_t i = 0; i < n; ++i)
        farWrite8(farAdd(dst, i), value);
}
FarPtr farAddressOf(const void*) { abort(); }
FarPtr biosDataArea(uint16_t offset) { return farPtr(0x0040, offset); }
FarPtr vectorTableEntry(uint8_t vector) { return farPtr(0, uint16_t(vector * 4)); }

uint8_t biosVideoMode() { return videoMode; }

void fpuSave(FpuSaveArea&)
{
    if (fpuDepth++ != 0)
        abort(); // saves do not nest inside one report
}
void fpuRestore(const FpuSaveArea&)
{
    if (--fpuDepth != 0)
        abort();
}

void farCall(FarCode routine, const Regs&)
{
    if (farCodeIsNull(routine))
        abort(); // the driver never calls a null handler
    if (onFarCall)
        onFarCall();
}
