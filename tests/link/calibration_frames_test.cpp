// The calibration-points and correction frames, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "link/calibration_frames.h"

namespace {

std::string text(const uint8_t* bytes, uint16_t count)
{
    return std::string(reinterpret_cast<const char*>(bytes), count);
}

bool zeroFrom(const uint8_t (&frame)[DATA_FRAME_BUFFER_SIZE], uint16_t from)
{
    for (uint16_t i = from; i < DATA_FRAME_BUFFER_SIZE; ++i)
        if (frame[i] != 0)
            return false;
    return true;
}

} // namespace

TEST(CalibrationFrame, CornersRelativeToTheCentreInTheFrameOrder)
{
    int32_t x[GRID_POINTS] = {}, y[GRID_POINTS] = {};
    // Five-point targets: top-left 0, top-right 2, centre 4, bottom-left 6,
    // bottom-right 8.
    x[4] = 1000, y[4] = 1020;
    x[6] = 90, y[6] = 100;
    x[8] = 1900, y[8] = 110;
    x[2] = 1910, y[2] = 1950;
    x[0] = 100, y[0] = 1940;
    uint8_t frame[DATA_FRAME_BUFFER_SIZE];
    frame[150] = 0x55; // the buffer is cleared first
    uint16_t n = buildCalibrationFrame(frame, x, y, CalibrationCorners{6, 8, 2, 0, 4});
    ASSERT_EQ(n, CALIBRATION_FRAME_SIZE);
    EXPECT_EQ(text(frame, n), std::string("\x01g\r") + "FC72FC68" + "0384FC72" + "038E03A2" + "FC7C0398" +
                                  "03E803FC");
    EXPECT_TRUE(zeroFrom(frame, n));
}

TEST(CalibrationFrame, CornersInLineWhenTwoNeighboursShareALineThroughTheCentre)
{
    // Five-point targets: top-left 0, top-right 2, centre 4, bottom-left 6,
    // bottom-right 8; points as (x, y) by target.
    struct Case {
        const char* what;
        int32_t points[9][2];
        bool inLine;
    } cases[] = {
        {"a square", {{100, 1900}, {}, {1900, 1900}, {}, {1000, 1000}, {}, {100, 100}, {}, {1900, 100}}, false},
        {"a turned quadrilateral", {{90, 1800}, {}, {1700, 1950}, {}, {950, 1010}, {}, {200, 60}, {}, {1930, 300}},
         false},
        {"top corners equal", {{100, 1900}, {}, {100, 1900}, {}, {1000, 1000}, {}, {100, 100}, {}, {1900, 100}}, true},
        {"a corner on the centre", {{100, 1900}, {}, {1900, 1900}, {}, {1000, 1000}, {}, {100, 100}, {}, {1000, 1000}},
         true},
        {"right corners opposite each other", {{100, 1900}, {}, {1900, 1900}, {}, {1000, 1000}, {}, {100, 100}, {}, {400, 400}},
         true},
        {"left corners one way", {{100, 1900}, {}, {1900, 1900}, {}, {1000, 1000}, {}, {550, 1450}, {}, {1900, 100}}, true},
    };
    for (const Case& c : cases) {
        int32_t x[GRID_POINTS] = {}, y[GRID_POINTS] = {};
        for (int k = 0; k < 9; ++k)
            x[k] = c.points[k][0], y[k] = c.points[k][1];
        EXPECT_EQ(cornersInLine(x, y, CalibrationCorners{6, 8, 2, 0, 4}), c.inLine) << c.what;
    }
}

TEST(CorrectionFrame, EightBitsFromTheBottomRowUp)
{
    // A correction the 8 bits cannot carry goes out as the nearest one they
    // can: its low byte would turn +200 into -56.
    int32_t x[GRID_POINTS] = {}, y[GRID_POINTS] = {};
    x[20] = -3, y[20] = 300;    // bottom-left: FD, and 300 as 127
    x[24] = 127, y[24] = -128;  // bottom-right: the limits themselves
    x[22] = 128, y[22] = -129;  // bottom row, centre: just outside them
    x[0] = 1, y[0] = -1;        // top-left, the last group but four
    x[4] = -256, y[4] = 0x1234; // top-right, the last group
    x[12] = 200, y[12] = -300;  // the centre
    uint8_t frame[DATA_FRAME_BUFFER_SIZE];
    uint16_t n = buildCorrectionFrame(frame, x, y);
    ASSERT_EQ(n, CORRECTION_FRAME_SIZE);
    std::string payload = text(frame + 3, uint16_t(n - 3));
    EXPECT_EQ(text(frame, 3), "\x01" "C\r");
    const std::pair<uint16_t, const char*> groups[] = {
        {0, "FD7F"}, {8, "7F80"}, {16, "7F80"}, {48, "7F80"}, {80, "01FF"}, {96, "807F"},
    };
    std::string zeros = payload;
    for (const auto& [at, group] : groups) {
        EXPECT_EQ(payload.substr(at, 4), group) << "at " << at;
        zeros.replace(at, 4, "0000");
    }
    EXPECT_EQ(zeros, std::string(100, '0')) << "every other point is 0";
    EXPECT_TRUE(zeroFrom(frame, n)) << "no CR after the data";
}

TEST(CorrectionFrame, AllZeroIsTheResetFrame)
{
    const int32_t zero[GRID_POINTS] = {};
    uint8_t frame[DATA_FRAME_BUFFER_SIZE];
    uint16_t n = buildCorrectionFrame(frame, zero, zero);
    EXPECT_EQ(text(frame, n), "\x01" "C\r" + std::string(100, '0'));
}
