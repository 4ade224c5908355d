// The two-point calibration computation: orientation from the order of the
// raw points, mapping values in thousandths, and the refusals.
#include <gtest/gtest.h>

#include "tools/nolda/calibration.h"

namespace {

struct Case {
    const char* what;
    int32_t x0, y0, x1, y1;
    MappingValues result;
};

TEST(Calibration, OrientationAndMappingFromTheTwoPoints)
{
    const Case cases[] = {
        {"ideal panel", 255, 255, 1792, 1792, {0, 0, 1000, 1000, 0}},
        {"y smaller at the second point", 255, 1792, 1792, 255, {0, 0, 1000, 1000, 1}},
        {"both smaller", 1792, 1792, 255, 255, {0, 0, 1000, 1000, 2}},
        {"x smaller", 1792, 255, 255, 1792, {0, 0, 1000, 1000, 3}},
        // Raw 0..2047 spans twice the screen: the ends land off screen.
        {"half scale", 639, 639, 1408, 1408, {-499, -499, 1499, 1499, 0}},
        {"offset", 355, 155, 1892, 1692, {-48, 48, 951, 1048, 0}},
    };
    for (const Case& c : cases) {
        MappingValues m{99, 99, 99, 99, 99};
        ASSERT_TRUE(computeCalibration(c.x0, c.y0, c.x1, c.y1, m)) << c.what;
        EXPECT_EQ(m.llX, c.result.llX) << c.what;
        EXPECT_EQ(m.llY, c.result.llY) << c.what;
        EXPECT_EQ(m.urX, c.result.urX) << c.what;
        EXPECT_EQ(m.urY, c.result.urY) << c.what;
        EXPECT_EQ(m.orientation, c.result.orientation) << c.what;
    }
}

TEST(Calibration, EqualRawCoordinatesOrValuesBeyondSixteenBitsAreRefused)
{
    const Case cases[] = {
        {"equal x", 700, 255, 700, 1792, {}},
        {"equal y", 255, 900, 1792, 900, {}},
        {"the same point", 1000, 1000, 1000, 1000, {}},
        {"one raw step apart", 1000, 255, 1001, 1792, {}},
    };
    for (const Case& c : cases) {
        MappingValues m{11, 12, 13, 14, 1};
        EXPECT_FALSE(computeCalibration(c.x0, c.y0, c.x1, c.y1, m)) << c.what;
        EXPECT_EQ(m.llX, 11) << c.what << ": left untouched";
        EXPECT_EQ(m.orientation, 1) << c.what;
    }
}

} // namespace
