// The controller's 5-byte touch report and its frame bytes.
#pragma once
#include <array>
#include <cstdint>

#include "emu/panel.h"
#include "link/wire.h"

namespace emu {

using Report = std::array<uint8_t, REPORT_SIZE>;

// Each 11-bit coordinate travels as a 14-bit value (shifted left by 3), seven
// bits per byte, high part first. Out-of-range coordinates are clamped.
Report encodeReport(bool touched, RawPoint raw);

// The reverse, as a PC-side collector reads it.
struct DecodedReport {
    bool touched = false;
    RawPoint raw;
};
DecodedReport decodeReport(const Report& bytes);

} // namespace emu
