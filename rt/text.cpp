// String helpers of the run-time library.
#include "rt/text.h"

uint16_t textLength(const char* text)
{
    uint16_t n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

uint16_t copyText(char* dst, uint16_t size, const char* src)
{
    if (size == 0)
        return 0;
    uint16_t n = 0;
    while (n + 1 < size && src[n] != '\0') {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = '\0';
    return n;
}

uint16_t appendText(char* dst, uint16_t size, const char* src)
{
    // A dst without a NUL within size gets nothing (copyText with size 0).
    uint16_t n = 0;
    while (n < size && dst[n] != '\0')
        ++n;
    return uint16_t(n + copyText(dst + n, uint16_t(size - n), src));
}

int compareTextN(const char* a, const char* b, uint16_t n)
{
    for (uint16_t i = 0; i < n; ++i) {
        uint8_t ca = uint8_t(a[i]), cb = uint8_t(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            break;
    }
    return 0;
}

int compareText(const char* a, const char* b)
{
    return compareTextN(a, b, 0xFFFF);
}

int compareTextIgnoreCaseN(const char* a, const char* b, uint16_t n)
{
    for (uint16_t i = 0; i < n; ++i) {
        uint8_t ca = uint8_t(charToLower(a[i])), cb = uint8_t(charToLower(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            break;
    }
    return 0;
}

int compareTextIgnoreCase(const char* a, const char* b)
{
    return compareTextIgnoreCaseN(a, b, 0xFFFF);
}

const char* findChar(const char* text, char c)
{
    for (;; ++text) {
        if (*text == c)
            return text;
        if (*text == '\0')
            return nullptr;
    }
}

char* findChar(char* text, char c)
{
    return const_cast<char*>(findChar(static_cast<const char*>(text), c));
}

const char* findText(const char* text, const char* pattern)
{
    for (;; ++text) {
        uint16_t i = 0;
        while (pattern[i] != '\0' && text[i] == pattern[i])
            ++i;
        if (pattern[i] == '\0')
            return text;
        if (*text == '\0')
            return nullptr;
    }
}

char* findText(char* text, const char* pattern)
{
    return const_cast<char*>(findText(static_cast<const char*>(text), pattern));
}
