// Report encoding and the panel model.
#include <gtest/gtest.h>

#include "emu/panel.h"
#include "emu/report.h"

using namespace emu;

TEST(Report, EncodesEdgeValuesAndTouchFlag)
{
    struct Case {
        bool touched;
        RawPoint raw;
        Report bytes;
    } cases[] = {
        {true, {0, 0}, {0x90, 0x00, 0x00, 0x00, 0x00}},
        {false, {2047, 2047}, {0x80, 0x7F, 0x78, 0x7F, 0x78}},
        {true, {256, 1024}, {0x90, 0x10, 0x00, 0x40, 0x00}},
        {true, {-5, 3000}, {0x90, 0x00, 0x00, 0x7F, 0x78}}, // clamped
    };
    for (const Case& c : cases)
        EXPECT_EQ(encodeReport(c.touched, c.raw), c.bytes) << c.raw.x << "," << c.raw.y;
}

TEST(Report, EveryCoordinateSurvivesTheWire)
{
    for (int v = 0; v <= RAW_MAX; ++v) {
        const Report r = encodeReport(true, {v, RAW_MAX - v});
        for (int i = 1; i < REPORT_SIZE; ++i)
            ASSERT_EQ(r[i] & 0x80, 0) << v; // only byte 0 starts a report
        const DecodedReport d = decodeReport(r);
        ASSERT_TRUE(d.touched);
        ASSERT_EQ(d.raw, (RawPoint{v, RAW_MAX - v}));
    }
}

TEST(Panel, IdealPanelMapsScreenCornersAndCentre)
{
    PanelModel p; // 640 x 200
    EXPECT_EQ(p.toRaw(0, 0), (RawPoint{0, 2047}));
    EXPECT_EQ(p.toRaw(320, 100), (RawPoint{1024, 1023}));
    EXPECT_EQ(p.toRaw(640, 200), (RawPoint{2047, 0}));    // 2048 clamps
    EXPECT_EQ(p.toRaw(-10, 500), (RawPoint{0, 0}));       // off the screen
    p.screenWidth = 1024;
    p.screenHeight = 768;
    EXPECT_EQ(p.toRaw(256, 192), (RawPoint{512, 1535}));
}

// The driver's axis transform for an orientation code.
static RawPoint driverTransform(int o, RawPoint r)
{
    switch (o) {
    case 1: return {2047 - r.y, r.x};
    case 2: return {2047 - r.x, 2047 - r.y};
    case 3: return {r.y, 2047 - r.x};
    default: return r;
    }
}

TEST(Panel, DriverWithSameOrientationRecoversIdealCoordinates)
{
    const double points[][2] = {{0, 0}, {100, 20}, {639, 199}, {320, 100}, {17.5, 180}};
    PanelModel ideal;
    for (int o = 0; o < 4; ++o) {
        PanelModel turned;
        turned.orientation = o;
        for (const auto& pt : points) {
            const RawPoint raw = turned.toRaw(pt[0], pt[1]);
            EXPECT_EQ(driverTransform(o, raw), ideal.toRaw(pt[0], pt[1]))
                << "orientation " << o << " at " << pt[0] << "," << pt[1];
        }
    }
    PanelModel one;
    one.orientation = 1; // raw x carries the ideal y
    EXPECT_EQ(one.toRaw(100, 0), (RawPoint{2047, 2047 - 320}));
}

TEST(Panel, OffsetScaleAndBow)
{
    PanelModel p;
    p.offsetX = 100;
    p.scaleX = 0.5;
    p.offsetY = -50;
    p.scaleY = 1.25;
    EXPECT_EQ(p.toRaw(320, 100), (RawPoint{612, 1229})); // -50 + 1.25 * 1023, rounded

    PanelModel b;
    b.bow = 40;
    // Corners stay; the middle of the left edge bends in by the full bow.
    EXPECT_EQ(b.toRaw(0, 0), (RawPoint{0, 2047}));
    EXPECT_EQ(b.toRaw(640, 200), (RawPoint{2047, 0}));
    EXPECT_EQ(b.toRaw(0, 100).x, 40);
    EXPECT_EQ(b.toRaw(320, 0).y, 2047); // clamped at the top
    EXPECT_EQ(b.toRaw(320, 200).y, 39); // ideal -1, bent up by 40
    // Smooth: neighbouring screen points stay neighbours.
    RawPoint prev = b.toRaw(0, 50);
    for (int x = 1; x <= 640; ++x) {
        const RawPoint r = b.toRaw(x, 50);
        ASSERT_GE(r.x, prev.x);
        ASSERT_LE(r.x - prev.x, 5);
        ASSERT_LE(std::abs(r.y - prev.y), 2);
        prev = r;
    }
}

TEST(Panel, PincushionPullsTheEdgesInAndKeepsCornersAndCentre)
{
    PanelModel p;
    p.pincushion = 40;
    struct Case {
        double x, y;
        RawPoint raw;
    } cases[] = {
        {0, 0, {0, 2047}},      {640, 200, {2047, 0}},   {640, 0, {2047, 2047}}, // corners stay
        {320, 100, {1024, 1023}},                                                // so does the centre
        {0, 100, {40, 1023}},   {640, 100, {2008, 1023}},                         // left and right edge
        {320, 0, {1024, 2007}}, {320, 200, {1024, 39}},                           // top and bottom (-1 + 40)
        {160, 100, {532, 1023}},                                                  // half way out: 20
        {160, 50, {527, 1520}}, // both by 40 x 0.5 x 0.75 toward the centre
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.toRaw(c.x, c.y), c.raw) << c.x << "," << c.y;
    // Added to the bow, before the scale.
    p.bow = 10;
    p.scaleX = 0.5;
    EXPECT_EQ(p.toRaw(0, 100).x, 25); // 0.5 x (10 + 40)
}
