// The graphics layer on the simulated adapters: detection and its error
// path, the text mode coming back, and the pixel geometry a program drawing
// with it relies on, read back from the adapter's own memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <png.h>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "pc/bios.h"
#include "pc/hw/hercules.h"
#include "pc/hw/vga.h"
#include "pc/video.h"
#include "sim/font8x8.h"
#include "sim/machine.h"
#include "sim/screen_png.h"

namespace {

using sim::VideoAdapterKind;

std::unique_ptr<sim::Machine> machineWith(VideoAdapterKind kind)
{
    sim::Config config;
    config.videoAdapter = kind;
    config.videoMode = kind == VideoAdapterKind::Hercules ? VIDEO_MODE_TEXT_MONO : VIDEO_MODE_TEXT_COLOUR;
    return std::make_unique<sim::Machine>(config);
}

// What graphicsStart in the tools does: both drivers, then DETECT.
int startDetected(int& driver, int& mode)
{
    registerfarbgidriver(&egavgaDriver);
    registerfarbgidriver(&hercDriver);
    driver = DETECT;
    mode = 0;
    initgraph(&driver, &mode, "");
    return graphresult();
}

const char* nameOf(VideoAdapterKind kind)
{
    switch (kind) {
    case VideoAdapterKind::Vga: return "Vga";
    case VideoAdapterKind::Ega: return "Ega";
    case VideoAdapterKind::Hercules: return "Hercules";
    case VideoAdapterKind::None: return "None";
    }
    return "?";
}

// ---------------------------------------------------------------------------
// Detection, the error path and the way back to text

struct DetectionCase {
    VideoAdapterKind adapter;
    int driver, mode, maxX, maxY;
    uint8_t textMode;
};

class Detection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(Detection, FindsTheAdapterAndClosegraphBringsTheTextModeBack)
{
    const DetectionCase& c = GetParam();
    auto machine = machineWith(c.adapter);
    int driver, mode;
    ASSERT_EQ(startDetected(driver, mode), grOk);
    EXPECT_EQ(driver, c.driver);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(getmaxx(), c.maxX);
    EXPECT_EQ(getmaxy(), c.maxY);
    EXPECT_TRUE(machine->video().graphics());
    EXPECT_EQ(machine->video().width(), c.maxX + 1);
    EXPECT_EQ(machine->video().height(), c.maxY + 1);

    closegraph();
    EXPECT_FALSE(machine->video().graphics());
    EXPECT_EQ(biosVideoMode(), c.textMode);
    EXPECT_EQ(videoMode(), c.textMode);
}

// A VGA also answers the EGA query: finding VGA shows that it is asked first.
INSTANTIATE_TEST_SUITE_P(Adapters, Detection,
                         ::testing::Values(DetectionCase{VideoAdapterKind::Vga, VGA, VGAHI, 639, 479, 3},
                                           DetectionCase{VideoAdapterKind::Ega, EGA, EGAHI, 639, 349, 3},
                                           DetectionCase{VideoAdapterKind::Hercules, HERCMONO, HERCMONOHI, 719, 347, 7}),
                         [](const auto& info) { return std::string(nameOf(info.param.adapter)); });

TEST(DetectionErrors, NoAdapterThatAnswersGivesNotDetectedAndLeavesTheScreenAlone)
{
    auto machine = machineWith(VideoAdapterKind::None);
    int driver, mode;
    EXPECT_EQ(startDetected(driver, mode), grNotDetected);
    EXPECT_EQ(driver, grNotDetected);
    EXPECT_STREQ(grapherrormsg(grNotDetected), "Graphics hardware not detected");
    EXPECT_EQ(graphresult(), grOk) << "reading the result resets it";
    EXPECT_EQ(biosVideoMode(), 3);
    EXPECT_FALSE(machine->video().graphics());

    // Drawing without graphics does nothing and says so.
    line(0, 0, 10, 10);
    EXPECT_EQ(graphresult(), grNoInitGraph);
    EXPECT_EQ(getmaxx(), 0);
    closegraph();
    EXPECT_EQ(biosVideoMode(), 3);
}

TEST(DetectionErrors, HardwareWhoseDriverIsNotRegisteredIsNotStarted)
{
    struct Case {
        VideoAdapterKind adapter;
        const GraphicsDriver* registered;
    } cases[] = {{VideoAdapterKind::Vga, &hercDriver},
                 {VideoAdapterKind::Ega, &hercDriver},
                 {VideoAdapterKind::Hercules, &egavgaDriver}};
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.adapter));
        auto machine = machineWith(c.adapter);
        EXPECT_GE(registerfarbgidriver(c.registered), 0);
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        EXPECT_EQ(graphresult(), grFileNotFound);
        EXPECT_EQ(driver, grFileNotFound);
        EXPECT_FALSE(machine->video().graphics());
    }
}

