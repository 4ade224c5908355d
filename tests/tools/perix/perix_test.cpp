// PERIX on the simulated PC against the controller emulator: the frame the
// controller decoded, the targets of each firmware generation, Esc and the
// time-out.
#include <gtest/gtest.h>

#include "tests/tools/tool_helpers.h"

namespace {

using tools::at;
using tools::controllerWith;
using tools::Firmware;
using tools::rawReports;
using tools::stallTheLine;
using tools::textScreen;
using tools::ToolPc;
using tools::whenReceived;

const Firmware ALL_FIRMWARE[] = {Firmware::New, Firmware::Old, Firmware::Silent};

// Targets in their order: top-left, top-right, centre, bottom-left,
// bottom-right; the script starts after the 'H' query's second.
std::string rawTargets(const int (&points)[5][2])
{
    std::string s = "wait 1500ms\n";
    for (const auto& p : points)
        s += rawReports(p[0], p[1], 110);
    return s;
}

} // namespace

TEST(Perix, SendsTheAveragesMinusTheCentre)
{
    const int points[5][2] = {{110, 1930}, {1920, 1940}, {1000, 1020}, {90, 100}, {1930, 120}};
    for (Firmware f : ALL_FIRMWARE) {
        SCOPED_TRACE(tools::name(f));
        ToolPc pc;
        auto& link = controllerWith(pc, f);
        link.play(startup::script(rawTargets(points)));
        auto r = pc.run("PERIX COM1 9600");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(startup::lines(r.output), "\a\a\a\a\aOK\n") << "one BEL per target";
        EXPECT_EQ(textScreen(pc.m), "OK\n") << "printed after the return to text mode";
        EXPECT_EQ(ToolPc::letters(link.controller()), "HAefg");
        const auto* g = link.controller().lastFrame('g');
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->problem, "");
        EXPECT_EQ(g->payload.substr(0, 8), "FC72FC68") << "bottom-left (90, 100) from the centre (1000, 1020)";
        emu::Controller::CalibrationPoints cal;
        ASSERT_TRUE(link.controller().lastCalibration(cal));
        const int expected[5][2] = {{-910, -920}, {930, -900}, {920, 920}, {-890, 910}, {1000, 1020}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(cal.x[i], expected[i][0]) << i;
            EXPECT_EQ(cal.y[i], expected[i][1]) << i;
        }
    }
}

