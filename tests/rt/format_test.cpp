// formatTo against the host's snprintf, at every buffer size.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include "rt/format.h"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace {

const char GUARD = '\x5A';

// Formats with both at every size from 0 to one past the full length: same
// text, our count is what was stored, and nothing lands past the size.
template <class... Args>
void expectLikeSnprintf(const char* format, Args... args)
{
    SCOPED_TRACE(format);
    char full[256];
    int length = snprintf(full, sizeof full, format, args...);
    ASSERT_GE(length, 0);
    for (int size = 0; size <= length + 1; ++size) {
        SCOPED_TRACE("size " + std::to_string(size));
        char ours[260];
        memset(ours, GUARD, sizeof ours);
        int n = formatTo(ours, uint16_t(size), format, args...);
        int stored = size == 0 ? 0 : std::min(length, size - 1);
        EXPECT_EQ(n, stored);
        EXPECT_EQ(std::string(ours, stored), std::string(full, stored));
        if (size > 0) {
            EXPECT_EQ(ours[stored], '\0');
        }
        for (int i = size; i < int(sizeof ours); ++i)
            ASSERT_EQ(ours[i], GUARD) << "written past the buffer at " << i;
    }
}

std::string format(const char* f, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, f);
    int n = vformatTo(buffer, sizeof buffer, f, args);
    va_end(args);
    return std::string(buffer, n);
}

} // namespace

TEST(Format, IntegersMatchSnprintf)
{
    expectLikeSnprintf("%d|%i", 0, -5);
    expectLikeSnprintf("%d %d", INT32_MIN, INT32_MAX);
    expectLikeSnprintf("%u %u", 0u, 4294967295u);
    expectLikeSnprintf("%x %X %x", 0xBEEFu, 0x2E8u, unsigned(-1));
    expectLikeSnprintf("%6d|%-6d|%06d|%-06d|", -42, -42, -42, 42);
    expectLikeSnprintf("%0-5d|%05u|%08X", 7, 3u, 0xABCu);
    expectLikeSnprintf("%2d|%1d|%03d", 12345, -9, -12345);
    expectLikeSnprintf("%ld %ld %lu %lx", long(INT32_MIN), long(INT32_MAX), 4294967295ul, 0xDEADul);
}

TEST(Format, TextAndCharactersMatchSnprintf)
{
    expectLikeSnprintf("[%4s]", "PS2");
    expectLikeSnprintf("%4s|%5s|%-5s|", "COM1x", "", "ab");
    expectLikeSnprintf("%s%s%s", "C:", "\\TOUCH\\", "korin.ini");
    expectLikeSnprintf("%c|%3c|%-3c|%c", 'A', 'b', 'c', 0);
    expectLikeSnprintf("100%% %5s%%", "x");
}

TEST(Format, SuiteFormatsMatchSnprintf)
{
    expectLikeSnprintf("Test %4s...", "PS2");
    expectLikeSnprintf("%c %4d %4d", 'T', 12, -345);
    expectLikeSnprintf("Addr %6d, L:%5d, B: %5d, T:%5s, S:%5s\n", 1200, 28, 0, "Body", "Busy");
    expectLikeSnprintf("%04X%04X", unsigned(-5) & 0xFFFF, 0x10u);
    expectLikeSnprintf("%02X%02X", unsigned(-5) & 0xFF, 0u);
    expectLikeSnprintf("%s = %d, %d, %d, %d, %d\n", "COM1", 0, 0, 1000, 1000, 0);
    expectLikeSnprintf("\tMapping: (%d,%d)-(%d,%d) %d\n", -10, 20, 990, 980, 2);
}

TEST(Format, LongIsThirtyTwoBitsOnBothTargets)
{
    // On the host long has 64 bits; only the low 32 count, as on DOS.
    EXPECT_EQ(format("%ld", long((int64_t(1) << 32) + 5)), "5");
    EXPECT_EQ(format("%ld", long(0x80000000ul)), "-2147483648");
    EXPECT_EQ(format("%lu", (unsigned long)(0xFFFFFFFF00000001ull)), "1");
}

TEST(Format, UnknownConversionsAreCopied)
{
    EXPECT_EQ(format("a%qb"), "a%qb");
    EXPECT_EQ(format("%-5"), "%-5");
    EXPECT_EQ(format("end%"), "end%");
}