TEST(DetectionErrors, RegistrationAndExplicitDriverChecks)
{
    auto machine = machineWith(VideoAdapterKind::Vga);
    EXPECT_EQ(registerfarbgidriver(nullptr), grInvalidDriver);
    EXPECT_EQ(graphresult(), grInvalidDriver);
    int first = registerfarbgidriver(&egavgaDriver);
    EXPECT_GE(first, 0);
    EXPECT_EQ(registerfarbgidriver(&egavgaDriver), first) << "a second registration is the same driver";

    int driver = VGA, mode = 7;
    initgraph(nullptr, &mode, "");
    EXPECT_EQ(graphresult(), grError);
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grInvalidMode);
    EXPECT_FALSE(machine->video().graphics());

    // The EGA mode on a VGA, asked for by name.
    driver = EGA;
    mode = EGAHI;
    initgraph(&driver, &mode, "");
    EXPECT_EQ(graphresult(), grOk);
    EXPECT_EQ(getmaxy(), 349);
    EXPECT_EQ(machine->video().height(), 350);
    closegraph();
    EXPECT_EQ(biosVideoMode(), 3);
}

TEST(DetectionErrors, EveryResultHasAText)
{
    for (int code : std::initializer_list<int>{grOk, grNoInitGraph, grNotDetected, grFileNotFound, grInvalidDriver, grInvalidMode, grError, -99}) {
        const char* text = grapherrormsg(code);
        ASSERT_NE(text, nullptr);
        EXPECT_GT(std::string(text).size(), 0u);
    }
}

// ---------------------------------------------------------------------------
// Pixel geometry, on each adapter

class Geometry : public ::testing::TestWithParam<VideoAdapterKind> {
protected:
    void SetUp() override
    {
        machine = machineWith(GetParam());
        int driver, mode;
        ASSERT_EQ(startDetected(driver, mode), grOk);
        W = getmaxx() + 1;
        H = getmaxy() + 1;
    }
    void TearDown() override { closegraph(); }

    uint8_t at(int x, int y) { return machine->video().pixel(x, y); }
    bool lit(int x, int y) { return at(x, y) != 0; }
    // The colour a drawing colour shows as: Hercules lights any colour but black.
    uint8_t shown(int colour) { return GetParam() == VideoAdapterKind::Hercules ? (colour ? 1 : 0) : uint8_t(colour); }
    int litInRect(int left, int top, int right, int bottom)
    {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += lit(x, y);
        return n;
    }
    int litOnScreen() { return litInRect(0, 0, W - 1, H - 1); }
    // Video memory past the last row must stay untouched.
    void expectNothingPastTheScreen()
    {
        if (GetParam() == VideoAdapterKind::Hercules) {
            const uint8_t* page = machine->physical(sim::VideoAdapter::HERCULES_PAGE0);
            for (int bank = 0; bank < 4; ++bank)
                for (int offset = HERC_BYTES_PER_ROW * (HERC_HEIGHT / 4); offset < HERC_BANK_BYTES; ++offset)
                    ASSERT_EQ(page[bank * HERC_BANK_BYTES + offset], 0) << "bank " << bank << " offset " << offset;
            return;
        }
        for (int plane = 0; plane < 4; ++plane)
            for (uint32_t offset = uint32_t(H) * VGA_BYTES_PER_ROW; offset < 0x10000; ++offset)
                ASSERT_EQ(machine->video().planeByte(plane, uint16_t(offset)), 0) << "plane " << plane << " offset " << offset;
    }

