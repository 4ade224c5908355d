// NOLDA as a program on the simulated PC against the controller emulator:
// exit codes, what it sends, the lift-off and jitter rules, and the screen.
#include <gtest/gtest.h>

#include <cstdio>

#include "sim/screen_png.h"
#include "tests/tools/tool_helpers.h"

namespace {

using tools::at;
using tools::ToolPc;

// Where NOLDA shows its targets on the 640 x 480 VGA screen.
const int T0X = 255 * 640 / 2048, T0Y = 1792 * 480 / 2048;
const int T1X = 1792 * 640 / 2048, T1Y = 255 * 480 / 2048;

// Both targets touched, each held long enough for its 100 samples, with a
// lift in between.
std::string twoTouches(const std::string& between = "lift\nwait 300ms\n")
{
    return "screen 640 480\nwait 300ms\ntouch " + at(T0X, T0Y) + "\nhold 1500ms\n" + between + "touch " +
           at(T1X, T1Y) + "\nhold 1500ms\nlift\n";
}

// A finger at exact raw coordinates: one report every 10 ms.
std::string rawHold(int x, int y, int reports)
{
    return "repeat " + std::to_string(reports) + "\nraw " + std::to_string(x) + " " + std::to_string(y) +
           "\nwait 10ms\nend\n";
}

const std::string INI =
    "[MouseMode]\r\nMode = Normal\r\nSelectDelay = 32\r\nClickDelay = 32\r\nInPlaceX = 8\r\nInPlaceY = 8\r\n\r\n"
    "[Mapping]\r\nCOM1 = 10, 20, 990, 980, 2\r\n";

TEST(Nolda, CompletesWithTwoTouchesAndSendsNothingButTheA)
{
    ToolPc pc;
    auto& link = pc.serial(0);
    link.play(startup::script(twoTouches()));
    pc.m.writeFile("C:\\korin.ini", INI);
    auto r = pc.run("NOLDA com1");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "\a\a") << "one BEL per target";
    EXPECT_EQ(ToolPc::letters(link.controller()), "A");
    // An ideal panel, touched at the targets' pixel centres: within a
    // thousandth or two of the identity; the port name upper-cased.
    std::string ini = pc.m.readFile("C:\\korin.ini");
    size_t line = ini.find("[Mapping]\r\nCOM1 = ");
    ASSERT_NE(line, std::string::npos) << ini;
    EXPECT_EQ(ini.substr(0, line), INI.substr(0, line));
    int v[5];
    ASSERT_EQ(sscanf(ini.c_str() + line, "[Mapping]\r\nCOM1 = %d, %d, %d, %d, %d\r\n", &v[0], &v[1], &v[2], &v[3], &v[4]), 5);
    const int ideal[5] = {0, 0, 1000, 1000, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(v[i], ideal[i], 2) << i;
    EXPECT_FALSE(pc.m.video().graphics()) << "text mode back";
}

// The targets follow the screen of each adapter; touched where they are
// shown, every adapter gives the identity mapping within a thousandth or two.
TEST(Nolda, TargetsFollowTheScreenOfEachAdapter)
{
    struct Screen {
        sim::VideoAdapterKind adapter;
        int w, h;
    };
    for (const Screen& screen : {Screen{sim::VideoAdapterKind::Vga, 640, 480}, Screen{sim::VideoAdapterKind::Ega, 640, 350},
                                 Screen{sim::VideoAdapterKind::Hercules, 720, 348}}) {
        sim::Config config;
        config.videoAdapter = screen.adapter;
        ToolPc pc(config);
        auto& link = pc.serial(0);
        pc.m.writeFile("C:\\korin.ini", INI);
        int x0 = 255 * screen.w / 2048, y0 = 1792 * screen.h / 2048;
        int x1 = 1792 * screen.w / 2048, y1 = 255 * screen.h / 2048;
        link.play(startup::script("screen " + std::to_string(screen.w) + " " + std::to_string(screen.h) +
                                  "\nwait 300ms\ntouch " + at(x0, y0) + "\nhold 1500ms\nlift\nwait 300ms\ntouch " +
                                  at(x1, y1) + "\nhold 1500ms\nlift\n"));
        auto r = pc.run("NOLDA COM1");
        EXPECT_EQ(r.exitCode, 0) << screen.w << "x" << screen.h;
        std::string ini = pc.m.readFile("C:\\korin.ini");
        int v[5] = {};
        size_t line = ini.find("COM1 = ");
        ASSERT_NE(line, std::string::npos);
        ASSERT_EQ(sscanf(ini.c_str() + line, "COM1 = %d, %d, %d, %d, %d", &v[0], &v[1], &v[2], &v[3], &v[4]), 5);
        const int ideal[5] = {0, 0, 1000, 1000, 0};
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(v[i], ideal[i], 3) << screen.w << "x" << screen.h << " value " << i;
    }
}

TEST(Nolda, EscAndTimeOutSendTheEndLetterAndStoreNothing)
{
    struct Case {
        const char* what;
        sim::Time escAt; // 0: no key
        int exitCode;
        sim::Time earliest, latest;
    };
    const Case cases[] = {
        {"Esc at the first target", 1 * sim::SECOND, 3, 1 * sim::SECOND, 1200 * sim::MS},
        {"Esc at the second target", 2500 * sim::MS, 3, 2500 * sim::MS, 2700 * sim::MS},
        {"silence", 0, 4, 12 * sim::SECOND, 12400 * sim::MS},
    };
    for (const Case& c : cases) {
        ToolPc pc;
        auto& link = pc.serial(0);
        pc.m.writeFile("C:\\korin.ini", INI);
        if (c.escAt) {
            // The first target done, then the finger stays on the second.
            link.play(startup::script("screen 640 480\nwait 300ms\ntouch " + at(T0X, T0Y) +
                                      "\nhold 1500ms\nlift\nwait 100ms\ntouch " + at(T1X, T1Y) + "\nhold 1s\n"
                                      "drag 300 300 5s\n"));
            pc.typeKeyAfter(c.escAt, tools::KEY_ESCAPE);
        }
        sim::Time start = pc.m.clock().now();
        auto r = pc.run("NOLDA COM1");
        sim::Time took = pc.m.clock().now() - start;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        EXPECT_GE(took, c.earliest) << c.what;
        EXPECT_LT(took, c.latest) << c.what;
        // Recorded at its CR: the whole frame left before the port closed.
        EXPECT_EQ(ToolPc::letters(link.controller()), "AY") << c.what;
        EXPECT_EQ(pc.m.readFile("C:\\korin.ini"), INI) << c.what;
    }
}

TEST(Nolda, AnyByteRestartsTheTimeOutEvenOneThatFormsNoReport)
{
    ToolPc pc;
    auto& link = pc.serial(0);
    for (sim::Time at : {8 * sim::SECOND, 16 * sim::SECOND})
        pc.m.clock().schedule(pc.m.clock().now() + at, [&pc] { pc.m.uart(0).receive(0x12, 9600); });
    sim::Time start = pc.m.clock().now();
    auto r = pc.run("NOLDA COM1");
    sim::Time took = pc.m.clock().now() - start;
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_GE(took, 28 * sim::SECOND);
    EXPECT_LT(took, 28400 * sim::MS);
    EXPECT_EQ(ToolPc::letters(link.controller()), "AY");
}

TEST(Nolda, OnThePs2PortTheEndLetterAlsoArrivesWhole)
{
    ToolPc pc;
    auto& link = pc.ps2();
    pc.typeKeyAfter(1 * sim::SECOND, tools::KEY_ESCAPE);
    auto r = pc.run("NOLDA ps2");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(ToolPc::letters(link.controller()), "AY");
}

TEST(Nolda, ASecondTargetCollectsOnlyAfterTheFingerWasLifted)
{
    ToolPc pc;
    auto& link = pc.serial(0);
    // From the first target straight to the second, never lifting.
    link.play(startup::script(twoTouches("drag " + at(T1X, T1Y) + " 100ms\nhold 3s\n")));
    pc.typeKeyAfter(5 * sim::SECOND, tools::KEY_ESCAPE);
    pc.traceOutput();
    auto r = pc.run("NOLDA COM1");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.output, "\a") << "the first target only";
}

