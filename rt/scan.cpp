// Formatted scanning of a text.
#include "rt/scan.h"
#include <stdarg.h>
#include <stdint.h>
#include "rt/text.h"

namespace {

int digitValue(char c)
{
    if (isDigitChar(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

enum ScanResult { SCAN_OK, SCAN_NO_MATCH, SCAN_END };

// Reads an integer of at most width characters (0: no limit) from *text.
// base 0 takes a 0x prefix as hexadecimal and a leading 0 as octal.
ScanResult scanInteger(const char*& text, uint16_t width, uint8_t base, uint32_t& value)
{
    const char* p = text;
    uint32_t left = width ? width : 0xFFFFFFFFu;
    if (*p == '\0')
        return SCAN_END;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p++ == '-';
        --left;
    }
    bool anyDigit = false;
    if ((base == 0 || base == 16) && left > 0 && *p == '0') {
        // "0" is a number by itself; a following x makes it a hex prefix
        ++p;
        --left;
        anyDigit = true;
        if (left > 0 && (*p == 'x' || *p == 'X')) {
            ++p;
            --left;
            base = 16;
        } else if (base == 0) {
            base = 8;
        }
    }
    if (base == 0)
        base = 10;
    uint32_t v = 0;
    while (left > 0 && digitValue(*p) < base) {
        v = v * base + uint32_t(digitValue(*p++));
        --left;
        anyDigit = true;
    }
    text = p;
    if (!anyDigit) // a lone sign is a mismatch, not the end of the text
        return SCAN_NO_MATCH;
    value = negative ? 0u - v : v;
    return SCAN_OK;
}

} // namespace

int scanText(const char* text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int assigned = 0;
    ScanResult result = SCAN_OK;
    const char* t = text;
    const char* f = format;
    while (*f != '\0' && result == SCAN_OK) {
        if (isSpaceChar(*f)) {
            while (isSpaceChar(*f))
                ++f;
            while (isSpaceChar(*t))
                ++t;
            continue;
        }
        if (*f != '%' || f[1] == '%') {
            if (*f == '%') {
                ++f;
                while (isSpaceChar(*t))
                    ++t;
            }
            if (*t == '\0')
                result = SCAN_END;
            else if (*t != *f)
                result = SCAN_NO_MATCH;
            else
                ++t, ++f;
            continue;
        }
        ++f;
        uint16_t width = 0;
        while (isDigitChar(*f) && width < 10000)
            width = uint16_t(width * 10 + (*f++ - '0'));
        bool isLong = false;
        if (*f == 'l') {
            isLong = true;
            ++f;
        }
        char conversion = *f;
        if (conversion == '\0')
            break;
        ++f;
        if (conversion != 'c') {
            while (isSpaceChar(*t))
                ++t;
        }
        switch (conversion) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            uint8_t base = conversion == 'i' ? 0 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
            uint32_t value = 0;
            result = scanInteger(t, width, base, value);
            if (result != SCAN_OK)
                break;
            if (isLong)
                *va_arg(args, long*) = long(int32_t(value));
            else
                *va_arg(args, int*) = int(int32_t(value));
            ++assigned;
            break;
        }
        case 's': {
            if (*t == '\0') {
                result = SCAN_END;
                break;
            }
            char* out = va_arg(args, char*);
            uint16_t n = 0;
            while (*t != '\0' && !isSpaceChar(*t) && (width == 0 || n < width))
                out[n++] = *t++;
            out[n] = '\0';
            ++assigned;
            break;
        }
        case 'c': {
            if (*t == '\0') {
                result = SCAN_END;
                break;
            }
            char* out = va_arg(args, char*);
            uint16_t n = width ? width : 1;
            for (uint16_t i = 0; i < n && *t != '\0'; ++i)
                out[i] = *t++;
            ++assigned;
            break;
        }
        default: // not a conversion of ours
            result = SCAN_NO_MATCH;
            break;
        }
    }
    va_end(args);
    if (result == SCAN_END && assigned == 0)
        return -1;
    return assigned;
}