    // The characters of `text`, drawn at (x, y), show the glyphs glyphOf(c)
    // gives (8 rows, bit 7 leftmost) and nothing else in their cells.
    template <typename GlyphOf>
    void expectText(int x, int y, const char* text, GlyphOf glyphOf)
    {
        for (int i = 0; text[i]; ++i) {
            const uint8_t* rows = glyphOf(uint8_t(text[i]));
            for (int row = 0; row < 8; ++row)
                for (int column = 0; column < 8; ++column) {
                    bool set = rows[row] & (0x80 >> column);
                    ASSERT_EQ(lit(x + 8 * i + column, y + row), set)
                        << "character " << int(uint8_t(text[i])) << " row " << row << " column " << column;
                }
        }
    }

    std::unique_ptr<sim::Machine> machine;
    int W = 0, H = 0;
};

TEST_P(Geometry, LinesIncludeBothEndPointsAndOnePixelPerStep)
{
    struct Case {
        int x1, y1, x2, y2;
    } cases[] = {{10, 10, 20, 15}, {20, 15, 10, 10}, {5, 30, 5, 40}, {100, 7, 90, 37},
                 {30, 50, 30, 50}, {200, 60, 150, 60}, {300, 100, 340, 140}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
        cleardevice();
        setcolor(WHITE);
        line(c.x1, c.y1, c.x2, c.y2);
        EXPECT_TRUE(lit(c.x1, c.y1));
        EXPECT_TRUE(lit(c.x2, c.y2));
        int dx = std::abs(c.x2 - c.x1), dy = std::abs(c.y2 - c.y1);
        EXPECT_EQ(litOnScreen(), std::max(dx, dy) + 1);
        int left = std::min(c.x1, c.x2), right = std::max(c.x1, c.x2);
        int top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
        EXPECT_EQ(litInRect(left, top, right, bottom), std::max(dx, dy) + 1) << "nothing outside the end points' box";
        // One pixel in each column of a flat line, in each row of a steep one.
        if (dx >= dy) {
            for (int x = left; x <= right; ++x)
                EXPECT_EQ(litInRect(x, top, x, bottom), 1) << "column " << x;
        } else {
            for (int y = top; y <= bottom; ++y)
                EXPECT_EQ(litInRect(left, y, right, y), 1) << "row " << y;
        }
    }
}

TEST_P(Geometry, ThickLinesAreThreePixelsAcross)
{
    setcolor(WHITE);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(100, 50, 200, 50);
    EXPECT_EQ(litInRect(100, 49, 200, 51), 3 * 101);
    EXPECT_EQ(litOnScreen(), 3 * 101) << "nothing beyond the end points or the width";

    cleardevice();
    line(300, 60, 300, 90);
    EXPECT_EQ(litInRect(299, 60, 301, 90), 3 * 31);
    EXPECT_EQ(litOnScreen(), 3 * 31);

    // Upright ones across a byte boundary and cut at the screen's edges;
    // drawn again in black they leave nothing.
    const int maxX = getmaxx();
    const struct {
        int x, left, right;
    } uprights[] = {{7, 6, 8}, {8, 7, 9}, {9, 8, 10}, {0, 0, 1}, {maxX, maxX - 1, maxX}};
    for (const auto& u : uprights) {
        SCOPED_TRACE(u.x);
        cleardevice();
        setcolor(WHITE);
        line(u.x, 20, u.x, 40);
        EXPECT_EQ(litInRect(u.left, 20, u.right, 40), 21 * (u.right - u.left + 1));
        EXPECT_EQ(litOnScreen(), 21 * (u.right - u.left + 1));
        setcolor(BLACK);
        line(u.x, 20, u.x, 40);
        EXPECT_EQ(litOnScreen(), 0);
    }
    setcolor(WHITE);

    // A sloping flat line: three pixels stacked in every column.
    cleardevice();
    line(10, 100, 60, 120);
    for (int x = 10; x <= 60; ++x) {
        std::vector<int> rows;
        for (int y = 90; y <= 130; ++y)
            if (lit(x, y))
                rows.push_back(y);
        ASSERT_EQ(rows.size(), 3u) << "column " << x;
        EXPECT_EQ(rows[2] - rows[0], 2) << "column " << x;
    }
    // A steep one: three side by side in every row.
    cleardevice();
    line(400, 100, 420, 160);
    for (int y = 100; y <= 160; ++y)
        EXPECT_EQ(litInRect(390, y, 430, y), 3) << "row " << y;

    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    cleardevice();
    line(100, 50, 200, 50);
    EXPECT_EQ(litOnScreen(), 101);
}

