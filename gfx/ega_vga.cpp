// EGA and VGA 16-colour modes (10h: 640x350, 12h: 640x480): four bit planes
// at A000h, one bit per pixel in each. Pixels are written in write mode 0
// with set/reset enabled on all planes, so the colour comes from the
// set/reset register and the bit mask picks the pixels of a byte; the read
// before each masked write loads the latches that keep the other pixels.
#include "gfx/device.h"
#include "gfx/graphics.h"
#include "pc/cpu.h"
#include "pc/hw/vga.h"
#include "pc/video.h"

namespace {

constexpr uint8_t NO_COLOUR = 0xFF;

uint16_t rows;
// The set/reset colour last programmed; the graphics controller's index is
// kept at the bit mask between calls.
uint8_t setResetColour = NO_COLOUR;

void program(uint8_t index, uint8_t value)
{
    outb(VGA_GC_INDEX, index);
    outb(VGA_GC_DATA, value);
}

void useColour(uint8_t colour)
{
    if (colour == setResetColour)
        return;
    program(VGA_GC_SET_RESET, colour);
    outb(VGA_GC_INDEX, VGA_GC_BIT_MASK);
    setResetColour = colour;
}

FarPtr byteAt(uint16_t x, uint16_t y) { return farAdd(egaVgaVideoMemory(), vgaByteOffset(x, y)); }

void writeMasked(FarPtr p, uint8_t mask)
{
    outb(VGA_GC_DATA, mask);
    farRead8(p); // loads the latches
    farWrite8(p, 0xFF);
}

void enterMode(uint8_t mode, uint16_t height)
{
    videoSetMode(mode);
    rows = height;
    outb(VGA_SEQ_INDEX, VGA_SEQ_MAP_MASK);
    outb(VGA_SEQ_DATA, VGA_ALL_PLANES);
    program(VGA_GC_MODE, 0);
    program(VGA_GC_DATA_ROTATE, 0);
    program(VGA_GC_ENABLE_SET_RESET, VGA_ALL_PLANES);
    program(VGA_GC_SET_RESET, BLACK);
    setResetColour = BLACK;
    program(VGA_GC_BIT_MASK, 0xFF);
}

void enterVga() { enterMode(VIDEO_MODE_VGA_640x480, VGA_HEIGHT); }
void enterEga() { enterMode(VIDEO_MODE_EGA_640x350, EGA_HEIGHT); }

void leave(uint8_t textMode)
{
    // The BIOS text output expects the graphics controller's defaults.
    program(VGA_GC_ENABLE_SET_RESET, 0);
    program(VGA_GC_SET_RESET, 0);
    program(VGA_GC_BIT_MASK, 0xFF);
    setResetColour = NO_COLOUR;
    videoSetMode(textMode);
}

void plot(uint16_t x, uint16_t y, uint8_t colour)
{
    useColour(colour);
    writeMasked(byteAt(x, y), pixelBit(x));
}

void span(uint16_t left, uint16_t right, uint16_t y, uint8_t colour)
{
    useColour(colour);
    spanBytes(byteAt(left, y), left, right, writeMasked, [](FarPtr p, uint16_t count) {
        // Whole bytes: with every bit enabled the latches do not matter.
        outb(VGA_GC_DATA, 0xFF);
        farFill(p, 0xFF, count);
    });
}

void columnOfByte(FarPtr p, uint16_t rows, uint8_t mask)
{
    if (!mask)
        return;
    outb(VGA_GC_DATA, mask);
    farLatchFill(p, 0xFF, rows, VGA_BYTES_PER_ROW);
}

void column(uint16_t x, uint16_t top, uint16_t bottom, uint8_t bits, uint8_t colour)
{
    useColour(colour);
    FarPtr p = byteAt(x, top);
    uint8_t shift = x & 7;
    uint16_t rows = uint16_t(bottom - top + 1);
    columnOfByte(p, rows, uint8_t(bits >> shift));
    if (shift)
        columnOfByte(farAdd(p, 1), rows, uint8_t(bits << (8 - shift)));
}

void pattern(uint16_t x, uint16_t y, uint8_t bits, uint8_t colour)
{
    useColour(colour);
    FarPtr p = byteAt(x, y);
    uint8_t shift = x & 7;
    if (uint8_t(bits >> shift))
        writeMasked(p, uint8_t(bits >> shift));
    if (shift && uint8_t(bits << (8 - shift)))
        writeMasked(farAdd(p, 1), uint8_t(bits << (8 - shift)));
}

uint8_t read(uint16_t x, uint16_t y)
{
    FarPtr p = byteAt(x, y);
    uint8_t bit = pixelBit(x), colour = 0;
    for (uint8_t plane = 0; plane < 4; ++plane) {
        program(VGA_GC_READ_MAP, plane);
        if (farRead8(p) & bit)
            colour |= uint8_t(1 << plane);
    }
    outb(VGA_GC_INDEX, VGA_GC_BIT_MASK);
    return colour;
}

void clear()
{
    useColour(BLACK);
    outb(VGA_GC_DATA, 0xFF);
    farFill(egaVgaVideoMemory(), 0, uint16_t(rows * VGA_BYTES_PER_ROW));
}

} // namespace

// Square pixels at 640x480 on a 4:3 monitor; at 640x350 a pixel is
// (4 / 640) / (3 / 350) = 35/48 as wide as it is high.
const GraphicsDevice vgaHighDevice = {VGA, VGAHI, VGA_WIDTH, VGA_HEIGHT, 1, 1, enterVga, leave, plot, span, column, pattern, read, clear};
const GraphicsDevice egaHighDevice = {EGA, EGAHI, VGA_WIDTH, EGA_HEIGHT, 35, 48, enterEga, leave, plot, span, column, pattern, read, clear};
