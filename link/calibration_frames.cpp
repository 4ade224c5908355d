// The calibration-points and correction frames.
#include "link/calibration_frames.h"

#include "link/wire.h"

namespace {

// Upper-case hex digits of value's low 4 x digits bits, most significant
// first; returns the position after them.
uint8_t* putHex(uint8_t* at, uint32_t value, uint16_t digits)
{
    for (uint16_t i = digits; i > 0; --i) {
        uint8_t nibble = uint8_t((value >> (4 * (i - 1))) & 0x0F);
        *at++ = uint8_t(nibble < 10 ? '0' + nibble : 'A' + nibble - 10);
    }
    return at;
}

// The frame carries a correction in 8 bits: one beyond them goes out as the
// nearest it can carry, never as its low byte (+200 would read as -56).
uint8_t correctionByte(int32_t correction)
{
    if (correction > INT8_MAX)
        return uint8_t(INT8_MAX);
    if (correction < INT8_MIN)
        return uint8_t(INT8_MIN);
    return uint8_t(correction);
}

uint8_t* startFrame(uint8_t (&frame)[DATA_FRAME_BUFFER_SIZE], char letter)
{
    for (uint16_t i = 0; i < DATA_FRAME_BUFFER_SIZE; ++i)
        frame[i] = 0;
    frame[0] = SOH;
    frame[1] = uint8_t(letter);
    frame[2] = CR;
    return frame + 3;
}

} // namespace

bool cornersInLine(const int32_t (&x)[GRID_POINTS], const int32_t (&y)[GRID_POINTS],
                   const CalibrationCorners& corners)
{
    const uint16_t round[4] = {corners.bottomLeft, corners.bottomRight, corners.topRight, corners.topLeft};
    const int32_t cx = x[corners.centre], cy = y[corners.centre];
    for (uint16_t i = 0; i < 4; ++i) {
        uint16_t a = round[i], b = round[(i + 1) % 4];
        if ((x[a] - cx) * (y[b] - cy) == (y[a] - cy) * (x[b] - cx))
            return true;
    }
    return false;
}

uint16_t buildCalibrationFrame(uint8_t (&frame)[DATA_FRAME_BUFFER_SIZE], const int32_t (&x)[GRID_POINTS],
                               const int32_t (&y)[GRID_POINTS], const CalibrationCorners& corners)
{
    const uint16_t order[CALIBRATION_POINTS] = {corners.bottomLeft, corners.bottomRight, corners.topRight,
                                                corners.topLeft, corners.centre};
    const int32_t cx = x[corners.centre], cy = y[corners.centre];
    uint8_t* at = startFrame(frame, 'g');
    for (uint16_t i = 0; i < CALIBRATION_POINTS; ++i) {
        bool isCentre = i == CALIBRATION_POINTS - 1;
        at = putHex(at, uint32_t(x[order[i]] - (isCentre ? 0 : cx)), 4);
        at = putHex(at, uint32_t(y[order[i]] - (isCentre ? 0 : cy)), 4);
    }
    return CALIBRATION_FRAME_SIZE;
}

uint16_t buildCorrectionFrame(uint8_t (&frame)[DATA_FRAME_BUFFER_SIZE], const int32_t (&x)[GRID_POINTS],
                              const int32_t (&y)[GRID_POINTS])
{
    uint8_t* at = startFrame(frame, 'C');
    for (int16_t row = GRID_SIDE - 1; row >= 0; --row) {
        for (uint16_t column = 0; column < GRID_SIDE; ++column) {
            uint16_t k = uint16_t(row * GRID_SIDE + column);
            at = putHex(at, correctionByte(x[k]), 2);
            at = putHex(at, correctionByte(y[k]), 2);
        }
    }
    return CORRECTION_FRAME_SIZE;
}
