// textToLong: atol's reading of a number, 32 bits wide on both targets.
#include <gtest/gtest.h>
#include <stdint.h>
#include "rt/convert.h"

TEST(Convert, TextToLongReadsLikeAtol)
{
    struct {
        const char* text;
        int32_t value;
    } const cases[] = {
        {"123", 123},       {"  -45xyz", -45}, {"+7", 7},     {"\t\n 9", 9},
        {"", 0},            {"abc", 0},        {"- 5", 0},    {"12 34", 12},
        {"007", 7},    {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},            {"4294967297", 1}, // wraps as on DOS
    };
    for (const auto& c : cases)
        EXPECT_EQ(textToLong(c.text), c.value) << "'" << c.text << "'";
}
