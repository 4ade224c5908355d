// Time: the BIOS tick clock and waits.
#pragma once
#include <stdint.h>

// BIOS ticks (18.2 per second) since midnight of the first call's day. The
// count goes on past midnight (when read at least once a day), so the
// difference of two readings is the elapsed time.
uint32_t clockTicks();
void delayMs(uint16_t ms);
void sleepSeconds(uint16_t seconds);
