// Fine time for the DOS-side timing aids: the 8253 timer's counter 0 in
// rate-generator mode, read against the BIOS tick count, or counter 2 free
// running with the speaker off.
#pragma once
#include <stdint.h>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/hw/pic8259.h"

enum : uint16_t {
    PIT_COUNTER0 = 0x40,
    PIT_COUNTER2 = 0x42,
    PIT_CONTROL = 0x43,
    PIT_LATCH0 = 0x00,
    PIT_LATCH2 = 0x80,
    PIT_MODE2_LOHI = 0x34, // rate generator: the count steps by one, same 18.2 Hz
    PIT_MODE3_LOHI = 0x36, // square wave, as the BIOS leaves it
    PIT_COUNTER2_MODE2_LOHI = 0xB4,
    SPEAKER_CONTROL = 0x61, // bit 0: counter 2 counts; bit 1: its output reaches the speaker
    SPEAKER_COUNTER2_GATE = 0x01,
    SPEAKER_DATA = 0x02,
};

// Counter 0 with a request every `divisor` steps (0: 65536, the BIOS's rate).
inline void setTimerMode(uint8_t mode, uint16_t divisor = 0)
{
    InterruptGuard guard;
    outb(PIT_CONTROL, mode);
    outb(PIT_COUNTER0, uint8_t(divisor));
    outb(PIT_COUNTER0, uint8_t(divisor >> 8));
}

// Where counter 0 is in its period: it counts down from the divisor.
inline uint16_t counter0Now()
{
    InterruptGuard guard;
    outb(PIT_CONTROL, PIT_LATCH0);
    uint16_t count = uint16_t(inb(PIT_COUNTER0));
    return uint16_t(count | inb(PIT_COUNTER0) << 8);
}

// Counter 2 counting down through all 65536 values, silent: a clock of its
// own that does not depend on counter 0's rate or on its requests being served.
inline void startCounter2()
{
    InterruptGuard guard;
    outb(SPEAKER_CONTROL, uint8_t((inb(SPEAKER_CONTROL) & ~SPEAKER_DATA) | SPEAKER_COUNTER2_GATE));
    outb(PIT_CONTROL, PIT_COUNTER2_MODE2_LOHI);
    outb(PIT_COUNTER2, 0);
    outb(PIT_COUNTER2, 0);
}

inline uint16_t counter2Now()
{
    InterruptGuard guard;
    outb(PIT_CONTROL, PIT_LATCH2);
    uint16_t count = uint16_t(inb(PIT_COUNTER2));
    return uint16_t(count | inb(PIT_COUNTER2) << 8);
}

// Timer steps (1193182 per second) since midnight, modulo 2^32. A count
// that has just started over while its tick still waits in the interrupt
// controller belongs to the next tick.
inline uint32_t timerNow()
{
    InterruptGuard guard;
    uint16_t count = counter0Now();
    uint32_t ticks = biosTicks();
    outb(PIC_MASTER_COMMAND, PIC_READ_IRR);
    bool tickPending = inb(PIC_MASTER_COMMAND) & 1;
    uint16_t inTick = uint16_t(0 - count);
    if (tickPending && inTick < 0x8000)
        ++ticks;
    return ticks * 65536u + inTick;
}
