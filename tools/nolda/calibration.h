// Two-point calibration: orientation and mapping values from the averaged
// raw positions of the lower-left and the upper-right target.
#pragma once
#include <stdint.h>

#include "api/korin_client.h"

enum : uint16_t {
    TARGET_LOW = 255,   // both targets lie on the diagonal, in the 2048 scale
    TARGET_HIGH = 1792,
};

// false when the two points leave an axis undefined (equal raw X or equal
// raw Y) or a value outside 16 bits: nothing is to be stored then.
bool computeCalibration(int32_t x0, int32_t y0, int32_t x1, int32_t y1, MappingValues& result);
