// Text to number conversion.
#include "rt/convert.h"
#include "rt/text.h"

int32_t textToLong(const char* text)
{
    while (isSpaceChar(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    uint32_t value = 0;
    while (isDigitChar(*text))
        value = value * 10 + uint32_t(*text++ - '0');
    return int32_t(negative ? 0u - value : value);
}
