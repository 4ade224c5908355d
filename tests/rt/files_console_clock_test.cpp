// The run-time library's platform parts on the simulated PC: text files,
// console output and the tick clock.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "rt/textfile.h"
#include "rt/time.h"
#include "sim/machine.h"
#include "tests/rt/programs/printer.h"

namespace {

std::vector<std::string> readAllLines(const char* path, uint16_t size)
{
    std::vector<std::string> lines;
    TextFile* f = openTextFile(path);
    EXPECT_NE(f, nullptr);
    if (f == nullptr)
        return lines;
    std::vector<char> buffer(size + 4, '#');
    while (readLine(f, buffer.data(), size)) {
        EXPECT_EQ(std::string(buffer.data() + size, 4), "####") << "written past the buffer";
        lines.push_back(buffer.data());
    }
    EXPECT_STREQ(buffer.data(), "");
    EXPECT_TRUE(closeTextFile(f));
    return lines;
}

} // namespace

// CR LF, LF, CR and LF CR each end one line, and each arrives as "\n": a
// file from another system reads as the DOS one does.
TEST(TextFile, EachLineEndStyleEndsOneLine)
{
    sim::Machine m;
    m.writeFile("C:\\KORIN.INI", "[MouseMode]\r\nMode = Click\r\n\r\nlone\rCR\r\nLF\nLF CR\n\r\n\rend\r\r\nlast");
    std::vector<std::string> want = {"[MouseMode]\n", "Mode = Click\n", "\n", "lone\n", "CR\n", "LF\n",
                                     "LF CR\n", "\n", "end\n", "\n", "last"};
    EXPECT_EQ(readAllLines("C:\\KORIN.INI", 200), want);
}

TEST(TextFile, LineEndsAreFoundAtEveryBufferBoundaryInEveryStyle)
{
    sim::Machine m;
    for (const char* end : {"\r\n", "\n", "\r", "\n\r"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(end)));
        std::string contents;
        std::vector<std::string> want;
        for (int length = 0; length < 150; ++length) {
            std::string line(length, char('A' + length % 26));
            contents += line + end;
            want.push_back(line + "\n");
        }
        m.writeFile("C:\\LINES.TXT", contents);
        EXPECT_EQ(readAllLines("C:\\LINES.TXT", 200), want);
        // Cut into pieces, a line end that arrives alone is one "\n" too.
        std::vector<std::string> pieces;
        for (const std::string& line : want) {
            for (size_t at = 0; at < line.size(); at += 3)
                pieces.push_back(line.substr(at, 3));
        }
        EXPECT_EQ(readAllLines("C:\\LINES.TXT", 4), pieces);
    }
}

TEST(TextFile, LongLinesArriveInPieces)
{
    sim::Machine m;
    m.writeFile("C:\\LONG.TXT", "abcdefg\r\nabc\r\nxy\r\n");
    std::vector<std::string> want = {"abc", "def", "g\n", "abc", "\n", "xy\n"};
    EXPECT_EQ(readAllLines("C:\\LONG.TXT", 4), want);
}

TEST(TextFile, CtrlZEndsTheFile)
{
    sim::Machine m;
    m.writeFile("C:\\EOF.TXT", "a\r\nb\x1A" "c\r\n");
    std::vector<std::string> want = {"a\n", "b"};
    EXPECT_EQ(readAllLines("C:\\EOF.TXT", 200), want);
}

TEST(TextFile, WritesWithCrLfAndTruncates)
{
    sim::Machine m;
    m.writeFile("C:\\KORIN.INI", std::string(500, 'x'));
    TextFile* f = createTextFile("C:\\KORIN.INI");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(printTo(f, "[%s]\n", "MouseMode"), 12);
    EXPECT_TRUE(writeText(f, "\n"));
    std::string longLine(150, 'L'); // more than the file buffer holds
    EXPECT_TRUE(writeText(f, longLine.c_str()));
    EXPECT_EQ(printTo(f, "\n%s = %d, %d, %d, %d, %d\n", "COM1", 0, 0, 1000, 1000, 0), 28);
    EXPECT_TRUE(closeTextFile(f));
    EXPECT_EQ(m.readFile("C:\\KORIN.INI"),
              "[MouseMode]\r\n\r\n" + longLine + "\r\nCOM1 = 0, 0, 1000, 1000, 0\r\n");
}

TEST(TextFile, OpenFailuresAndSlotsAreReported)
{
    sim::Machine m;
    EXPECT_EQ(openTextFile("C:\\MISSING.INI"), nullptr);
    EXPECT_EQ(createTextFile("C:\\NODIR\\NEW.INI"), nullptr);

    m.writeFile("C:\\A.TXT", "a\r\n");
    TextFile* open[RT_MAX_TEXT_FILES];
    for (TextFile*& f : open) {
        f = openTextFile("C:\\A.TXT");
        ASSERT_NE(f, nullptr);
    }
    EXPECT_EQ(openTextFile("C:\\A.TXT"), nullptr); // every slot in use
    char line[8];
    EXPECT_EQ(printTo(open[0], "%d", 1), -1);      // opened for reading
    EXPECT_TRUE(closeTextFile(open[0]));
    EXPECT_FALSE(closeTextFile(open[0]));           // already closed
    TextFile* again = openTextFile("C:\\A.TXT");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(readLine(again, line, sizeof line));
    EXPECT_STREQ(line, "a\n");
    EXPECT_TRUE(closeTextFile(again));
    for (int i = 1; i < RT_MAX_TEXT_FILES; ++i)
        EXPECT_TRUE(closeTextFile(open[i]));
}

TEST(Console, OutputIsTextModeAndComplete)
{
    sim::Machine m;
    m.addProgram("PRINTER", printerMain);
    sim::RunResult r = m.run("PRINTER x");
    EXPECT_EQ(r.exitCode, 10); // "one\ntwo 2\n": a line end counts once
    std::string line;
    for (int i = 0; i < 300; ++i)
        line += char('a' + i % 26);
    EXPECT_EQ(r.output, "one\r\ntwo 2\r\n" + line + "\r\nend\r\n");
    EXPECT_EQ(r.errorOutput, "Can not access Q:\r\n");
}

TEST(Clock, TicksKeepCountingPastMidnight)
{
    sim::Machine m;
    // The BIOS count wraps after 1573040 ticks, 86399.9 seconds.
    m.clock().advanceTo(86399 * sim::SECOND);
    uint32_t before = clockTicks();
    sleepSeconds(2);
    uint32_t after = clockTicks();
    EXPECT_NEAR(double(after - before), 36.4, 1.0);
    EXPECT_GT(after, before);
}

TEST(Clock, MillisecondsBecomeWholeTicksRoundedUp)
{
    // A tick lasts 54.945 ms.
    const struct {
        uint16_t ms;
        uint32_t ticks;
    } cases[] = {{0, 0}, {1, 1}, {54, 1}, {55, 2}, {100, 2}, {500, 10}, {5000, 91}, {65535, 1193}};
    for (const auto& c : cases)
        EXPECT_EQ(ticksForMs(c.ms), c.ticks) << c.ms << " ms";
}
