// The host pointer as a finger: window geometry to raw panel coordinates
// through the panel model, the reports that follow the button, and the
// options that ask for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/bridge.h"
#include "emu/pointer.h"
#include "emu/report.h"

using namespace emu;

namespace {

constexpr uint64_t MS = 1000000;

PointerSample held(int width, int height, int x, int y)
{
    PointerSample s;
    s.window = true;
    s.width = width;
    s.height = height;
    s.x = x;
    s.y = y;
    s.left = true;
    return s;
}

struct Sent {
    bool touched;
    RawPoint raw;
};

std::vector<Sent> drainReports(Controller& c)
{
    std::vector<Sent> out;
    while (c.outputSize() >= REPORT_SIZE) {
        Report r;
        for (auto& b : r)
            b = c.takeOutput();
        const DecodedReport d = decodeReport(r);
        out.push_back({d.touched, d.raw});
    }
    EXPECT_FALSE(c.hasOutput());
    return out;
}

} // namespace

TEST(Pointer, WindowPixelsMapToTheWholePanel)
{
    struct Case {
        int width, height, x, y;
        RawPoint raw;
    } cases[] = {
        {640, 400, 0, 0, {2, 2044}},       // text mode: top left pixel
        {640, 400, 639, 399, {2046, 2}},   // bottom right pixel
        {640, 400, 319, 199, {1022, 1026}},
        {640, 480, 160, 240, {514, 1021}}, // VGA graphics: same fractions
        {1280, 800, 100, 300, {161, 1278}}, // a window scaled up
    };
    const PanelModel ideal;
    for (const Case& k : cases) {
        const auto raw = pointerTouch(ideal, held(k.width, k.height, k.x, k.y));
        ASSERT_TRUE(raw) << k.x << "," << k.y;
        EXPECT_EQ(*raw, k.raw) << k.width << "x" << k.height << " at " << k.x << "," << k.y;
    }
}

TEST(Pointer, DriverOnTheIdealPanelPutsTheCursorUnderThePointer)
{
    // The driver's default mapping: raw 0..2047 over the 640 x 200 virtual
    // screen, y from the bottom. Within one virtual unit everywhere.
    const PanelModel ideal;
    for (int height : {400, 480}) {
        for (int y = 0; y < height; y += 7) {
            for (int x = 0; x < 640; x += 13) {
                const auto raw = pointerTouch(ideal, held(640, height, x, y));
                ASSERT_TRUE(raw);
                const double virtualX = raw->x * 640.0 / 2048, virtualY = (2047 - raw->y) * 200.0 / 2048;
                EXPECT_NEAR(virtualX, (x + 0.5) * 640 / 640, 1.0) << x << "," << y;
                EXPECT_NEAR(virtualY, (y + 0.5) * 200 / height, 1.0) << x << "," << y;
            }
        }
    }
}

TEST(Pointer, PanelErrorsApply)
{
    PanelModel turned;
    turned.orientation = 2;
    // Turned half round, the window's bottom right is the panel's raw top left.
    EXPECT_EQ(pointerTouch(turned, held(640, 400, 639, 399)), (RawPoint{1, 2045}));
    PanelModel off;
    off.scaleX = off.scaleY = 0.95;
    off.offsetX = 100;
    off.offsetY = 50;
    EXPECT_EQ(pointerTouch(off, held(640, 400, 319, 199)),
              off.toRaw(319.5, 99.75)); // the panel model sees the screen point
}

TEST(Pointer, NoTouchUnlessHeldInsideAFoundWindow)
{
    const PanelModel ideal;
    PointerSample up = held(640, 400, 10, 10);
    up.left = false;
    PointerSample lost = held(640, 400, 10, 10);
    lost.window = false;
    const PointerSample outside[] = {held(640, 400, -1, 10), held(640, 400, 10, -1), held(640, 400, 640, 10),
                                     held(640, 400, 10, 400), held(0, 0, 0, 0), up, lost};
    for (const PointerSample& s : outside)
        EXPECT_FALSE(pointerTouch(ideal, s)) << s.x << "," << s.y << " in " << s.width << "x" << s.height;
}

