// Time: the BIOS tick clock and waits.
#pragma once
#include <stdint.h>

// BIOS ticks (18.2 per second) since midnight of the first call's day. The
// count goes on past midnight (when read at least once a day), so the
// difference of two readings is the elapsed time.
uint32_t clockTicks();

// A time in milliseconds as clock ticks, rounded up: 18.2 ticks a second, so
// (ms x 182 + 9999) / 10000. A limit counted in ticks is thus never shorter
// than the milliseconds it stands for.
constexpr uint32_t ticksForMs(uint16_t ms) { return (uint32_t(ms) * 182 + 9999) / 10000; }

void delayMs(uint16_t ms);
void sleepSeconds(uint16_t seconds);
