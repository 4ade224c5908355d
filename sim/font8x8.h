// The simulated BIOS's 8x8 font: characters 0..255 of code page 437, 8
// bytes each, top row first, bit 7 the leftmost pixel. Its own design (5x7
// glyphs in the cell, box characters across it); a program must take the
// glyphs from where the BIOS says, as on a PC.
#pragma once
#include <array>
#include <cstdint>

namespace sim {

constexpr int FONT_8x8_CHARACTERS = 256;
using Font8x8 = std::array<uint8_t, FONT_8x8_CHARACTERS * 8>;

const Font8x8& font8x8();

} // namespace sim
