// BIOS services: the tick count and waits (keyboard and cursor are in
// pc/bios_calls.cpp). The video mode byte, which resident code reads, is in bios.cpp.
#include "pc/bios.h"

#include "pc/cpu.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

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
