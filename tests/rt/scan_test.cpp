// scanText against the host's sscanf.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include "rt/scan.h"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

struct Case {
    const char* text;
    const char* format;
};

// Formats with integer conversions only, up to five of them.
const Case integerCases[] = {
    {" 2E8 5", "%x%d"},
    {" 3F8", "%x%d"},
    {" xyz", "%x%d"},
    {"0x2f8 3", "%x%d"},
    {"3f8 x", "%x%d"},
    {"", "%x%d"},
    {"   ", "%x%d"},
    {"42", "%d"},
    {"  -17abc", "%d"},
    {"+5", "%d"},
    {"-", "%d"},
    {"- 5", "%d"},
    {"abc", "%d"},
    {"2147483648", "%d"},
    {"-2147483649", "%d"},
    {"4294967297", "%d"},
    {"10, 20, 990, 980, 2", "%d,%d,%d,%d,%d"},
    {" -10,-20,990,980,2", "%d,%d,%d,%d,%d"},
    {"10 , 20, 990, 980, 2", "%d,%d,%d,%d,%d"},
    {"10, 20, 990", "%d,%d,%d,%d,%d"},
    {"=10, 20, 990, 980, 2", "=%d,%d,%d,%d,%d"},
    {"= 10 , 20", "=%d,%d,%d,%d,%d"},
    {"=", "=%d,%d,%d,%d,%d"},
    {" =1,2,3,4,5", "=%d,%d,%d,%d,%d"},
    {"0x1F 010 08", "%i %i %i"},
    {"-0x10", "%i"},
    {"-0x10 -1", "%x %u"},
    {"0x", "%2x"},
    {"12345", "%3d%d"},
    {"-5", "%1d"},
    {"5x", "%dx%d"},
    {"5 % 6", "%d%%%d"},
    {"7", "%d "},
    {"", " %d"},
    {"", "abc"},
    {"abx", "abc"},
};

} // namespace

TEST(Scan, IntegerConversionsMatchSscanf)
{
    for (const Case& c : integerCases) {
        SCOPED_TRACE(std::string("'") + c.text + "' with '" + c.format + "'");
        int want[5] = {-7, -7, -7, -7, -7};
        int got[5] = {-7, -7, -7, -7, -7};
        int wantN = sscanf(c.text, c.format, &want[0], &want[1], &want[2], &want[3], &want[4]);
        int gotN = scanText(c.text, c.format, &got[0], &got[1], &got[2], &got[3], &got[4]);
        EXPECT_EQ(gotN, wantN);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(got[i], want[i]) << "value " << i;
    }
}

TEST(Scan, TextConversionsMatchSscanf)
{
    const Case cases[] = {
        {"[MouseMode]", "[%s"},
        {"[mousemode] trailing", "[%s"},
        {"[ Mapping]", "[%s"},
        {"[", "[%s"},
        {"x[Mapping]", "[%s"},
        {"", "[%s"},
        {"abcdefgh", "%5s%d"},
        {"abc12", "%3s%d"},
        {"  word rest", "%199s"},
        {" x", "%c"},
        {"abc", "%2c"},
        {"a", "%2c"},
        {"", "%c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' with '" + c.format + "'");
        char want[200], got[200];
        memset(want, '#', sizeof want);
        memset(got, '#', sizeof got);
        int wantValue = -7, gotValue = -7;
        int wantN = sscanf(c.text, c.format, want, &wantValue);
        int gotN = scanText(c.text, c.format, got, &gotValue);
        EXPECT_EQ(gotN, wantN);
        EXPECT_EQ(0, memcmp(got, want, sizeof want));
        EXPECT_EQ(gotValue, wantValue);
    }
}

TEST(Scan, WidthBoundsTheText)
{
    char word[6];
    memset(word, '#', sizeof word);
    EXPECT_EQ(scanText("MouseModeLonger", "%5s", word), 1);
    EXPECT_STREQ(word, "Mouse");
}

TEST(Scan, LongIsThirtyTwoBitsOnBothTargets)
{
    long a = 0, b = 0;
    EXPECT_EQ(scanText("-2147483648 4294967297", "%ld %ld", &a, &b), 2);
    EXPECT_EQ(a, long(INT32_MIN));
    EXPECT_EQ(b, 1); // wraps at 32 bits, as on DOS
}