TEST_P(Geometry, CirclesAreRoundOnTheScreen)
{
    const int cx = W / 2, cy = H / 2;
    for (int r : {2, 10, 60, 150}) {
        SCOPED_TRACE(::testing::Message() << "radius " << r);
        cleardevice();
        setcolor(WHITE);
        circle(cx, cy, r);
        // On a 4:3 monitor a pixel is (4 / W) wide and (3 / H) high.
        int ry = int(std::lround(r * 4.0 * H / (3.0 * W)));
        int left = W, right = -1, top = H, bottom = -1;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                if (!lit(x, y))
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                EXPECT_EQ(lit(2 * cx - x, y), true) << "mirror of " << x << "," << y;
                EXPECT_EQ(lit(x, 2 * cy - y), true) << "mirror of " << x << "," << y;
                double nx = double(x - cx) / r, ny = double(y - cy) / ry;
                EXPECT_NEAR(std::sqrt(nx * nx + ny * ny), 1.0, 1.0 / ry + 0.01) << x << "," << y;
            }
        }
        EXPECT_EQ(left, cx - r);
        EXPECT_EQ(right, cx + r);
        EXPECT_EQ(top, cy - ry);
        EXPECT_EQ(bottom, cy + ry);
        if (r >= 60) {
            double widthOnGlass = (2.0 * r + 1) * 4.0 / W, heightOnGlass = (2.0 * ry + 1) * 3.0 / H;
            EXPECT_NEAR(widthOnGlass / heightOnGlass, 1.0, 0.02);
        }
    }
    // A thick circle is three pixels across its line.
    cleardevice();
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    circle(cx, cy, 60);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    EXPECT_EQ(litInRect(cx + 50, cy, cx + 70, cy), 3);
    EXPECT_TRUE(lit(cx + 61, cy));
    EXPECT_TRUE(lit(cx + 59, cy));
}

TEST_P(Geometry, BarsFillTheirEdgesInTheFillColour)
{
    struct Case {
        int left, top, right, bottom;
    } cases[] = {{3, 10, 3, 10}, {7, 20, 8, 25}, {0, 30, 15, 31}, {9, 40, 100, 60}, {100, 80, 9, 70}, {16, 90, 23, 95}};
    setcolor(RED);
    setfillstyle(SOLID_FILL, GREEN);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << "," << c.top << " - " << c.right << "," << c.bottom);
        cleardevice();
        bar(c.left, c.top, c.right, c.bottom);
        int left = std::min(c.left, c.right), right = std::max(c.left, c.right);
        int top = std::min(c.top, c.bottom), bottom = std::max(c.top, c.bottom);
        int area = (right - left + 1) * (bottom - top + 1);
        EXPECT_EQ(litOnScreen(), area) << "nothing outside, no outline";
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                ASSERT_EQ(at(x, y), shown(GREEN)) << x << "," << y;
    }
    // A bar over a drawing replaces it; EMPTY_FILL clears to black.
    cleardevice();
    setfillstyle(SOLID_FILL, YELLOW);
    bar(50, 50, 90, 60);
    setfillstyle(EMPTY_FILL, YELLOW);
    bar(60, 52, 70, 58);
    EXPECT_EQ(litOnScreen(), 41 * 11 - 11 * 7);
}

