// Formatted scanning of a text, as sscanf does it for the conversions the
// suite reads: %d %i %u %x (optionally with l: %ld ... into a long), %s, %c
// and %%, each with an optional maximum field width ("%199s"). White space in
// the format matches any white space (also none); other characters must
// match exactly. Numbers take an optional sign and wrap at 32 bits.
#pragma once

// Returns the number of values assigned, or -1 when the text ended before
// the first conversion could assign one.
int scanText(const char* text, const char* format, ...);
