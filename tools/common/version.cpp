// The firmware version check, worked out digit by digit: a reply's numbers
// may be longer than any integer type holds.
#include "tools/common/version.h"

#include "link/wire.h"
#include "rt/text.h"

namespace {

enum : uint16_t {
    VERSION_NUMBERS = 3, // major, minor, patch
    VERSION_PIECES = 5,  // pieces of a version text looked at
    TEXT_LIMIT = 100,    // a reply read holds no more
    // Decimal places of the sum for numbers of up to TEXT_LIMIT digits
    // shifted by up to 4 places, with room for the sign's carry.
    SUM_PLACES = TEXT_LIMIT + 6,
};

// 10099 (1.0.99) by decimal places, lowest first.
const int16_t NEW_GENERATION_ABOVE[] = {9, 9, 0, 0, 1};

// A number as %d reads it (white space, an optional sign, at least one
// digit), kept as its digits.
struct DecimalNumber {
    bool negative;
    const char* digits; // most significant first
    uint16_t length;
};

bool readNumber(const char* piece, DecimalNumber& number)
{
    while (isSpaceChar(*piece))
        ++piece;
    number.negative = *piece == '-';
    if (*piece == '+' || *piece == '-')
        ++piece;
    number.digits = piece;
    number.length = 0;
    while (isDigitChar(piece[number.length]))
        ++number.length;
    return number.length > 0;
}

int16_t floorDivide10(int16_t v) { return int16_t(v >= 0 ? v / 10 : -((9 - v) / 10)); }

// major x 10000 + minor x 100 + patch > 10099: the sum less 10099 is formed
// place by place, then the carries are taken up from the lowest place; the
// last carry is -1 for a negative sum.
bool aboveNewGenerationStart(const DecimalNumber (&numbers)[VERSION_NUMBERS])
{
    static const uint16_t SHIFT[VERSION_NUMBERS] = {4, 2, 0};
    int16_t places[SUM_PLACES] = {};
    for (uint16_t k = 0; k < VERSION_NUMBERS; ++k) {
        const DecimalNumber& n = numbers[k];
        for (uint16_t i = 0; i < n.length && SHIFT[k] + i < SUM_PLACES; ++i) {
            int16_t digit = int16_t(n.digits[n.length - 1 - i] - '0');
            places[SHIFT[k] + i] = int16_t(places[SHIFT[k] + i] + (n.negative ? -digit : digit));
        }
    }
    for (uint16_t i = 0; i < sizeof NEW_GENERATION_ABOVE / sizeof NEW_GENERATION_ABOVE[0]; ++i)
        places[i] = int16_t(places[i] - NEW_GENERATION_ABOVE[i]);
    int16_t carry = 0;
    bool nonZero = false;
    for (uint16_t i = 0; i < SUM_PLACES; ++i) {
        int16_t v = int16_t(places[i] + carry);
        carry = floorDivide10(v);
        nonZero = nonZero || v != carry * 10;
    }
    return carry == 0 && nonZero;
}

} // namespace

int16_t isNewGeneration(const char* text, const char* end)
{
    char copy[TEXT_LIMIT + 1];
    uint16_t length = 0;
    while (text + length < end && length < TEXT_LIMIT) {
        copy[length] = text[length];
        ++length;
    }
    copy[length] = 0;

    DecimalNumber numbers[VERSION_NUMBERS];
    uint16_t count = 0;
    uint16_t pieces = 0;
    char* piece = copy;
    while (*piece && pieces < VERSION_PIECES) {
        char* dot = findChar(piece, '.');
        if (dot)
            *dot = 0;
        if (*piece) { // as a tokenizer splits: empty pieces are none
            ++pieces;
            DecimalNumber number;
            if (readNumber(piece, number)) {
                if (count < VERSION_NUMBERS)
                    numbers[count] = number;
                ++count;
            }
        }
        if (!dot)
            break;
        piece = dot + 1;
    }
    return count == VERSION_NUMBERS && aboveNewGenerationStart(numbers);
}

int16_t replyShowsNewGeneration(const uint8_t* bytes, int16_t count)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    for (int16_t i = 0; i + 1 < count; ++i) {
        if (bytes[i] != SOH || bytes[i + 1] != 'E')
            continue;
        int16_t cr = int16_t(i + 2);
        while (cr < count && bytes[cr] != CR)
            ++cr;
        if (cr < count && isNewGeneration(text + i + 2, text + cr))
            return 1;
    }
    return 0;
}