TEST_P(Geometry, EverythingIsClippedAtTheScreenEdges)
{
    setcolor(WHITE);
    line(W - 40, 100, W + 20, 100);
    EXPECT_EQ(litInRect(W - 40, 100, W - 1, 100), 40);
    EXPECT_FALSE(lit(0, 101)) << "no wrap into the next row";
    line(-20, 200, 20, 200);
    EXPECT_EQ(litInRect(0, 200, 20, 200), 21);
    EXPECT_FALSE(lit(W - 1, 199)) << "no wrap into the row above";
    line(50, 5, 50, -10);
    EXPECT_EQ(litInRect(50, 0, 50, 5), 6);
    EXPECT_FALSE(lit(50, H - 1));

    // The tools' time-out bar: a thick line along the bottom row, one past the right edge.
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(0, H - 1, W, H - 1);
    EXPECT_EQ(litInRect(0, H - 2, W - 1, H - 1), 2 * W);
    EXPECT_EQ(litInRect(60, 0, W - 1, 0), 0) << "no wrap to the top";
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);

    cleardevice();
    circle(5, 5, 20);
    circle(W - 5, H - 5, 20);
    EXPECT_GT(litOnScreen(), 0);
    EXPECT_EQ(litInRect(40, 40, W - 41, H - 41), 0) << "no circle point wrapped around";
    bar(-10, -10, W + 10, 5);
    EXPECT_EQ(litInRect(0, 0, W - 1, 5), 6 * W);
    putpixel(W, 0, WHITE);
    putpixel(-1, 10, WHITE);
    EXPECT_EQ(getpixel(W, 0), 0);

    // Wild coordinates: cut to the screen, without a long walk outside it.
    cleardevice();
    line(-50000, -50000, 50000, 50000);
    EXPECT_TRUE(lit(10, 10));
    EXPECT_TRUE(lit(H - 2, H - 2));
    line(-1000000, H + 5, 1000000, H + 5);
    outtextxy(W - 4, H - 4, "MM");
    expectNothingPastTheScreen();

    // Text cut at the top and the left edge: the glyph's lower rows and
    // right columns only.
    cleardevice();
    outtextxy(100, -4, "H");
    outtextxy(-4, 100, "H");
    EXPECT_GT(litInRect(100, 0, 107, 3), 0);
    EXPECT_GT(litInRect(0, 100, 3, 107), 0);
    EXPECT_EQ(litOnScreen(), litInRect(100, 0, 107, 3) + litInRect(0, 100, 3, 107));
    expectNothingPastTheScreen();
}

TEST_P(Geometry, TextIsTheBiosFontInTheDrawingColour)
{
    EXPECT_EQ(textwidth("Clear"), 40);
    EXPECT_EQ(textwidth(""), 0);
    EXPECT_EQ(textheight("Clear"), 8);

    setcolor(YELLOW);
    const char* text = "Ex!";
    outtextxy(21, 33, text);
    const sim::Font8x8& font = sim::font8x8();
    for (int i = 0; text[i]; ++i)
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 8; ++column) {
                bool set = font[uint8_t(text[i]) * 8 + row] & (0x80 >> column);
                ASSERT_EQ(at(21 + 8 * i + column, 33 + row), set ? shown(YELLOW) : 0)
                    << "'" << text[i] << "' row " << row << " column " << column;
            }
    int glyphPixels = litOnScreen();
    EXPECT_GT(glyphPixels, 20);

    // Only the glyph's pixels are drawn: what is behind the rest stays.
    setfillstyle(SOLID_FILL, BLUE);
    bar(100, 100, 140, 110);
    setcolor(WHITE);
    outtextxy(101, 101, "I");
    EXPECT_EQ(at(101, 101), shown(BLUE));

    // Cut at the right edge, not wrapped.
    cleardevice();
    outtextxy(W - 4, 0, "MMM");
    EXPECT_GT(litInRect(W - 4, 0, W - 1, 7), 0);
    EXPECT_EQ(litInRect(0, 0, 20, 9), 0);
}

// Characters 128..255 come from the table the INT 1Fh vector names: the
// video BIOS's upper half on EGA and VGA; none (0:0) on Hercules, where they
// stay blank; a program's own table there (a code page's characters) takes
// the place of the BIOS's.
TEST_P(Geometry, CharactersAbove127ComeFromTheTableAtInt1Fh)
{
    const char* text = "\xC9\xCD\xBB\x82\x8E\xB1\xDB"; // box corners and line, e acute, A diaeresis, shade, block
    const sim::Font8x8& font = sim::font8x8();
    const uint8_t blank[8] = {};
    bool biosTable = GetParam() != VideoAdapterKind::Hercules;
    setcolor(WHITE);
    outtextxy(16, 24, text);
    expectText(16, 24, text, [&](uint8_t c) { return biosTable ? &font[c * 8] : blank; });
    if (biosTable) {
        EXPECT_GT(litOnScreen(), 100);
        // A box's corner and line meet: the double line runs to the cell's edges.
        EXPECT_TRUE(lit(16 + 7, 24 + 2) && lit(16 + 8, 24 + 2) && lit(16 + 15, 24 + 2) && lit(16 + 16, 24 + 2));
    }

    // A table of its own: each glyph's rows are its code and the row number.
    constexpr uint16_t TABLE_SEGMENT = 0x6000;
    uint8_t* table = machine->physical(uint32_t(TABLE_SEGMENT) << 4);
    for (int c = 0; c < 128; ++c)
        for (int row = 0; row < 8; ++row)
            table[c * 8 + row] = uint8_t(c + 128 + row);
    FarPtr installed = farPtr(TABLE_SEGMENT, 0);
    farCopyOut(vectorTableEntry(0x1F), &installed, sizeof installed);
    closegraph();
    int driver, mode;
    ASSERT_EQ(startDetected(driver, mode), grOk);
    setcolor(WHITE);
    outtextxy(16, 24, text);
    expectText(16, 24, text, [&](uint8_t c) { return &table[(c - 128) * 8]; });
    // The lower half stays the BIOS's.
    cleardevice();
    outtextxy(16, 24, "Ex");
    expectText(16, 24, "Ex", [&](uint8_t c) { return &font[c * 8]; });
}

