// Time: the BIOS tick clock and waits.
#include "rt/time.h"
#include "pc/bios.h"
#include "pc/cpu.h"

namespace {
uint32_t lastTicks;
uint32_t daysOffset;
} // namespace

uint32_t clockTicks()
{
    // The BIOS count goes back to 0 at midnight.
    InterruptGuard guard;
    uint32_t now = biosTicks();
    if (now < lastTicks)
        daysOffset += BIOS_TICKS_PER_DAY;
    lastTicks = now;
    return now + daysOffset;
}

void delayMs(uint16_t ms)
{
    biosWaitMs(ms);
}

void sleepSeconds(uint16_t seconds)
{
    for (; seconds > 0; --seconds)
        biosWaitMs(1000);
}
