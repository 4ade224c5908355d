// Fine time for the DOS-side timing aids: the 8253 timer's counter 0 in
// rate-generator mode, read against the BIOS tick count.
#pragma once
#include <stdint.h>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/hw/pic8259.h"

enum : uint16_t {
    PIT_COUNTER0 = 0x40,
    PIT_CONTROL = 0x43,
    PIT_LATCH0 = 0x00,
    PIT_MODE2_LOHI = 0x34, // rate generator: the count steps by one, same 18.2 Hz
    PIT_MODE3_LOHI = 0x36, // square wave, as the BIOS leaves it
};

inline void setTimerMode(uint8_t mode)
{
    InterruptGuard guard;
    outb(PIT_CONTROL, mode);
    outb(PIT_COUNTER0, 0);
    outb(PIT_COUNTER0, 0);
}

// Timer steps (1193182 per second) since midnight, modulo 2^32. A count
// that has just started over while its tick still waits in the interrupt
// controller belongs to the next tick.
inline uint32_t timerNow()
{
    InterruptGuard guard;
    outb(PIT_CONTROL, PIT_LATCH0);
    uint16_t count = uint16_t(inb(PIT_COUNTER0));
    count = uint16_t(count | inb(PIT_COUNTER0) << 8);
    uint32_t ticks = biosTicks();
    outb(PIC_MASTER_COMMAND, PIC_READ_IRR);
    bool tickPending = inb(PIC_MASTER_COMMAND) & 1;
    uint16_t inTick = uint16_t(0 - count);
    if (tickPending && inTick < 0x8000)
        ++ticks;
    return ticks * 65536u + inTick;
}
