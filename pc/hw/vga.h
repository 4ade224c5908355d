// EGA/VGA registers by their reference names, shared by the graphics layer
// and the simulated adapter: the sequencer's map mask and the graphics
// controller, which together decide how a CPU access reaches the four
// bit planes of the 16-colour modes.
#pragma once
#include <stdint.h>

#include "pc/hw/pixel_bits.h"

enum : uint16_t {
    VGA_SEQ_INDEX = 0x3C4,
    VGA_SEQ_DATA = 0x3C5,
    VGA_GC_INDEX = 0x3CE,
    VGA_GC_DATA = 0x3CF,
};

enum : uint8_t {
    VGA_SEQ_MAP_MASK = 0x02, // planes a CPU write reaches

    VGA_GC_SET_RESET = 0x00,        // colour written to planes with set/reset enabled
    VGA_GC_ENABLE_SET_RESET = 0x01, // planes that take the set/reset colour in write mode 0
    VGA_GC_COLOR_COMPARE = 0x02,
    VGA_GC_DATA_ROTATE = 0x03,      // bits 0-2 rotate count, bits 3-4 logical function
    VGA_GC_READ_MAP = 0x04,         // plane a CPU read returns (read mode 0)
    VGA_GC_MODE = 0x05,             // bits 0-1 write mode, bit 3 read mode
    VGA_GC_MISC = 0x06,
    VGA_GC_COLOR_DONT_CARE = 0x07,
    VGA_GC_BIT_MASK = 0x08,         // bits a write may change; the others come from the latches

    VGA_GC_FUNCTION_SHIFT = 3,
    VGA_FUNCTION_REPLACE = 0,
    VGA_FUNCTION_AND = 1,
    VGA_FUNCTION_OR = 2,
    VGA_FUNCTION_XOR = 3,

    VGA_ALL_PLANES = 0x0F,
};

// Video BIOS modes of the 16-colour graphics and the text modes.
enum : uint8_t {
    VIDEO_MODE_TEXT_COLOUR = 0x03,
    VIDEO_MODE_TEXT_MONO = 0x07,
    VIDEO_MODE_EGA_640x350 = 0x10,
    VIDEO_MODE_VGA_640x480 = 0x12,
};

// Answers of the video BIOS identification calls.
enum : uint8_t {
    VIDEO_VGA_FUNCTION_SUPPORTED = 0x1A, // AL after INT 10h AX=1A00h
    VIDEO_EGA_INFO = 0x10,               // BL before INT 10h AH=12h; unchanged without an EGA
    // BL after INT 10h AX=1A00h: the active display (an MCGA answers too, with 0Bh or 0Ch)
    VIDEO_DISPLAY_VGA_MONO = 0x07,
    VIDEO_DISPLAY_VGA_COLOUR = 0x08,
};

// The screens of the two 16-colour modes: 640 pixels across, 8 to a byte in
// each plane, row after row.
enum : uint16_t {
    VGA_WIDTH = 640,
    VGA_HEIGHT = 480, // mode 12h
    EGA_HEIGHT = 350, // mode 10h
    VGA_BYTES_PER_ROW = 80,
};

// Offset in each plane of the byte that holds pixel (x, y); pixelBit(x)
// is the pixel's bit in it.
inline uint16_t vgaByteOffset(uint16_t x, uint16_t y) { return uint16_t(y * VGA_BYTES_PER_ROW + x / 8); }
