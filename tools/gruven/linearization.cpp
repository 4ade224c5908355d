// GRUVEN's grid, correction and four-sector mapping.
#include "tools/gruven/linearization.h"

namespace {

enum : uint16_t { TOP_LEFT = 0, TOP_RIGHT = 4, CENTRE = 12, BOTTOM_LEFT = 20, BOTTOM_RIGHT = 24 };
enum : int16_t { RAW_MAX = 2047 };

// Far enough for any sane point, and with MAPPED_CENTRE added still inside
// 32 bits.
const double MAPPED_LIMIT = 1.0e9;

struct Vector {
    int32_t x, y;
};

// A corner's vector from the centre and the direction it ideally has.
struct Corner {
    Vector v;
    int16_t sx, sy;
};

int32_t cross(const Vector& a, const Vector& b) { return a.x * b.y - a.y * b.x; }

// n x 922 / d, truncated toward zero. In double: n x 922 overflows 32 bits
// for a point far outside the corners, and the quotient of two integers of
// under 2^53 truncates in double as it would in integers.
int32_t scaled(int32_t n, int32_t d)
{
    double q = double(n) * MAPPED_SPAN / double(d);
    if (q > MAPPED_LIMIT)
        q = MAPPED_LIMIT;
    if (q < -MAPPED_LIMIT)
        q = -MAPPED_LIMIT;
    return int32_t(q);
}

} // namespace

const CalibrationCorners GRID_CORNERS = {BOTTOM_LEFT, BOTTOM_RIGHT, TOP_RIGHT, TOP_LEFT, CENTRE};

int16_t gridIdealX(uint16_t k) { return int16_t(GRID_POSITIONS[k % GRID_SIDE]); }
int16_t gridIdealY(uint16_t k) { return int16_t(RAW_MAX - GRID_POSITIONS[(k / GRID_SIDE) % GRID_SIDE]); }

bool withinOldWindow(int16_t x, int16_t y, uint16_t k)
{
    int16_t dx = int16_t(x - gridIdealX(k)), dy = int16_t(y - gridIdealY(k));
    return dx >= -OLD_WINDOW && dx <= OLD_WINDOW && dy >= -OLD_WINDOW && dy <= OLD_WINDOW;
}

int16_t oldCorrection(int32_t average, int16_t ideal) { return int16_t(int16_t(average - ideal) / 2); }

bool mapFourSectors(int32_t (&x)[GRID_POINTS], int32_t (&y)[GRID_POINTS], int32_t (&corrX)[GRID_POINTS],
                    int32_t (&corrY)[GRID_POINTS])
{
    if (cornersInLine(x, y, GRID_CORNERS))
        return false;
    const Vector c{x[CENTRE], y[CENTRE]};
    // Right, bottom, left, top sector: corners (a, b) = (s, s + 1).
    const Corner corners[4] = {
        {{int16_t(x[TOP_RIGHT] - c.x), int16_t(y[TOP_RIGHT] - c.y)}, +1, +1},
        {{int16_t(x[BOTTOM_RIGHT] - c.x), int16_t(y[BOTTOM_RIGHT] - c.y)}, +1, -1},
        {{int16_t(x[BOTTOM_LEFT] - c.x), int16_t(y[BOTTOM_LEFT] - c.y)}, -1, -1},
        {{int16_t(x[TOP_LEFT] - c.x), int16_t(y[TOP_LEFT] - c.y)}, -1, +1},
    };

    for (uint16_t k = 0; k < GRID_POINTS; ++k) {
        const Vector p{x[k] - c.x, y[k] - c.y};
        int32_t d = 0, t1 = 0, t2 = 0;
        uint16_t s = 0;
        for (; s < 4; ++s) {
            const Vector& a = corners[s].v;
            const Vector& b = corners[(s + 1) % 4].v;
            d = cross(a, b);
            t1 = cross(p, b);
            t2 = cross(a, p);
            // The top sector is what is left: taken without a test.
            bool inside = d > 0 ? t1 >= 0 && t2 >= 0 : t1 <= 0 && t2 <= 0;
            if (inside || s == 3)
                break;
        }
        const Corner& a = corners[s];
        const Corner& b = corners[(s + 1) % 4];
        int32_t nx = a.sx * t1 + b.sx * t2;
        int32_t ny = a.sy * t1 + b.sy * t2;
        x[k] = scaled(nx, d) + MAPPED_CENTRE;
        y[k] = scaled(ny, d) + MAPPED_CENTRE;
        corrX[k] = (x[k] - gridIdealX(k)) / 2;
        corrY[k] = (y[k] - gridIdealY(k)) / 2;
    }
    return true;
}
