// String helpers of the run-time library: lengths, bounded copies, compares
// and searches, ASCII character classes. Sizes are buffer sizes in bytes,
// including the terminating NUL.
#pragma once
#include <stdint.h>

uint16_t textLength(const char* text);

// Copy and append never write past size bytes and always terminate when size
// is not 0; what does not fit is dropped. Both return the resulting length.
uint16_t copyText(char* dst, uint16_t size, const char* src);
uint16_t appendText(char* dst, uint16_t size, const char* src);

// Compare as unsigned bytes: < 0, 0 or > 0. The N forms look at no more than
// n characters. The IgnoreCase forms fold ASCII letters only.
int compareText(const char* a, const char* b);
int compareTextN(const char* a, const char* b, uint16_t n);
int compareTextIgnoreCase(const char* a, const char* b);
int compareTextIgnoreCaseN(const char* a, const char* b, uint16_t n);

// The first c in text (c = '\0' finds the terminator), or nullptr.
const char* findChar(const char* text, char c);
char* findChar(char* text, char c);
// The first occurrence of pattern in text (an empty pattern finds text), or nullptr.
const char* findText(const char* text, const char* pattern);
char* findText(char* text, const char* pattern);

inline char charToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char charToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
// Always inline: a copy left out of line would stay in a resident program.
__attribute__((always_inline)) inline bool isSpaceChar(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool isDigitChar(char c) { return c >= '0' && c <= '9'; }
inline bool isHexDigitChar(char c)
{
    return isDigitChar(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