TEST(Pointer, HeldButtonReportsAtTheRateAndReleaseLiftsAtTheLastPosition)
{
    Controller c(Controller::Config{});
    const uint64_t interval = c.reportIntervalNs();
    ASSERT_EQ(interval, 10 * MS); // 100 reports a second at 9600 baud

    PointerSample idle = held(640, 400, 100, 100);
    idle.left = false;
    followPointer(c, idle, 0);
    EXPECT_FALSE(c.hasOutput()); // no finger yet: nothing to lift

    const PanelModel ideal;
    const RawPoint first = *pointerTouch(ideal, held(640, 400, 100, 100));
    const RawPoint second = *pointerTouch(ideal, held(640, 400, 500, 300));
    followPointer(c, held(640, 400, 100, 100), 1 * MS);
    c.advance(1 * MS + 2 * interval);
    // Moved: the report due now already carries the new position.
    followPointer(c, held(640, 400, 500, 300), 1 * MS + 3 * interval);
    followPointer(c, idle, 1 * MS + 3 * interval + MS);
    c.advance(1 * MS + 10 * interval);

    const std::vector<Sent> sent = drainReports(c);
    ASSERT_EQ(sent.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sent[i].touched && sent[i].raw == first) << i;
    EXPECT_TRUE(sent[3].touched && sent[3].raw == second);
    EXPECT_FALSE(sent[4].touched);
    EXPECT_EQ(sent[4].raw, second);
}

TEST(Pointer, LeavingTheWindowHeldLiftsTheFinger)
{
    Controller c(Controller::Config{});
    followPointer(c, held(640, 400, 630, 200), 0);
    followPointer(c, held(640, 400, 645, 200), MS);
    const std::vector<Sent> sent = drainReports(c);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[1].touched);
    EXPECT_EQ(sent[1].raw, sent[0].raw);
    EXPECT_FALSE(c.fingerIsDown());
}

TEST(Pointer, IdlePointerLeavesAScriptTouchAlone)
{
    Script script;
    std::string error;
    ASSERT_TRUE(Script::parse("touch 320 100\nhold 1s\nlift\n", script, error)) << error;
    Controller c(Controller::Config{});
    c.play(script, 0);
    c.advance(0);
    PointerSample idle;
    followPointer(c, idle, 50 * MS);
    const std::vector<Sent> sent = drainReports(c);
    ASSERT_FALSE(sent.empty());
    for (const Sent& s : sent)
        EXPECT_TRUE(s.touched);
}

TEST(Pointer, CommandLineOptions)
{
    struct Case {
        std::vector<const char*> args;
        bool ok;
        bool pointer;
        unsigned long window;
    } cases[] = {
        {{"--pointer"}, true, true, 0},
        {{"--pointer-window", "0x400003"}, true, true, 0x400003},
        {{"--pointer-window", "4194307"}, true, true, 4194307},
        {{"--pointer-window", "0"}, false, false, 0},
        {{"--pointer-window", "12ab"}, false, false, 0},
        {{"--pointer-window", "-1"}, false, false, 0},
        {{"--pointer-window"}, false, false, 0},
    };
    for (const Case& k : cases) {
        std::vector<char*> argv{const_cast<char*>("touchemu")};
        for (const char* a : k.args)
            argv.push_back(const_cast<char*>(a));
        BridgeOptions options;
        std::string error;
        bool help = false;
        const bool ok = parseBridgeOptions(static_cast<int>(argv.size()), argv.data(), options, error, help);
        EXPECT_EQ(ok, k.ok) << k.args.back() << ": " << error;
        if (ok) {
            EXPECT_EQ(options.pointer, k.pointer);
            EXPECT_EQ(options.pointerWindow, k.window);
        }
    }
}

TEST(Bridge, PanelAndMemoryOptions)
{
    const char* good[] = {"touchemu", "--bow", "12", "--pincushion", "-30.5", "--nvram", "panel.nv"};
    BridgeOptions options;
    std::string error;
    bool help = false;
    ASSERT_TRUE(parseBridgeOptions(7, const_cast<char**>(good), options, error, help)) << error;
    EXPECT_EQ(options.controller.panel.bow, 12);
    EXPECT_EQ(options.controller.panel.pincushion, -30.5);
    EXPECT_EQ(options.nvramFile, "panel.nv");
    for (const char* bad : {"abc", "1e999", ""}) {
        const char* argv[] = {"touchemu", "--pincushion", bad};
        EXPECT_FALSE(parseBridgeOptions(3, const_cast<char**>(argv), options, error, help)) << bad;
    }
    const char* missing[] = {"touchemu", "--nvram"};
    EXPECT_FALSE(parseBridgeOptions(2, const_cast<char**>(missing), options, error, help));
}