TEST(Perix, TheFrameIsWrittenWholeOrWriteFailed)
{
    // The line stops once the 'f' has arrived, with `room` bytes left in the
    // transmit queue; the frame follows a second after the 'f', and a line
    // that runs again half a second later takes the rest of it.
    const int points[5][2] = {{110, 1930}, {1920, 1940}, {1000, 1020}, {90, 100}, {1930, 120}};
    struct Case {
        const char* what;
        uint16_t room;
        sim::Time resumeAfter; // 0: never
        int exitCode;
        std::string letters, words;
    } cases[] = {
        {"taken in pieces", 10, 1500 * sim::MS, 0, "HAefg", "OK\n"},
        {"never taken", 0, 0, 1, "HAef", "write failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolPc pc;
        auto& link = controllerWith(pc, Firmware::New);
        link.play(startup::script(rawTargets(points)));
        whenReceived(pc, link, "HAef", [&pc, c] { stallTheLine(pc, c.room, c.resumeAfter); });
        auto r = pc.run("PERIX COM1");
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(ToolPc::letters(link.controller()), c.letters);
        EXPECT_EQ(startup::lines(r.output), "\a\a\a\a\a" + c.words);
        EXPECT_EQ(textScreen(pc.m), c.words);
        if (c.exitCode == 0) {
            emu::Controller::CalibrationPoints cal;
            ASSERT_TRUE(link.controller().lastCalibration(cal));
            EXPECT_EQ(cal.x[0], -910);
            EXPECT_EQ(cal.y[4], 1020);
        }
    }
}

TEST(Perix, CornersInLineStoreNothing)
{
    // Targets in their order: top-left, top-right, centre, bottom-left,
    // bottom-right. Two neighbouring corners on one line through the centre
    // define no calibration: only the 'f' is sent.
    struct Case {
        const char* what;
        int points[5][2];
    } cases[] = {
        {"a finger held through the top two targets", {{110, 1930}, {110, 1930}, {1000, 1020}, {90, 100}, {1930, 120}}},
        {"the bottom-left corner read at the centre", {{110, 1930}, {1920, 1940}, {1000, 1020}, {1000, 1020}, {1930, 120}}},
        {"the right-hand corners on one line through the centre",
         {{110, 1930}, {1900, 1900}, {1000, 1000}, {90, 100}, {400, 400}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolPc pc;
        auto& link = controllerWith(pc, Firmware::New);
        link.play(startup::script(rawTargets(c.points)));
        auto r = pc.run("PERIX COM1");
        EXPECT_EQ(r.exitCode, 5);
        EXPECT_EQ(startup::lines(r.output), "\a\a\a\a\acorners in line: nothing stored\n");
        EXPECT_EQ(textScreen(pc.m), "corners in line: nothing stored\n");
        EXPECT_EQ(ToolPc::letters(link.controller()), "HAef");
    }
}

TEST(Perix, TargetsSitWhereTheFirmwareGenerationWantsThem)
{
    for (Firmware f : ALL_FIRMWARE) {
        SCOPED_TRACE(tools::name(f));
        // 5 % from the edges for new firmware, 12.5 % for old.
        const int corner = f == Firmware::New ? 102 : 255, far = f == Firmware::New ? 1944 : 1792;
        const int pos[3] = {corner, 1023, far};
        std::string s = "screen 640 480\nwait 1500ms\n";
        for (int k : {0, 2, 4, 6, 8})
            s += "touch " + at(pos[k % 3] * 640 / 2048, pos[k / 3] * 480 / 2048) + "\nhold 1200ms\n";
        s += "lift\n";
        ToolPc pc;
        auto& link = controllerWith(pc, f);
        link.play(startup::script(s));
        EXPECT_EQ(pc.run("PERIX COM1").exitCode, 0);
        emu::Controller::CalibrationPoints cal;
        ASSERT_TRUE(link.controller().lastCalibration(cal));
        // Corners from the centre, Y upwards: bottom-left, bottom-right,
        // top-right, top-left.
        const int d = far - 1023;
        const int expected[4][2] = {{-d, -d}, {d, -d}, {d, d}, {-d, d}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(cal.x[i], expected[i][0], 4) << i;
            EXPECT_NEAR(cal.y[i], expected[i][1], 4) << i;
        }
        EXPECT_NEAR(cal.x[4], 1023, 4);
        EXPECT_NEAR(cal.y[4], 1024, 4);
    }
}

TEST(Perix, EscAndTimeOutSendOnlyTheEndLetter)
{
    const int points[5][2] = {{110, 1930}, {1920, 1940}, {1000, 1020}, {90, 100}, {1930, 120}};
    struct Case {
        const char* what;
        sim::Time escAt; // 0: no key, no touch
        int exitCode;
    } cases[] = {
        {"Esc at the third target", 4 * sim::SECOND, 3},
        {"silence", 0, 4},
    };
    for (const Case& c : cases) {
        ToolPc pc;
        auto& link = controllerWith(pc, Firmware::New);
        if (c.escAt) {
            link.play(startup::script(rawTargets(points)));
            pc.typeKeyAfter(c.escAt, tools::KEY_ESCAPE);
        }
        auto r = pc.run("PERIX COM1");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(ToolPc::letters(link.controller()), "HAef") << c.what;
        EXPECT_EQ(startup::lines(r.output).find("OK"), std::string::npos) << c.what;
    }
}

TEST(Perix, AFingerHeldStillFillsTheNextTargetAtTheSamePlace)
{
    // No lift is needed between targets: 210 reports at one place complete
    // the first two targets there.
    ToolPc pc;
    auto& link = controllerWith(pc, Firmware::New);
    link.play(startup::script("wait 1500ms\n" + rawReports(300, 1700, 210)));
    pc.typeKeyAfter(5 * sim::SECOND, tools::KEY_ESCAPE);
    auto r = pc.run("PERIX COM1");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.output, "\a\a");
}
