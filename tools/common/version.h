// The firmware generation from the controller's reply to 'H': pure, so that
// it is tested and fuzzed alone.
#pragma once
#include <stdint.h>

// 1 when the version text (up to end) splits at '.' into exactly three
// numbers (of at most five pieces) with major x 10000 + minor x 100 + patch
// above 10099 (1.0.99), in exact arithmetic for numbers of any length; else 0.
int16_t isNewGeneration(const char* text, const char* end);

// 1 when one SOH 'E' version text CR among the bytes received shows the new
// generation, else 0.
int16_t replyShowsNewGeneration(const uint8_t* bytes, int16_t count);
