// Video adapter services over the BIOS and the I/O ports; the same in both
// targets, since both reach INT 10h and the ports through the platform layer.
#include "pc/video.h"

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/hw/hercules.h"
#include "pc/hw/vga.h"
#include "pc/interrupts.h"

namespace {

constexpr uint16_t PC_BIOS_FONT_SEGMENT = 0xF000;
constexpr uint16_t PC_BIOS_FONT_OFFSET = 0xFA6E;
constexpr uint8_t FONT_8x8_LOW_HALF = 0x03; // BH of INT 10h AX=1130h
constexpr uint8_t FONT_8x8_HIGH_HALF = 0x04;
constexpr uint8_t FONT_8x8_UPPER_VECTOR = 0x1F;
// Two to three BIOS ticks (110 to 165 ms): several frames at 50 Hz, however
// fast the CPU reads the port.
constexpr uint32_t HERCULES_WATCH_TICKS = 3;

} // namespace

uint8_t videoMode()
{
    Regs r{};
    r.ax = 0x0F00;
    int86(0x10, r);
    return uint8_t(r.ax & 0x7F);
}

void videoSetMode(uint8_t mode)
{
    Regs r{};
    r.ax = mode;
    int86(0x10, r);
}

bool videoVgaPresent()
{
    Regs r{};
    r.ax = 0x1A00;
    int86(0x10, r);
    uint8_t display = uint8_t(r.bx);
    return uint8_t(r.ax) == VIDEO_VGA_FUNCTION_SUPPORTED &&
           (display == VIDEO_DISPLAY_VGA_MONO || display == VIDEO_DISPLAY_VGA_COLOUR);
}

bool videoEgaPresent()
{
    Regs r{};
    r.ax = 0x1200;
    r.bx = VIDEO_EGA_INFO;
    int86(0x10, r);
    return uint8_t(r.bx) != VIDEO_EGA_INFO;
}

bool videoHerculesPresent()
{
    uint8_t first = inb(HERC_STATUS) & HERC_STATUS_VSYNC;
    uint32_t start = biosTicks();
    for (;;) {
        if ((inb(HERC_STATUS) & HERC_STATUS_VSYNC) != first)
            return true;
        uint32_t now = biosTicks();
        if (now < start || now - start >= HERCULES_WATCH_TICKS) // also past midnight
            return false;
    }
}

namespace {

// Null when the BIOS has no such call: it leaves ES:BP as they were, zero here.
FarPtr videoBiosFont8x8(uint8_t half)
{
    Regs r{};
    r.ax = 0x1130;
    r.bx = uint16_t(half << 8);
    int86(0x10, r);
    return farPtr(r.es, r.bp);
}

} // namespace

FarPtr videoFont8x8()
{
    FarPtr font = videoBiosFont8x8(FONT_8x8_LOW_HALF);
    return farIsNull(font) ? farPtr(PC_BIOS_FONT_SEGMENT, PC_BIOS_FONT_OFFSET) : font;
}

FarPtr videoFont8x8Upper()
{
    FarPtr table;
    farCopyIn(&table, vectorTableEntry(FONT_8x8_UPPER_VECTOR), sizeof table);
    return farIsNull(table) ? videoBiosFont8x8(FONT_8x8_HIGH_HALF) : table;
}

FarPtr egaVgaVideoMemory() { return farPtr(0xA000, 0); }
FarPtr herculesVideoMemory() { return farPtr(0xB000, 0); }
