// The controller's 5-byte touch report and its frame bytes.
#pragma once
#include <array>
#include <cstdint>

#include "emu/panel.h"

namespace emu {

constexpr uint8_t SOH = 0x01;
constexpr uint8_t CR = 0x0D;

constexpr uint8_t REPORT_START = 0x80; // bit 7: only byte 0 of a report has it
constexpr uint8_t REPORT_TOUCHED = 0x10;
constexpr int REPORT_SIZE = 5;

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
