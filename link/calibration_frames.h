// The controller's two data frames: the five calibration points ('g') and
// the 5 x 5 grid of linearization corrections ('C'). Each is built in a
// zeroed buffer of its own after the 3-byte command head and written whole.
#pragma once
#include <stdint.h>

enum : uint16_t {
    DATA_FRAME_BUFFER_SIZE = 200,
    CALIBRATION_POINTS = 5,       // four corners, then the centre
    CALIBRATION_FRAME_SIZE = 43,  // head and five "%04X%04X" groups
    GRID_SIDE = 5,
    GRID_POINTS = 25,             // k = 5 x row + column, row 0 at the top
    CORRECTION_FRAME_SIZE = 103,  // head and 25 "%02X%02X" groups
};

// Where the grid's points lie in the 2048 scale, for columns and rows alike
// (rows counted from the top of the screen): GRUVEN's targets, whose
// corrections the 'C' frame carries, and SKETO's reference crosses.
inline constexpr uint16_t GRID_POSITIONS[GRID_SIDE] = {102, 511, 1023, 1535, 1944};

// The targets whose averages go into the calibration frame, in its order:
// bottom-left, bottom-right, top-right, top-left, then the centre.
struct CalibrationCorners {
    uint16_t bottomLeft, bottomRight, topRight, topLeft, centre;
};

// True when two neighbouring corners (bottom-left, bottom-right, top-right,
// top-left, round again) lie on one line through the centre, a corner on the
// centre included: the five points then define no calibration. x and y as
// for buildCalibrationFrame, raw positions 0..2047.
bool cornersInLine(const int32_t (&x)[GRID_POINTS], const int32_t (&y)[GRID_POINTS],
                   const CalibrationCorners& corners);

// SOH 'g' CR, then for each corner its average minus the centre's, then the
// centre itself: the low 16 bits of X and of Y as four upper-case hex digits
// each. x and y are the averages by target index (the corners' indices are
// below GRID_POINTS). Returns the frame's length, CALIBRATION_FRAME_SIZE.
uint16_t buildCalibrationFrame(uint8_t (&frame)[DATA_FRAME_BUFFER_SIZE], const int32_t (&x)[GRID_POINTS],
                               const int32_t (&y)[GRID_POINTS], const CalibrationCorners& corners);

// SOH 'C' CR, then each grid point's X and Y correction as 8-bit two's
// complement in two upper-case hex digits, limited to -128..127, from the
// bottom row up and left to right in a row. x and y are the corrections by grid index k. Returns the frame's
// length, CORRECTION_FRAME_SIZE; nothing follows the data.
uint16_t buildCorrectionFrame(uint8_t (&frame)[DATA_FRAME_BUFFER_SIZE], const int32_t (&x)[GRID_POINTS],
                              const int32_t (&y)[GRID_POINTS]);
