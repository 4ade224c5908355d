// GRUVEN's arithmetic: the grid, the old generation's window and correction,
// and the four-sector mapping against panels worked out by hand and against
// the same formula in 64-bit integers.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "tools/gruven/linearization.h"

namespace {

struct Grid {
    int32_t x[GRID_POINTS], y[GRID_POINTS];
    int32_t corrX[GRID_POINTS], corrY[GRID_POINTS];
};

// Every point measured where it should be, moved by (dx, dy), X mirrored
// about 1023 when asked.
Grid idealPanel(int dx = 0, int dy = 0, bool mirrored = false)
{
    Grid g{};
    for (uint16_t k = 0; k < GRID_POINTS; ++k) {
        int x = gridIdealX(k);
        g.x[k] = (mirrored ? 2046 - x : x) + dx;
        g.y[k] = gridIdealY(k) + dy;
    }
    return g;
}

} // namespace

TEST(Grid, IdealPositionsWithYUpwards)
{
    EXPECT_EQ(gridIdealX(0), 102);
    EXPECT_EQ(gridIdealY(0), 1945);
    EXPECT_EQ(gridIdealX(12), 1023);
    EXPECT_EQ(gridIdealY(12), 1024);
    EXPECT_EQ(gridIdealX(24), 1944);
    EXPECT_EQ(gridIdealY(24), 103);
}

TEST(OldGeneration, WindowOfTwoHundredFiftyAndHalfTheErrorTowardZero)
{
    // Point 12 ideally at (1023, 1024).
    EXPECT_TRUE(withinOldWindow(1023 + 250, 1024 - 250, 12));
    EXPECT_TRUE(withinOldWindow(1023 - 250, 1024 + 250, 12));
    EXPECT_FALSE(withinOldWindow(1023 + 251, 1024, 12));
    EXPECT_FALSE(withinOldWindow(1023, 1024 - 251, 12));
    EXPECT_FALSE(withinOldWindow(0, 0, 12));
    EXPECT_EQ(oldCorrection(1023 - 5, 1023), -2);
    EXPECT_EQ(oldCorrection(1023 + 5, 1023), 2);
    EXPECT_EQ(oldCorrection(1023 - 250, 1023), -125);
    EXPECT_EQ(oldCorrection(1023, 1023), 0);
}

TEST(FourSectors, AnIdealPanelNeedsOnlyTheRightColumnsOne)
{
    // The mapping puts the corners at 102 and 1946, the right column one
    // beyond its target; moving or mirroring the panel changes nothing.
    for (Grid g : {idealPanel(), idealPanel(15, -30), idealPanel(0, 0, true)}) {
        ASSERT_TRUE(mapFourSectors(g.x, g.y, g.corrX, g.corrY));
        EXPECT_EQ(g.x[12], 1024);
        EXPECT_EQ(g.y[12], 1024);
        EXPECT_EQ(g.x[0], 102);
        EXPECT_EQ(g.y[0], 1946);
        EXPECT_EQ(g.x[24], 1946);
        EXPECT_EQ(g.y[24], 102);
        for (uint16_t k = 0; k < GRID_POINTS; ++k) {
            EXPECT_EQ(g.corrX[k], k % 5 == 4 ? 1 : 0) << k;
            EXPECT_EQ(g.corrY[k], 0) << k;
        }
    }
}

TEST(FourSectors, APointOffTheLineKeepsHalfItsError)
{
    // Point 7 (row 1, column 2, ideally (1023, 1536)) reads 20 to the right:
    // in the top sector, nx = -36840, ny = -943104, D = -1696482, so
    // X' = 1024 + 20 = 1044 and Y' = 1024 + 512 = 1536: corrections 10 and 0.
    // Point 16 (row 3, column 1, ideally (511, 512)) reads 40 low: in the
    // bottom sector nx = 943104, ny = 1016784, so X' = 1024 - 512 and
    // Y' = 1024 - 552: corrections 0 and -20.
    Grid g = idealPanel();
    g.x[7] += 20;
    g.y[16] -= 40;
    ASSERT_TRUE(mapFourSectors(g.x, g.y, g.corrX, g.corrY));
    EXPECT_EQ(g.x[7], 1044);
    EXPECT_EQ(g.y[7], 1536);
    EXPECT_EQ(g.corrX[7], 10);
    EXPECT_EQ(g.corrY[7], 0);
    EXPECT_EQ(g.x[16], 512);
    EXPECT_EQ(g.y[16], 472);
    EXPECT_EQ(g.corrX[16], 0);
    EXPECT_EQ(g.corrY[16], -20);
    EXPECT_EQ(g.corrX[14], 1) << "the rest as on an ideal panel";
    EXPECT_EQ(g.corrY[14], 0);
}

