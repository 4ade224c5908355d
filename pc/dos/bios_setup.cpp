// BIOS services: keyboard (INT 16h), cursor shape (INT 10h), the tick count,
// waits. The video mode byte, which resident code reads, is in bios.cpp.
#include "pc/bios.h"

#include "pc/cpu.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

bool biosKeyAvailable()
{
    Regs r = {};
    r.ax = 0x0100;
    int86(0x16, r);
    return !(r.flags & FLAG_ZERO);
}

uint16_t biosReadKey()
{
    Regs r = {};
    r.ax = 0x0000;
    int86(0x16, r);
    return r.ax;
}

void biosSetCursorShape(uint8_t startLine, uint8_t endLine)
{
    Regs r = {};
    r.ax = 0x0100;
    r.cx = uint16_t((startLine << 8) | endLine);
    int86(0x10, r);
}

uint16_t biosCursorShape()
{
    Regs r = {};
    r.ax = 0x0300;
    int86(0x10, r);
    return r.cx;
}

void biosSetCursorPosition(uint8_t row, uint8_t column)
{
    Regs r = {};
    r.ax = 0x0200;
    r.dx = uint16_t((row << 8) | column);
    int86(0x10, r);
}

uint32_t biosTicks() { return farRead32(biosDataArea(0x6C)); }

void biosWaitMs(uint16_t ms)
{
    uint32_t us = uint32_t(ms) * 1000;
    Regs r = {};
    r.ax = 0x8600;
    r.cx = uint16_t(us >> 16);
    r.dx = uint16_t(us);
    int86(0x15, r);
    if (!(r.flags & FLAG_CARRY))
        return;
    // No BIOS wait: count clock ticks (18.2 per second, 91 per 5000 ms),
    // with interrupts enabled so that the clock runs.
    uint32_t ticks = (uint32_t(ms) * 91 + 4999) / 5000;
    bool wasEnabled = interruptsEnabled();
    sti();
    uint32_t start = biosTicks();
    while (biosTicksSince(start) < ticks) {
    }
    if (!wasEnabled)
        cli();
}
