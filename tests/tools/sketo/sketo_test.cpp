// SKETO on the simulated PC: the grid and buttons, strokes as they arrive,
// the buttons' strict edges, Clear and space, Exit and Esc, all checked in
// the framebuffer. Raw coordinates are chosen to land on whole pixels of the
// 640 x 480 screen: x = raw * 640 / 2048, y = 480 - raw * 480 / 2048.
#include <gtest/gtest.h>

#include <functional>

#include "sim/screen_png.h"
#include "tests/tools/tool_helpers.h"

namespace {

using tools::ToolPc;

enum Colour : uint8_t { BLACK = 0, BLUE = 1, GREEN = 2, RED = 4, YELLOW = 14 };

// Raw coordinates of a pixel (x a multiple of 5, 480 - y a multiple of 15).
int rawX(int px) { return px * 2048 / 640; }
int rawY(int py) { return (480 - py) * 2048 / 480; }

std::string touch(int px, int py)
{
    return "raw " + std::to_string(rawX(px)) + " " + std::to_string(rawY(py)) + "\nwait 20ms\n";
}
const std::string LIFT = "lift\nwait 20ms\n";

class Sketo : public ::testing::Test {
protected:
    Sketo() : link(pc.serial(0)) {}
    // Runs SKETO with the script; `look` runs at virtual time `lookAt`.
    sim::RunResult run(const std::string& script, sim::Time lookAt, std::function<void()> look,
                       sim::Time escAt = 2 * sim::SECOND)
    {
        link.play(startup::script("wait 100ms\n" + script));
        pc.m.clock().schedule(pc.m.clock().now() + lookAt, look);
        if (escAt)
            pc.typeKeyAfter(escAt, tools::KEY_ESCAPE);
        start = pc.m.clock().now();
        sim::RunResult r = pc.run("SKETO COM1");
        took = pc.m.clock().now() - start;
        return r;
    }
    uint8_t pixel(int x, int y) { return pc.m.video().pixel(x, y); }

