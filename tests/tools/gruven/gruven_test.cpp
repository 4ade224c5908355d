// GRUVEN on the simulated PC against the controller emulator: the frames the
// controller decoded for an ideal panel and for one with errors worked out by
// hand, the old generation's window, a port that refuses the calibration
// frame, collinear corners, Esc and the time-out.
#include <gtest/gtest.h>

#include "port/port.h"
#include "tests/tools/tool_helpers.h"
#include "tools/common/frame.h"

namespace {

using tools::controllerWith;
using tools::Firmware;
using tools::rawReports;
using tools::stallTheLine;
using tools::textScreen;
using tools::ToolPc;
using tools::whenReceived;

const int POS[5] = {102, 511, 1023, 1535, 1944};
int idealX(int k) { return POS[k % 5]; }
int idealY(int k) { return 2047 - POS[k / 5]; }

struct Offset {
    int k, dx, dy;
};

// Every grid point held at its ideal raw position plus its offset, after the
// 'H' query's second. With `strays`, every other report lands 251 above or
// below the point (toward the centre), and so outside the window of the
// next point too.
std::string gridScript(const std::vector<Offset>& offsets = {}, int allDx = 0, int allDy = 0, bool strays = false)
{
    std::string s = "wait 1500ms\n";
    for (int k = 0; k < 25; ++k) {
        int x = idealX(k) + allDx, y = idealY(k) + allDy;
        for (const Offset& o : offsets)
            if (o.k == k)
                x += o.dx, y += o.dy;
        if (!strays) {
            s += rawReports(x, y, 110);
            continue;
        }
        int far = idealY(k) + (idealY(k) < 1024 ? 251 : -251);
        s += "repeat 110\nraw " + std::to_string(x) + " " + std::to_string(y) + "\nwait 10ms\nraw " +
             std::to_string(x) + " " + std::to_string(far) + "\nwait 10ms\nend\n";
    }
    return s;
}

std::string repeatGroup(const std::string& group, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += group;
    return s;
}

} // namespace

TEST(Gruven, IdealPanelNewGeneration)
{
    ToolPc pc;
    auto& link = controllerWith(pc, Firmware::New);
    link.play(startup::script(gridScript()));
    auto r = pc.run("GRUVEN COM1");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(startup::lines(r.output), std::string(25, '\a') + "OK\n");
    EXPECT_EQ(textScreen(pc.m), "OK\n") << "printed after the return to text mode";
    EXPECT_EQ(ToolPc::letters(link.controller()), "HAefgC");
    emu::Controller::CalibrationPoints cal;
    ASSERT_TRUE(link.controller().lastCalibration(cal)) << link.controller().lastFrame('g')->problem;
    const int expected[5][2] = {{-921, -921}, {921, -921}, {921, 921}, {-921, 921}, {1023, 1024}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cal.x[i], expected[i][0]) << i;
        EXPECT_EQ(cal.y[i], expected[i][1]) << i;
    }
    // The mapping puts the right column at 1946 against 1944, the centre at
    // (1024, 1024) against (1023, 1024).
    EXPECT_EQ(link.controller().lastFrame('C')->payload, repeatGroup("0000000000000000" "0100", 5));
    EXPECT_EQ(link.controller().lastFrame('C')->problem, "");
}

TEST(Gruven, KnownErrorsNewGeneration)
{
    // By hand (the centre at (1023, 1024), corner vectors (+-921, +-921),
    // D = -1696482 in every sector):
    //  k = 7 (1023, 1536) read 20 right: X' = 1044, correction 10 (0A);
    //  k = 16 (511, 512) read 40 low: Y' = 472, correction -20 (EC);
    //  k = 13 (1535, 1024) read 7 left: X' = 1024 + 505 x 922 / 921 = 1529,
    //    correction -3 (FD);
    //  k = 10 (102, 1024) read 600 right: X' = 1024 - 321 x 922 / 921 = 703,
    //    correction 300, beyond what 8 bits carry: sent as 127 (7F);
    //  k = 14 (1944, 1024) read 600 left: X' = 1024 + 321 = 1345,
    //    correction -299, sent as -128 (80);
    //  the right column's X correction 1 as on an ideal panel.
    ToolPc pc;
    auto& link = controllerWith(pc, Firmware::New);
    link.play(startup::script(gridScript({{7, 20, 0}, {16, 0, -40}, {13, -7, 0}, {10, 600, 0}, {14, -600, 0}})));
    EXPECT_EQ(pc.run("GRUVEN COM1").exitCode, 0);
    const std::string bottomRow = "0000" "0000" "0000" "0000" "0100";
    const std::string row3 = "0000" "00EC" "0000" "0000" "0100";
    const std::string row2 = "7F00" "0000" "0000" "FD00" "8000";
    const std::string row1 = "0000" "0000" "0A00" "0000" "0100";
    const std::string topRow = "0000" "0000" "0000" "0000" "0100";
    EXPECT_EQ(link.controller().lastFrame('C')->payload, bottomRow + row3 + row2 + row1 + topRow);
}

