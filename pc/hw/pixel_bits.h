// The graphics memory of the EGA/VGA planes and of the Hercules page alike
// holds eight pixels to a byte, the leftmost in bit 7.
#pragma once
#include <stdint.h>

inline uint8_t pixelBit(uint16_t x) { return uint8_t(0x80 >> (x & 7)); }