    ToolPc pc;
    sim::ControllerLink& link;
    sim::Time start = 0, took = 0;
};

TEST_F(Sketo, GridAndButtonsAtStart)
{
    std::vector<uint8_t> p;
    auto r = run("", 50 * sim::MS, [&] {
        sim::saveScreen(pc.m.video(), "sketo_start");
        p = {pixel(159, 300), pixel(0, 300), pixel(639, 300), pixel(300, 119), pixel(31, 23), pixel(31 + 8, 23),
             pixel(31 + 9, 23), pixel(400, 200), pixel(473, 235), pixel(420, 200), pixel(166, 180)};
    });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(ToolPc::letters(link.controller()), "") << "SKETO sends nothing";
    const std::vector<uint8_t> expected = {GREEN, GREEN, GREEN, GREEN, YELLOW, YELLOW,
                                           BLACK, YELLOW, YELLOW, BLACK, YELLOW};
    EXPECT_EQ(p, expected);
    EXPECT_GE(took, 2 * sim::SECOND) << "ended by Esc";
    EXPECT_FALSE(pc.m.video().graphics());
}

TEST_F(Sketo, StrokesStartGreenRunYellowEndRed)
{
    // Two strokes; the second starts far from where the first ended.
    const std::string script = touch(100, 300) + touch(130, 300) + touch(130, 330) + LIFT + "wait 100ms\n" +
                               touch(250, 420) + touch(270, 420) + LIFT;
    std::vector<uint8_t> p;
    auto r = run(script, 1 * sim::SECOND, [&] {
        sim::saveScreen(pc.m.video(), "sketo_strokes");
        p = {pixel(98, 300),  pixel(100, 298), pixel(115, 300), pixel(130, 315),
             pixel(132, 330), pixel(130, 330), pixel(190, 375), pixel(248, 420),
             pixel(260, 420), pixel(272, 420)};
    });
    EXPECT_EQ(r.exitCode, 0);
    const std::vector<uint8_t> expected = {GREEN,  GREEN, YELLOW, YELLOW, RED,
                                           RED,    BLACK, GREEN,  YELLOW, RED};
    EXPECT_EQ(p, expected) << "start mark, the stroke's lines, end circle; nothing between two strokes";
}

TEST_F(Sketo, ALiftWithoutAStrokeDrawsFromTheTopLeftCorner)
{
    // A lift-off report alone, which the emulator's finger never sends.
    const uint16_t x = uint16_t(rawX(200) << 3), y = uint16_t(rawY(150) << 3);
    const uint8_t lift[5] = {0x80, uint8_t(x >> 7), uint8_t(x & 0x7F), uint8_t(y >> 7), uint8_t(y & 0x7F)};
    for (int i = 0; i < 5; ++i) {
        uint8_t b = lift[i];
        pc.m.clock().schedule(pc.m.clock().now() + 100 * sim::MS + i * 1100 * sim::US,
                              [this, b] { pc.m.uart(0).receive(b, 9600); });
    }
    std::vector<uint8_t> p;
    run("", 500 * sim::MS, [&] { p = {pixel(100, 75), pixel(200, 150), pixel(202, 150)}; });
    EXPECT_EQ(p, (std::vector<uint8_t>{YELLOW, RED, RED}));
}

TEST_F(Sketo, AButtonActsOnlyForAStrokeThatStartsAndEndsStrictlyInsideIt)
{
    // Exit spans pixels 400..473 across and 180..235 down; its inside is
    // strictly between the edges.
    const std::string noAction = touch(400, 210) + touch(440, 210) + LIFT // starts on the left edge
                                 + touch(440, 180) + touch(440, 210) + LIFT  // starts on the top edge
                                 + touch(440, 210) + touch(500, 210) + LIFT  // ends outside
                                 + touch(300, 210) + touch(440, 210) + LIFT; // starts outside
    auto r = run(noAction, 1 * sim::SECOND, [] {});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_GE(took, 2 * sim::SECOND) << "only Esc ended it";
}

TEST_F(Sketo, ExitEndsTheTestAtTheLiftInside)
{
    auto r = run("wait 400ms\n" + touch(405, 195) + touch(440, 225) + LIFT, 0, [] {}, 0);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_LT(took, 700 * sim::MS);
    EXPECT_GT(took, 500 * sim::MS);
}

TEST_F(Sketo, ClearAndSpaceEraseTheDrawingAndShowTheStartAgain)
{
    const std::string stroke = touch(100, 300) + touch(130, 300) + LIFT;
    // Clear pressed and released inside, clear of its label.
    const std::string script = stroke + touch(180, 195) + LIFT + "wait 300ms\n" + stroke;
    std::vector<uint8_t> afterButton, beforeSpace, afterSpace;
    pc.m.clock().schedule(pc.m.clock().now() + 300 * sim::MS, [&] {
        afterButton = {pixel(115, 300), pixel(180, 195), pixel(182, 195), pixel(159, 300), pixel(166, 210)};
        sim::saveScreen(pc.m.video(), "sketo_cleared");
    });
    pc.typeKeyAfter(700 * sim::MS, tools::KEY_A); // other keys do nothing
    pc.m.clock().schedule(pc.m.clock().now() + 800 * sim::MS, [&] { beforeSpace = {pixel(115, 300)}; });
    pc.typeKeyAfter(900 * sim::MS, tools::KEY_SPACE);
    auto r = run(script, 1 * sim::SECOND, [&] { afterSpace = {pixel(115, 300), pixel(159, 300)}; });
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(afterButton, (std::vector<uint8_t>{BLACK, BLACK, BLACK, GREEN, YELLOW}))
        << "stroke and the red circle of Clear's own lift-off gone; grid and buttons back";
    EXPECT_EQ(beforeSpace, (std::vector<uint8_t>{YELLOW}));
    EXPECT_EQ(afterSpace, (std::vector<uint8_t>{BLACK, GREEN}));
}

TEST(SketoStart, WithoutGraphicsTheMessageAKeyAndExitCode0)
{
    sim::Config config;
    config.videoAdapter = sim::VideoAdapterKind::None;
    ToolPc pc(config);
    pc.serial(0);
    pc.typeKeyAfter(1 * sim::SECOND, tools::KEY_A);
    auto r = pc.run("SKETO COM1");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "Graphics error: Graphics hardware not detected\r\nPress any key to halt:");
}

} // namespace
