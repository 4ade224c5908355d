// The calibration computation: orientation from the order of the two raw
// points, then per axis the line through (a0 -> 255) and (a1 -> 1792)
// extended to raw 0 and 2047, in thousandths of the screen extent.
#include "tools/nolda/calibration.h"

namespace {

const int32_t RAW_MAX = 2047;
const double MAPPING_SCALE = 1000.0;

// Where raw 0 (low) and raw 2047 (high) of one axis land, in thousandths.
bool axisMapping(int32_t a0, int32_t a1, int16_t& low, int16_t& high)
{
    if (a0 == a1)
        return false;
    const int32_t t0 = TARGET_LOW, t1 = TARGET_HIGH;
    const int32_t k = RAW_MAX * (t0 - t1);
    double lowAt = (double(t1) * a0 - double(t0) * a1) / double(a0 - a1);
    double highAt = lowAt + double(k) / double(a0 - a1);
    double lowValue = lowAt * MAPPING_SCALE / double(RAW_MAX);
    double highValue = highAt * MAPPING_SCALE / double(RAW_MAX);
    // Points a raw step or two apart put the ends far off: a value that
    // does not fit the record is refused rather than wrapped.
    if (lowValue <= -32769.0 || lowValue >= 32768.0 || highValue <= -32769.0 || highValue >= 32768.0)
        return false;
    low = int16_t(lowValue);
    high = int16_t(highValue);
    return true;
}

} // namespace

bool computeCalibration(int32_t x0, int32_t y0, int32_t x1, int32_t y1, MappingValues& result)
{
    bool xLess = x0 < x1, yLess = y0 < y1;
    int16_t orientation = xLess ? (yLess ? 0 : 1) : (yLess ? 3 : 2);
    int32_t u0, v0, u1, v1;
    switch (orientation) {
    case 1: u0 = RAW_MAX - y0; v0 = x0; u1 = RAW_MAX - y1; v1 = x1; break;
    case 2: u0 = RAW_MAX - x0; v0 = RAW_MAX - y0; u1 = RAW_MAX - x1; v1 = RAW_MAX - y1; break;
    case 3: u0 = y0; v0 = RAW_MAX - x0; u1 = y1; v1 = RAW_MAX - x1; break;
    default: u0 = x0; v0 = y0; u1 = x1; v1 = y1; break;
    }
    MappingValues m;
    if (!axisMapping(u0, u1, m.llX, m.urX) || !axisMapping(v0, v1, m.llY, m.urY))
        return false;
    m.orientation = orientation;
    result = m;
    return true;
}
