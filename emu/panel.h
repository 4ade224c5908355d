// Where a finger on the screen lands in the controller's raw 0..2047
// coordinates: the panel's mounting, mapping error and non-linearity.
#pragma once

namespace emu {

constexpr int RAW_MAX = 2047;

struct RawPoint {
    int x = 0;
    int y = 0;
    bool operator==(const RawPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const RawPoint& o) const { return !(*this == o); }
};

// The ideal panel maps screen (0, 0) at the top left to raw (0, 2047) and
// grows raw y upwards. The other fields distort that, in this order:
//   bow:    x is displaced by bow * sin(pi * y / 2047) and y by
//           bow * sin(pi * x / 2047) (raw units): straight screen lines come
//           out as arcs, the corners stay where they are;
//   scale, offset: raw = offset + scale * (bowed ideal), per screen axis;
//   orientation: the panel is mounted turned; a driver configured with the
//           same orientation code undoes it exactly.
struct PanelModel {
    int screenWidth = 640;
    int screenHeight = 200;
    int orientation = 0; // 0..3; other values act as 0
    double offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
    double bow = 0;

    // Rounded to the nearest raw step and clamped to 0..2047.
    RawPoint toRaw(double screenX, double screenY) const;
};

} // namespace emu
