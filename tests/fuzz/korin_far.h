// See korin_far.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/memory.h"

namespace korinfar {

struct Region {
    uint32_t first, size;
};
extern std::vector<uint8_t> memory;
extern std::vector<Region> writable;
extern uint8_t videoMode;
extern std::function<void()> onFarCall;
extern int fpuDepth;

uint32_t linear(FarPtr p);

} // namespace korinfar
