// String helpers against the host's C library (in the "C" locale).
#include <gtest/gtest.h>
#include <ctype.h>
#include <string.h>
#include <strings.h>
#include <string>
#include "rt/text.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

struct Pair {
    const char* a;
    const char* b;
};

const Pair pairs[] = {
    {"MouseMode", "mousemode"}, {"MAPPING]", "Mapping"}, {"abc", "abd"}, {"b", "A"},
    {"[", "a"}, {"_", "A"}, {"", ""}, {"", "x"}, {"COM1", "com2"}, {"\x80", "a"},
    {"\xC4", "\xE4"}, {"Select", "SelectDelay"},
};

} // namespace

TEST(Text, ComparesMatchTheCLibrary)
{
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        EXPECT_EQ(sign(compareText(p.a, p.b)), sign(strcmp(p.a, p.b)));
        EXPECT_EQ(sign(compareTextIgnoreCase(p.a, p.b)), sign(strcasecmp(p.a, p.b)));
        for (uint16_t n = 0; n <= 10; ++n) {
            EXPECT_EQ(sign(compareTextN(p.a, p.b, n)), sign(strncmp(p.a, p.b, n))) << n;
            EXPECT_EQ(sign(compareTextIgnoreCaseN(p.a, p.b, n)), sign(strncasecmp(p.a, p.b, n))) << n;
        }
    }
}

TEST(Text, CharacterClassesAreAscii)
{
    for (int i = 0; i < 256; ++i) {
        char c = char(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(isSpaceChar(c), isspace(i) != 0);
        EXPECT_EQ(isDigitChar(c), isdigit(i) != 0);
        EXPECT_EQ(isHexDigitChar(c), isxdigit(i) != 0);
        EXPECT_EQ(uint8_t(charToUpper(c)), toupper(i));
        EXPECT_EQ(uint8_t(charToLower(c)), tolower(i));
    }
}

TEST(Text, SearchesMatchTheCLibrary)
{
    const char* text = "COM1 = 10, 20";
    for (char c : {'C', '=', '2', 'x', '\0'})
        EXPECT_EQ(findChar(text, c), strchr(text, c)) << c;
    for (const char* pattern : {"", "COM", "= 1", "20", "200", "x"})
        EXPECT_EQ(findText(text, pattern), strstr(text, pattern)) << pattern;
    EXPECT_EQ(textLength(text), strlen(text));
}

TEST(Text, CopyAndAppendStayInTheBuffer)
{
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(copyText(buffer, 0, "abc"), 0);
    EXPECT_EQ(buffer[0], '#');

    EXPECT_EQ(copyText(buffer, 5, "korin.ini"), 4);
    EXPECT_STREQ(buffer, "kori");
    EXPECT_EQ(buffer[5], '#');

    EXPECT_EQ(copyText(buffer, 5, "C:"), 2);
    EXPECT_EQ(appendText(buffer, 5, "\\TOUCH"), 4);
    EXPECT_STREQ(buffer, "C:\\T");
    EXPECT_EQ(buffer[5], '#');
    EXPECT_EQ(appendText(buffer, 5, "more"), 4);
    EXPECT_STREQ(buffer, "C:\\T");

    memset(buffer, 'x', sizeof buffer); // not terminated within its size
    EXPECT_EQ(appendText(buffer, 4, "y"), 4);
    EXPECT_EQ(std::string(buffer, 8), "xxxxxxxx");
}