TEST(Gruven, OldGenerationTakesHalfTheErrorWithinTheWindow)
{
    // Every point read 5 left and 10 high; the reports 251 off are ignored,
    // so the average is the near one: corrections -2 (truncated) and 5.
    for (Firmware f : {Firmware::Old, Firmware::Silent}) {
        SCOPED_TRACE(tools::name(f));
        ToolPc pc;
        auto& link = controllerWith(pc, f);
        link.play(startup::script(gridScript({}, -5, 10, true)));
        auto r = pc.run("GRUVEN COM1 9600");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(startup::lines(r.output), std::string(25, '\a') + "OK\n");
        EXPECT_EQ(ToolPc::letters(link.controller()), "HAXYC");
        EXPECT_EQ(link.controller().lastFrame('C')->payload, repeatGroup("FE05", 25));
        EXPECT_EQ(link.controller().lastFrame('C')->problem, "");
    }
}

TEST(Gruven, BothFramesAreWrittenWholeOrWriteFailed)
{
    // The line stops once the end letter has arrived, with `room` bytes left
    // in the transmit queue: 50 take the new generation's calibration frame
    // but not the correction frame after it. The frames follow a second
    // after the end letter; a line that runs again half a second later
    // takes the rest.
    struct Case {
        const char* what;
        Firmware firmware;
        uint16_t room;
        sim::Time resumeAfter; // 0: never
        int exitCode;
        std::string letters;
    } cases[] = {
        {"calibration frame taken in pieces", Firmware::New, 10, 1500 * sim::MS, 0, "HAefgC"},
        {"correction frame taken in pieces", Firmware::New, 50, 1500 * sim::MS, 0, "HAefgC"},
        {"old generation, taken in pieces", Firmware::Old, 10, 1500 * sim::MS, 0, "HAXYC"},
        {"calibration frame never taken", Firmware::New, 0, 0, 1, "HAef"},
        {"correction frame never taken", Firmware::New, 50, 0, 1, "HAef"},
        {"old generation, never taken", Firmware::Old, 10, 0, 1, "HAXY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolPc pc;
        auto& link = controllerWith(pc, c.firmware);
        link.play(startup::script(gridScript()));
        whenReceived(pc, link, c.firmware == Firmware::New ? "HAef" : "HAXY",
                     [&pc, c] { stallTheLine(pc, c.room, c.resumeAfter); });
        auto r = pc.run("GRUVEN COM1");
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(ToolPc::letters(link.controller()), c.letters);
        const char* words = c.exitCode ? "write failed\n" : "OK\n";
        EXPECT_EQ(startup::lines(r.output), std::string(25, '\a') + words);
        EXPECT_EQ(textScreen(pc.m), words) << "printed after the return to text mode";
        if (c.exitCode == 0) {
            emu::Controller::Corrections corrections;
            EXPECT_TRUE(link.controller().lastCorrections(corrections));
        }
    }
}

TEST(Gruven, CollinearCornersStoreNothing)
{
    // The top-right corner read where the bottom-right one is: both corner
    // vectors of the right sector point the same way.
    ToolPc pc;
    auto& link = controllerWith(pc, Firmware::New);
    link.play(startup::script(gridScript({{4, 0, idealY(24) - idealY(4)}})));
    auto r = pc.run("GRUVEN COM1");
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_EQ(startup::lines(r.output), std::string(25, '\a') + "corners in line: nothing stored\n");
    EXPECT_EQ(textScreen(pc.m), "corners in line: nothing stored\n");
    EXPECT_EQ(ToolPc::letters(link.controller()), "HAef");
}

TEST(Gruven, EscAndTimeOutSendTheGenerationsEndLetter)
{
    struct Case {
        Firmware firmware;
        sim::Time escAt; // 0: no key, no touch
        int exitCode;
        std::string letters;
    } cases[] = {
        {Firmware::Old, 5 * sim::SECOND, 3, "HAXY"},
        {Firmware::New, 5 * sim::SECOND, 3, "HAef"},
        {Firmware::Old, 0, 4, "HAXY"},
        {Firmware::New, 0, 4, "HAef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(tools::name(c.firmware));
        ToolPc pc;
        auto& link = controllerWith(pc, c.firmware);
        if (c.escAt) {
            link.play(startup::script(gridScript()));
            pc.typeKeyAfter(c.escAt, tools::KEY_ESCAPE);
        }
        auto r = pc.run("GRUVEN COM1");
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(ToolPc::letters(link.controller()), c.letters);
    }
}
