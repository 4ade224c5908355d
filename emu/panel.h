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
//   pincushion: with u and v the ideal position from the centre (-1 at the
//           left and bottom edges, +1 at the right and top), x is pulled
//           toward the centre by pincushion * u * (1 - v^2) and y by
//           pincushion * v * (1 - u^2) (raw units, added to the bow): the
//           middle of each edge comes in by the full amount, the corners and
//           the centre stay, straight lines bend inward. Neither error is
//           linear, so a five-point calibration leaves it and a 25-point
//           linearization takes most of it off;
//   scale, offset: raw = offset + scale * (bowed ideal), per screen axis;
//   orientation: the panel is mounted turned; a driver configured with the
//           same orientation code undoes it exactly.
struct PanelModel {
    int screenWidth = 640;
    int screenHeight = 200;
    int orientation = 0; // 0..3; other values act as 0
    double offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
    double bow = 0;
    double pincushion = 0;

    // Rounded to the nearest raw step and clamped to 0..2047.
    RawPoint toRaw(double screenX, double screenY) const;
};

} // namespace emu
