// Formatted printing: to a buffer, to the console, and (through a sink) to
// text files. Conversions: %d %i %u %x %X %c %s %%, the length modifier l
// (%ld %lu %lx: a long argument taken as 32 bits on both targets), the
// flags '-' (left-align) and '0' (zero-pad numbers), and a field width.
// Any other conversion is copied to the output as written.
#pragma once
#include <stdarg.h>
#include <stdint.h>

// Formats into buffer, writing at most size - 1 characters and a NUL (when
// size > 0). Returns the number of characters stored, without the NUL.
int vformatTo(char* buffer, uint16_t size, const char* format, va_list args);
int formatTo(char* buffer, uint16_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Console output in text mode: each "\n" goes out as CR LF. The output of a
// call is written before the call returns. Both return the number of
// characters formatted (a line end counts once), or -1 when the output
// (redirected to a full disk, say) did not take them all.
int printOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
int printErr(const char* format, ...) __attribute__((format(printf, 1, 2)));
void writeOut(const char* text);

// Where formatted characters go: put is called once per character.
struct FormatSink {
    void (*put)(FormatSink& sink, char c);
};
// Formats to a sink; returns the number of characters given to it.
int formatToSink(FormatSink& sink, const char* format, va_list args);
