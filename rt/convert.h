// Text to number conversion.
#pragma once
#include <stdint.h>

// Leading white space, an optional sign, decimal digits up to the first
// non-digit; 0 when there are none. Overflow wraps at 32 bits.
int32_t textToLong(const char* text);
