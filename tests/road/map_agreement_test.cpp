// The controller emulator's five-point map (emu/, written apart in floating
// point) against GRUVEN's four-sector mapping (tools/gruven/, the integer
// arithmetic of the tools): the same calibrations and points give the same
// positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emu/firmware.h"
#include "tools/gruven/linearization.h"

namespace {

enum { TOP_LEFT = 0, TOP_RIGHT = 4, CENTRE = 12, BOTTOM_LEFT = 20, BOTTOM_RIGHT = 24 };

struct Calibration {
    const char* what;
    int corners[5][2]; // top-left, top-right, centre, bottom-left, bottom-right as measured
};

} // namespace

TEST(MapAgreement, TheEmulatorMapsAsGruvenComputes)
{
    const Calibration calibrations[] = {
        {"ideal", {{102, 1945}, {1944, 1945}, {1023, 1024}, {102, 103}, {1944, 103}}},
        {"turned half round, 95 %, offset 102",
         {{1848, 104}, {98, 104}, {973, 973}, {1848, 1848}, {98, 1848}}},
        {"a quarter turn", {{1945, 1944}, {1945, 102}, {1024, 1023}, {103, 1944}, {103, 102}}},
        {"mirrored", {{1944, 1945}, {102, 1945}, {1023, 1024}, {1944, 103}, {102, 103}}},
        {"skewed and uneven", {{150, 1900}, {1990, 1980}, {1100, 990}, {60, 40}, {1850, 200}}},
    };
    // Points in the grid's 20 free places (not corners, not the centre):
    // inside, on the diagonals, on the edges and far outside the corners.
    const int points[20][2] = {{0, 0},       {2047, 2047}, {0, 2047},   {2047, 0},   {1023, 1500},
                               {500, 1024},  {1500, 600},  {1700, 1700}, {300, 300},  {1800, 250},
                               {1024, 0},    {1024, 2047}, {0, 1024},   {2047, 1024}, {777, 1333},
                               {1333, 777},  {1200, 1900}, {60, 1000},  {1990, 1010}, {512, 1536}};
    for (const Calibration& c : calibrations) {
        // GRUVEN's measured grid: the calibration's five points in their
        // places, the points elsewhere.
        int32_t x[25], y[25], corrX[25], corrY[25];
        const int places[5] = {TOP_LEFT, TOP_RIGHT, CENTRE, BOTTOM_LEFT, BOTTOM_RIGHT};
        for (int k = 0, next = 0; k < 25; ++k) {
            const int* place = std::find(places, places + 5, k);
            const int* p = place != places + 5 ? c.corners[place - places] : points[next++];
            x[k] = p[0];
            y[k] = p[1];
        }
        // The 'g' frame GRUVEN sends for them: bottom-left, bottom-right,
        // top-right, top-left from the centre, then the centre.
        emu::CalibrationPoints g;
        const int order[4] = {BOTTOM_LEFT, BOTTOM_RIGHT, TOP_RIGHT, TOP_LEFT};
        for (int i = 0; i < 4; ++i) {
            g.x[i] = int16_t(x[order[i]] - x[CENTRE]);
            g.y[i] = int16_t(y[order[i]] - y[CENTRE]);
        }
        g.x[4] = int16_t(x[CENTRE]);
        g.y[4] = int16_t(y[CENTRE]);
        const std::vector<int32_t> sensorX(x, x + 25), sensorY(y, y + 25);
        ASSERT_TRUE(mapFourSectors(x, y, corrX, corrY)) << c.what;

        for (int k = 0; k < 25; ++k) {
            emu::MappedPoint m;
            ASSERT_TRUE(emu::mapFivePoints(g, emu::Generation::New, sensorX[k], sensorY[k], m)) << c.what;
            const std::string at = std::string(c.what) + " at " + std::to_string(sensorX[k]) + "," +
                                   std::to_string(sensorY[k]);
            EXPECT_EQ(x[k], m.x) << at;
            EXPECT_EQ(y[k], m.y) << at;
        }
    }
}
