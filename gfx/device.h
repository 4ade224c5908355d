// The seam between the drawing logic (graphics.cpp) and the adapters: one
// GraphicsDevice per driver mode, which sets the mode and writes pixels.
// Coordinates reaching a device are already clipped to its screen.
#pragma once
#include <stdint.h>

#include "pc/memory.h"

struct GraphicsDevice {
    int driverNumber; // VGA, EGA, HERCMONO
    int modeNumber;   // VGAHI, EGAHI, HERCMONOHI
    uint16_t width, height;
    // A pixel's width to its height on a 4:3 monitor, so that circles come
    // out round: the vertical radius is the horizontal one times aspectX / aspectY.
    uint16_t aspectX, aspectY;
    void (*enter)();
    void (*leave)(uint8_t textMode); // back to that BIOS text mode
    void (*plot)(uint16_t x, uint16_t y, uint8_t colour);
    void (*span)(uint16_t left, uint16_t right, uint16_t y, uint8_t colour); // left <= right
    // Rows top..bottom (top <= bottom) of the pixels x..x+7 whose bits are
    // set in `bits` (bit 7 leftmost); every set bit's pixel is on the screen.
    // A thick upright line is one pass where its three pixels share a byte.
    void (*column)(uint16_t x, uint16_t top, uint16_t bottom, uint8_t bits, uint8_t colour);
    // The set bits of `bits` (bit 7 leftmost) as pixels x..x+7 of row y, the
    // others left alone; x + 7 is on the screen.
    void (*pattern)(uint16_t x, uint16_t y, uint8_t bits, uint8_t colour);
    uint8_t (*read)(uint16_t x, uint16_t y);
    void (*clear)();
};

// A driver built into the program: its name and the modes it drives.
struct GraphicsDriver {
    char name[8];
    uint8_t deviceCount;
    const GraphicsDevice* devices[2];
};

extern const GraphicsDevice vgaHighDevice;      // mode 12h
extern const GraphicsDevice egaHighDevice;      // mode 10h
extern const GraphicsDevice herculesHighDevice; // 720x348 page 0

// A span's bytes for the devices, whose memory holds eight pixels to a
// byte, the leftmost in bit 7: `first` is the byte of pixel `left`; the
// end bytes, which the span may cover in part, go to masked(byte, mask),
// the whole bytes between them to whole(firstWholeByte, count).
template <typename Masked, typename Whole>
void spanBytes(FarPtr first, uint16_t left, uint16_t right, Masked masked, Whole whole)
{
    uint8_t leftMask = uint8_t(0xFF >> (left & 7));
    uint8_t rightMask = uint8_t(0xFF << (7 - (right & 7)));
    uint16_t bytes = uint16_t(right / 8 - left / 8);
    if (bytes == 0) {
        masked(first, uint8_t(leftMask & rightMask));
        return;
    }
    masked(first, leftMask);
    if (bytes > 1)
        whole(farAdd(first, 1), uint16_t(bytes - 1));
    masked(farAdd(first, bytes), rightMask);
}
