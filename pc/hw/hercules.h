// Hercules monochrome graphics card registers, shared by the graphics layer
// and the simulated card. The card is an MDA with a 720x348 graphics mode:
// its 6845 CRTC and mode control sit at the MDA's ports, and a status bit
// that follows the vertical retrace tells it from an MDA, whose bit 7 stands
// still.
#pragma once
#include <stdint.h>

#include "pc/hw/pixel_bits.h"

enum : uint16_t {
    HERC_CRTC_INDEX = 0x3B4,
    HERC_CRTC_DATA = 0x3B5,
    HERC_MODE_CONTROL = 0x3B8,
    HERC_STATUS = 0x3BA,
    HERC_CONFIG = 0x3BF,
};

enum : uint8_t {
    HERC_MODE_GRAPHICS = 0x02,
    HERC_MODE_VIDEO_ON = 0x08,
    HERC_MODE_BLINK = 0x20,
    HERC_MODE_PAGE1 = 0x80,

    HERC_CONFIG_ALLOW_GRAPHICS = 0x01,
    HERC_CONFIG_ALLOW_PAGE1 = 0x02,

    HERC_STATUS_VSYNC = 0x80, // changes with the vertical retrace on a Hercules card

    HERC_CRTC_REGISTERS = 12,
};

// 720x348: 90 bytes a row, rows interleaved over four 8 KiB banks (row y
// is in bank y mod 4).
enum : uint16_t {
    HERC_WIDTH = 720,
    HERC_HEIGHT = 348,
    HERC_BYTES_PER_ROW = 90,
    HERC_BANK_BYTES = 0x2000,
    HERC_PAGE_BYTES = 0x8000,
};

// Offset in the page of the byte that holds pixel (x, y); pixelBit(x) is
// the pixel's bit in it.
inline uint16_t herculesByteOffset(uint16_t x, uint16_t y)
{
    return uint16_t(HERC_BANK_BYTES * (y & 3) + HERC_BYTES_PER_ROW * (y >> 2) + x / 8);
}