TEST(Nolda, AJumpOfTwentyFiveDiscardsTheSamplesOfTheTarget)
{
    for (auto [step, restarted] : {std::pair<int, bool>{24, false}, {25, true}, {-25, true}}) {
        ToolPc pc;
        auto& link = pc.serial(0);
        link.play(startup::script("wait 300ms\n" + rawHold(300, 300, 50) + rawHold(300 + step, 300, 200)));
        pc.typeKeyAfter(3 * sim::SECOND, tools::KEY_ESCAPE);
        pc.traceOutput();
        pc.run("NOLDA COM1");
        sim::Time bel = pc.timeOf("\a");
        ASSERT_NE(bel, sim::Time(-1)) << step;
        // 100 samples take a second from the touch at 300 ms, or from the jump.
        if (restarted) {
            EXPECT_GT(bel, 1700 * sim::MS) << step;
        } else {
            EXPECT_LT(bel, 1400 * sim::MS) << step;
        }
    }
}

TEST(Nolda, EqualRawXOrYIsRefusedWithExitCode5AndNothingStored)
{
    for (auto [x, y] : {std::pair<int, int>{500, 1700}, {1700, 300}}) {
        const std::string second = std::to_string(x) + "," + std::to_string(y);
        ToolPc pc;
        auto& link = pc.serial(0);
        pc.m.writeFile("C:\\korin.ini", INI);
        link.play(startup::script("wait 300ms\n" + rawHold(500, 300, 150) + "lift\nwait 200ms\n" + rawHold(x, y, 150) +
                                  "lift\n"));
        auto r = pc.run("NOLDA COM1");
        EXPECT_EQ(r.exitCode, 5) << second;
        EXPECT_EQ(r.output, "\a\a") << second;
        EXPECT_EQ(ToolPc::letters(link.controller()), "AY") << second << ": the calibration is ended";
        EXPECT_EQ(pc.m.readFile("C:\\korin.ini"), INI) << second;
    }
}

