// The panel model: screen position to raw controller coordinates.
#include "emu/panel.h"

#include <cmath>

namespace emu {

namespace {

int toRawStep(double v)
{
    if (!std::isfinite(v) || v <= 0)
        return 0;
    if (v >= RAW_MAX)
        return RAW_MAX;
    return static_cast<int>(std::lround(v));
}

} // namespace

RawPoint PanelModel::toRaw(double screenX, double screenY) const
{
    const double pi = 3.14159265358979323846;
    const double w = screenWidth > 0 ? screenWidth : 1;
    const double h = screenHeight > 0 ? screenHeight : 1;
    const double ix = screenX * 2048.0 / w;
    const double iy = RAW_MAX - screenY * 2048.0 / h;

    const double half = RAW_MAX / 2.0;
    const double u = (ix - half) / half, v = (iy - half) / half;
    const double bx = ix + bow * std::sin(pi * iy / RAW_MAX) - pincushion * u * (1 - v * v);
    const double by = iy + bow * std::sin(pi * ix / RAW_MAX) - pincushion * v * (1 - u * u);

    const double px = offsetX + scaleX * bx;
    const double py = offsetY + scaleY * by;

    // The inverse of the driver's axis transform for the same code.
    double rx = px, ry = py;
    switch (orientation) {
    case 1: rx = py; ry = RAW_MAX - px; break;
    case 2: rx = RAW_MAX - px; ry = RAW_MAX - py; break;
    case 3: rx = RAW_MAX - py; ry = px; break;
    default: break;
    }
    return RawPoint{toRawStep(rx), toRawStep(ry)};
}

} // namespace emu