TEST(FourSectors, CollinearCornersAreRefusedAndChangeNothing)
{
    struct Case {
        const char* what;
        void (*spoil)(Grid&);
    } cases[] = {
        {"top-right read where bottom-right is", [](Grid& g) { g.x[4] = g.x[24], g.y[4] = g.y[24]; }},
        {"bottom-left on the line through top-right",
         [](Grid& g) { g.x[20] = 2 * g.x[12] - g.x[4], g.y[20] = 2 * g.y[12] - g.y[4];
                       g.x[24] = g.x[12] + 10, g.y[24] = g.y[12] + 10; }},
        {"every touch at one place", [](Grid& g) { for (auto& v : g.x) v = 700; for (auto& v : g.y) v = 800; }},
        {"top-left at the centre", [](Grid& g) { g.x[0] = g.x[12], g.y[0] = g.y[12]; }},
    };
    for (const Case& c : cases) {
        Grid g = idealPanel();
        c.spoil(g);
        for (uint16_t k = 0; k < GRID_POINTS; ++k)
            g.corrX[k] = g.corrY[k] = 77;
        const Grid before = g;
        EXPECT_FALSE(mapFourSectors(g.x, g.y, g.corrX, g.corrY)) << c.what;
        for (uint16_t k = 0; k < GRID_POINTS; ++k) {
            EXPECT_EQ(g.x[k], before.x[k]) << c.what << " " << k;
            EXPECT_EQ(g.y[k], before.y[k]) << c.what << " " << k;
            EXPECT_EQ(g.corrX[k], 77) << c.what << " " << k;
        }
    }
}

// The formula in 64-bit integers: nx x 922 / D leaves 32 bits when a point
// lies far outside small corner vectors; the mapping must still truncate
// toward zero exactly.
TEST(FourSectors, MatchesTheFormulaInSixtyFourBits)
{
    std::mt19937 random(11);
    std::uniform_int_distribution<int> raw(0, 2047);
    int beyond32 = 0;
    for (int run = 0; run < 3000; ++run) {
        Grid g;
        for (uint16_t k = 0; k < GRID_POINTS; ++k)
            g.x[k] = raw(random), g.y[k] = raw(random);
        const Grid measured = g;
        if (!mapFourSectors(g.x, g.y, g.corrX, g.corrY))
            continue;
        const int64_t cx = measured.x[12], cy = measured.y[12];
        const int corner[4] = {4, 24, 20, 0};
        const int dir[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
        for (uint16_t k = 0; k < GRID_POINTS; ++k) {
            const int64_t px = measured.x[k] - cx, py = measured.y[k] - cy;
            int s = 0;
            int64_t d = 0, t1 = 0, t2 = 0;
            for (; s < 4; ++s) {
                const int64_t ax = measured.x[corner[s]] - cx, ay = measured.y[corner[s]] - cy;
                const int64_t bx = measured.x[corner[(s + 1) % 4]] - cx, by = measured.y[corner[(s + 1) % 4]] - cy;
                d = ax * by - ay * bx;
                t1 = px * by - py * bx;
                t2 = ax * py - ay * px;
                if ((d > 0 ? t1 >= 0 && t2 >= 0 : t1 <= 0 && t2 <= 0) || s == 3)
                    break;
            }
            const int64_t nx = dir[s][0] * t1 + dir[(s + 1) % 4][0] * t2;
            const int64_t ny = dir[s][1] * t1 + dir[(s + 1) % 4][1] * t2;
            if (nx * 922 != int32_t(nx * 922) || ny * 922 != int32_t(ny * 922))
                ++beyond32;
            const int64_t qx = nx * 922 / d, qy = ny * 922 / d;
            if (qx > 1000000000 || qx < -1000000000 || qy > 1000000000 || qy < -1000000000)
                continue; // held at the limit
            ASSERT_EQ(g.x[k], qx + 1024) << run << " " << k;
            ASSERT_EQ(g.y[k], qy + 1024) << run << " " << k;
            ASSERT_EQ(g.corrX[k], (qx + 1024 - gridIdealX(k)) / 2) << run << " " << k;
        }
    }
    EXPECT_GT(beyond32, 0) << "no case left 32 bits";
}