TEST_P(Geometry, ColoursAndReadBack)
{
    const int colours[] = {BLUE, GREEN, RED, YELLOW, WHITE, BLACK};
    for (int i = 0; i < 6; ++i) {
        setcolor(colours[i]);
        line(10, 10 + i, 30, 10 + i);
        EXPECT_EQ(at(20, 10 + i), shown(colours[i]));
        EXPECT_EQ(getpixel(20, 10 + i), shown(colours[i]));
    }
    // A pixel written beside others in the same byte leaves them as they were.
    setcolor(RED);
    putpixel(40, 40, RED);
    putpixel(41, 40, GREEN);
    putpixel(47, 40, BLUE);
    EXPECT_EQ(getpixel(40, 40), shown(RED));
    EXPECT_EQ(getpixel(41, 40), shown(GREEN));
    EXPECT_EQ(getpixel(47, 40), shown(BLUE));
    EXPECT_EQ(getpixel(42, 40), 0);
    cleardevice();
    EXPECT_EQ(litOnScreen(), 0);
}

TEST_P(Geometry, APictureForPeopleToLookAt)
{
    setcolor(GREEN);
    rectangle(0, 0, W - 1, H - 1);
    setcolor(YELLOW);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(40, 40, W - 40, H - 40);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(RED);
    circle(W / 2, H / 2, 100);
    setfillstyle(SOLID_FILL, BLUE);
    bar(W / 4, H / 4, W / 4 + 60, H / 4 + 20);
    setcolor(WHITE);
    outtextxy(20, 20, "The quick brown fox jumps over the lazy dog 0123456789 !?");
    outtextxy(20, 32, "\xC9\xCD\xCB\xCD\xBB \xDA\xC4\xC2\xC4\xBF caf\x82 \x8E\x99\x9A \xE0\xE1\xE3 \xB0\xB1\xB2\xDB");
    outtextxy(20, 40, "\xC8\xCD\xCA\xCD\xBC \xC0\xC4\xC1\xC4\xD9");
    EXPECT_TRUE(sim::saveScreen(machine->video(), std::string("gfx_") + nameOf(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Adapters, Geometry,
                         ::testing::Values(VideoAdapterKind::Vga, VideoAdapterKind::Ega, VideoAdapterKind::Hercules),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// ---------------------------------------------------------------------------
// The picture file: the screen in the 4:3 shape of the monitor that shows
// it, so that what is round on the monitor is round in the picture.

struct PictureCase {
    VideoAdapterKind adapter;
    unsigned width, height;
};

class Picture : public ::testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override
    {
        machine = machineWith(GetParam().adapter);
        int driver, mode;
        ASSERT_EQ(startDetected(driver, mode), grOk);
        W = getmaxx() + 1;
        H = getmaxy() + 1;
    }
    void TearDown() override { closegraph(); }

    // Saves the screen and reads the picture back as 0xRRGGBB values.
    std::vector<uint32_t> picture(const std::string& name)
    {
        EXPECT_TRUE(sim::saveScreen(machine->video(), name));
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        EXPECT_TRUE(png_image_begin_read_from_file(&image, sim::screenPath(name).c_str()));
        image.format = PNG_FORMAT_RGB;
        EXPECT_EQ(image.width, GetParam().width);
        EXPECT_EQ(image.height, GetParam().height);
        std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
        EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        std::vector<uint32_t> pixels(rgb.size() / 3);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint32_t(rgb[3 * i] << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
        return pixels;
    }
    uint32_t screenRgb(int x, int y) { return sim::screenRgb(machine->video(), machine->video().pixel(x, y)); }

    std::unique_ptr<sim::Machine> machine;
    int W = 0, H = 0;
};

TEST_P(Picture, EveryRowOfTheScreenShowsInOrderAndEveryColumnOnce)
{
    // The odd rows hold the 16 colours side by side, the even rows are black.
    for (int c = 0; c < 16; ++c) {
        setcolor(c);
        for (int y = 1; y < H; y += 2)
            line(c * W / 16, y, (c + 1) * W / 16 - 1, y);
    }
    std::vector<uint32_t> pixels = picture(std::string("gfx_picture_rows_") + nameOf(GetParam().adapter));
    ASSERT_EQ(pixels.size(), size_t(GetParam().width) * GetParam().height);
    // Each row of the picture is a row of the screen, pixel for pixel.
    std::vector<int> parity;
    for (unsigned row = 0; row < GetParam().height; ++row) {
        const uint32_t* p = &pixels[size_t(row) * GetParam().width];
        bool even = true, odd = true;
        for (int x = 0; x < W; ++x) {
            even = even && p[x] == screenRgb(x, 0);
            odd = odd && p[x] == screenRgb(x, 1);
        }
        ASSERT_TRUE(even || odd) << "picture row " << row << " is no row of the screen";
        parity.push_back(odd ? 1 : 0);
    }
    // The rows follow one another, each shown once or twice.
    int runs = 0;
    for (size_t i = 0; i < parity.size();) {
        size_t length = 1;
        while (i + length < parity.size() && parity[i + length] == parity[i])
            ++length;
        EXPECT_EQ(parity[i], runs % 2) << "picture row " << i;
        EXPECT_LE(length, 2u) << "picture row " << i;
        ++runs;
        i += length;
    }
    EXPECT_EQ(runs, H);
    EXPECT_EQ(sim::screenRgb(machine->video(), RED),
              GetParam().adapter == VideoAdapterKind::Hercules ? 0xFFFFFFu : 0xAA0000u);
}

TEST_P(Picture, ACircleIsRoundInThePicture)
{
    setcolor(WHITE);
    circle(W / 2, H / 2, 100);
    const unsigned width = GetParam().width;
    std::vector<uint32_t> pixels = picture(std::string("gfx_picture_circle_") + nameOf(GetParam().adapter));
    ASSERT_EQ(pixels.size(), size_t(width) * GetParam().height);
    unsigned left = width, right = 0, top = GetParam().height, bottom = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (!pixels[i])
            continue;
        unsigned x = unsigned(i % width), y = unsigned(i / width);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    EXPECT_EQ(right - left + 1, 201u);
    EXPECT_NEAR(double(bottom - top + 1), 201.0, 2.0) << "as high as it is wide";
}

INSTANTIATE_TEST_SUITE_P(Adapters, Picture,
                         ::testing::Values(PictureCase{VideoAdapterKind::Vga, 640, 480},
                                           PictureCase{VideoAdapterKind::Ega, 640, 480},
                                           PictureCase{VideoAdapterKind::Hercules, 720, 540}),
                         [](const auto& info) { return std::string(nameOf(info.param.adapter)); });

TEST(ScreenPng, ATextScreenHasNone)
{
    auto machine = machineWith(VideoAdapterKind::Ega);
    EXPECT_FALSE(sim::writeScreenPng(machine->video(), sim::screenPath("gfx_text_mode")));
}

TEST(LineStyle, UnsupportedStylesAreRefusedAndKeepTheLastOne)
{
    auto machine = machineWith(VideoAdapterKind::Vga);
    int driver, mode;
    ASSERT_EQ(startDetected(driver, mode), grOk);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setlinestyle(SOLID_LINE, 0, 2);
    EXPECT_EQ(graphresult(), grError);
    setlinestyle(1, 0, NORM_WIDTH);
    EXPECT_EQ(graphresult(), grError);
    setcolor(WHITE);
    line(10, 10, 20, 10);
    EXPECT_TRUE(machine->video().pixel(15, 11)) << "still thick";
    closegraph();
}

} // namespace
