// Hercules 720x348 monochrome graphics, page 0 at B000h: one bit per pixel,
// rows interleaved over four banks. The card has no BIOS mode for it: the
// mode is set by programming the CRTC and the mode control port directly,
// and the BIOS's own mode 7 brings the text back.
#include "gfx/device.h"
#include "gfx/graphics.h"
#include "pc/cpu.h"
#include "pc/hw/hercules.h"
#include "pc/video.h"

namespace {

// CRTC registers 0..11 for 720x348: 90 characters of 8 pixels across,
// 87 rows of 4 scan lines.
const uint8_t GRAPHICS_CRTC[HERC_CRTC_REGISTERS] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                                                     0x57, 0x57, 0x02, 0x03, 0x00, 0x00};

FarPtr byteAt(uint16_t x, uint16_t y) { return farAdd(herculesVideoMemory(), herculesByteOffset(x, y)); }

void writeMasked(FarPtr p, uint8_t mask, bool on)
{
    uint8_t v = farRead8(p);
    farWrite8(p, on ? uint8_t(v | mask) : uint8_t(v & ~mask));
}

void clear() { farFill(herculesVideoMemory(), 0, HERC_PAGE_BYTES); }

void enter()
{
    outb(HERC_CONFIG, HERC_CONFIG_ALLOW_GRAPHICS);
    outb(HERC_MODE_CONTROL, HERC_MODE_GRAPHICS); // video off while the CRTC changes
    for (uint8_t i = 0; i < HERC_CRTC_REGISTERS; ++i) {
        outb(HERC_CRTC_INDEX, i);
        outb(HERC_CRTC_DATA, GRAPHICS_CRTC[i]);
    }
    clear();
    outb(HERC_MODE_CONTROL, HERC_MODE_GRAPHICS | HERC_MODE_VIDEO_ON);
}

void leave(uint8_t textMode)
{
    outb(HERC_MODE_CONTROL, 0);
    outb(HERC_CONFIG, 0);
    videoSetMode(textMode);
}

void plot(uint16_t x, uint16_t y, uint8_t colour) { writeMasked(byteAt(x, y), pixelBit(x), colour != BLACK); }

void span(uint16_t left, uint16_t right, uint16_t y, uint8_t colour)
{
    bool on = colour != BLACK;
    spanBytes(
        byteAt(left, y), left, right, [on](FarPtr p, uint8_t mask) { writeMasked(p, mask, on); },
        [on](FarPtr p, uint16_t count) { farFill(p, on ? 0xFF : 0x00, count); });
}

void column(uint16_t x, uint16_t top, uint16_t bottom, uint8_t bits, uint8_t colour)
{
    uint8_t shift = x & 7;
    uint8_t first = uint8_t(bits >> shift), second = shift ? uint8_t(bits << (8 - shift)) : 0;
    for (uint16_t y = top; y <= bottom; ++y) {
        FarPtr p = byteAt(x, y);
        if (first)
            writeMasked(p, first, colour != BLACK);
        if (second)
            writeMasked(farAdd(p, 1), second, colour != BLACK);
    }
}

void pattern(uint16_t x, uint16_t y, uint8_t bits, uint8_t colour)
{
    FarPtr p = byteAt(x, y);
    uint8_t shift = x & 7;
    writeMasked(p, uint8_t(bits >> shift), colour != BLACK);
    if (shift)
        writeMasked(farAdd(p, 1), uint8_t(bits << (8 - shift)), colour != BLACK);
}

uint8_t read(uint16_t x, uint16_t y) { return (farRead8(byteAt(x, y)) & pixelBit(x)) ? 1 : 0; }

} // namespace

// A pixel is (4 / 720) / (3 / 348) = 29/45 as wide as it is high.
const GraphicsDevice herculesHighDevice = {HERCMONO, HERCMONOHI, HERC_WIDTH, HERC_HEIGHT, 29, 45,
                                           enter, leave, plot, span, column, pattern, read, clear};
