// PERIX, GRUVEN and LINZERO run for real on the simulated PC against the
// controller emulator's firmware, a finger touching their targets: what each
// leaves of a panel's error, and why NOLDA comes after them.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/road/road.h"

namespace {

using road::RoadPc;

const char* const BOTH_FIRMWARES[] = {road::NEW_FIRMWARE, road::OLD_FIRMWARE};

// Fingers over the whole panel, edges included.
std::vector<road::Finger> wholePanel()
{
    std::vector<road::Finger> f;
    for (int j = 0; j <= 16; ++j)
        for (int i = 0; i <= 16; ++i)
            f.push_back({i * 2047.0 / 16, j * 2047.0 / 16});
    return f;
}

} // namespace

TEST(ControllerRoad, PerixPutsEveryReportOfALinearPanelUnderTheFinger)
{
    // Turned half round, 95 % and off by 102: after PERIX the map sends the
    // corners to 102 and 1946 where the targets sit at 102 and 1944 (new
    // firmware), to 255 and 1792 (old).
    for (const char* version : BOTH_FIRMWARES) {
        SCOPED_TRACE(version);
        RoadPc pc(road::demoPanel(), version);
        EXPECT_GT(pc.reportError(wholePanel()).largest, 1000) << "before: the panel reads turned";
        ASSERT_EQ(pc.perix(), 0);
        EXPECT_LE(pc.reportError(wholePanel()).largest, 3.0);
    }
}

TEST(ControllerRoad, GruvenTakesTheBowOffAndLinzeroPutsItBack)
{
    for (const char* version : BOTH_FIRMWARES) {
        SCOPED_TRACE(version);
        RoadPc pc(road::bowedPanel(), version);
        ASSERT_EQ(pc.perix(), 0);
        const std::vector<road::Finger> grid = road::gruvenGrid(), area = road::targetArea(9);
        const std::vector<emu::RawPoint> calibrated = pc.reports(area);
        EXPECT_GT(pc.reportError(grid).largest, 20) << "the calibration leaves the bow";

        ASSERT_EQ(pc.gruven(), 0);
        EXPECT_LE(pc.reportError(grid).largest, 2.0);
        EXPECT_LE(pc.reportError(area).largest, 5.0) << "between the grid points too";

        ASSERT_EQ(pc.linzero(), 0);
        EXPECT_FALSE(pc.controller().firmware().memory().hasCorrections);
        EXPECT_EQ(pc.reports(area), calibrated) << "as after PERIX: the same calibration, no corrections";
    }
}

TEST(ControllerRoad, ANoldaMappingMadeBeforePerixCorrectsTheErrorTwice)
{
    // NOLDA undoes the panel's error in KORIN. PERIX then undoes it in the
    // controller as well, and KORIN turns the corrected reports half round
    // again. NOLDA after PERIX finds a panel without error.
    RoadPc pc(road::demoPanel(), road::NEW_FIRMWARE);
    ASSERT_TRUE(pc.korin());
    const std::vector<road::Finger> area = road::targetArea(9);
    EXPECT_GT(pc.cursorError(area).largest, 100) << "before any calibration";
    ASSERT_EQ(pc.nolda(), 0);
    EXPECT_LE(pc.cursorError(area).largest, 2.0) << "NOLDA alone";
    ASSERT_EQ(pc.perix(), 0);
    EXPECT_GT(pc.cursorError(area).largest, 100) << "NOLDA, then PERIX";
    ASSERT_EQ(pc.nolda(), 0);
    EXPECT_LE(pc.cursorError(area).largest, 2.0) << "PERIX, then NOLDA";
    // And the mapping it stores is close to the default one.
    const std::string ini = pc.m.readFile("C:\\korin.ini");
    const size_t line = ini.find("\nCOM1 = ");
    ASSERT_NE(line, std::string::npos) << ini;
    int llX, llY, urX, urY, orientation;
    ASSERT_EQ(std::sscanf(ini.c_str() + line, "\nCOM1 = %d, %d, %d, %d, %d", &llX, &llY, &urX, &urY, &orientation), 5);
    EXPECT_EQ(orientation, 0);
    for (int low : {llX, llY})
        EXPECT_NEAR(low, 0, 5);
    for (int high : {urX, urY})
        EXPECT_NEAR(high, 1000, 5);
}