TEST(Nolda, OtherKeysAreConsumedAndChangeNothing)
{
    ToolPc pc;
    pc.m.writeFile("C:\\KORIN.INI", "[Mapping]\r\n"); // where the mapping goes without KORIN
    auto& link = pc.serial(0);
    link.play(startup::script(twoTouches()));
    pc.typeKeyAfter(500 * sim::MS, tools::KEY_A);
    pc.typeKeyAfter(2 * sim::SECOND, tools::KEY_SPACE);
    auto r = pc.run("NOLDA COM1");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ToolPc::letters(link.controller()), "A");
}

TEST(Nolda, WithoutGraphicsTheMessageAKeyAndExitCode2)
{
    for (auto adapter : {sim::VideoAdapterKind::None}) {
        sim::Config config;
        config.videoAdapter = adapter;
        ToolPc pc(config);
        auto& link = pc.serial(0);
        pc.typeKeyAfter(1 * sim::SECOND, tools::KEY_A);
        auto r = pc.run("NOLDA COM1");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.output, "Graphics error: Graphics hardware not detected\r\nPress any key to halt:");
        EXPECT_EQ(ToolPc::letters(link.controller()), "AY") << "the calibration the 'A' started is ended";
    }
}

// The screen while the second target is measured: the first target's cross
// yellow, the animated squares at the second, the time-out bar red.
TEST(Nolda, TheScreenShowsTheTargetsAndTheTimeOutBar)
{
    ToolPc pc;
    auto& link = pc.serial(0);
    link.play(startup::script(twoTouches()));
    std::vector<uint8_t> seen;
    pc.m.clock().schedule(pc.m.clock().now() + 2 * sim::SECOND, [&] {
        auto& v = pc.m.video();
        sim::saveScreen(v, "nolda_second_target");
        seen = {v.pixel(T0X, T0Y), v.pixel(T0X - 10, T0Y), v.pixel(T0X, T0Y + 11), v.pixel(T1X, T1Y),
                v.pixel(639, 479), v.pixel(0, 240)};
    });
    // Before any touch: the second target blue, the first not drawn until a tick.
    std::vector<uint8_t> first;
    pc.m.clock().schedule(pc.m.clock().now() + 100 * sim::MS, [&] {
        auto& v = pc.m.video();
        sim::saveScreen(v, "nolda_first_target");
        first = {v.pixel(T1X, T1Y), v.pixel(T1X + 10, T1Y), v.pixel(T0X + 12, T0Y)};
    });
    pc.run("NOLDA COM1");
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], 14) << "first target done: yellow";
    EXPECT_EQ(seen[1], 14) << "its arm reaches 10 pixels";
    EXPECT_EQ(seen[2], 0) << "and no further";
    EXPECT_NE(seen[3], 0) << "the current target is animated";
    EXPECT_EQ(seen[4], 4) << "time-out bar";
    EXPECT_EQ(seen[5], 0);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], 1) << "second target still to do: blue";
    EXPECT_EQ(first[1], 1);
    EXPECT_EQ(first[2], 0) << "the current target waits for the first tick";
}

} // namespace
