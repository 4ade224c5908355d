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

TEST(CorrectionFrame, LowBytesFromTheBottomRowUp)
{
    int32_t x[GRID_POINTS] = {}, y[GRID_POINTS] = {};
    x[20] = -3, y[20] = 300;  // bottom-left: FD, 2C
    x[24] = 127, y[24] = -128; // bottom-right
    x[0] = 1, y[0] = -1;       // top-left, the last group but four
    x[4] = -256, y[4] = 0x1234; // top-right, the last group
    uint8_t frame[DATA_FRAME_BUFFER_SIZE];
    uint16_t n = buildCorrectionFrame(frame, x, y);
    ASSERT_EQ(n, CORRECTION_FRAME_SIZE);
    std::string payload = text(frame + 3, uint16_t(n - 3));
    EXPECT_EQ(text(frame, 3), "\x01" "C\r");
    EXPECT_EQ(payload.substr(0, 4), "FD2C");
    EXPECT_EQ(payload.substr(16, 4), "7F80");
    EXPECT_EQ(payload.substr(80, 4), "01FF");
    EXPECT_EQ(payload.substr(96, 4), "0034");
    EXPECT_EQ(payload.substr(4, 12) + payload.substr(20, 60) + payload.substr(84, 12), std::string(84, '0'));
    EXPECT_TRUE(zeroFrom(frame, n)) << "no CR after the data";
}

TEST(CorrectionFrame, AllZeroIsTheResetFrame)
{
    const int32_t zero[GRID_POINTS] = {};
    uint8_t frame[DATA_FRAME_BUFFER_SIZE];
    uint16_t n = buildCorrectionFrame(frame, zero, zero);
    EXPECT_EQ(text(frame, n), "\x01" "C\r" + std::string(100, '0'));
}
