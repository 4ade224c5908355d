// Touch scripts: what a finger does on the panel, over time.
//
// One command per line, '#' starts a comment:
//   screen W H        extent of the coordinates that follow (default: the panel's)
//   rate N            reports per second while touched (default 100; the
//                     controller sends no faster than its line carries)
//   touch X Y         finger down at X Y: a report at once, then one every 1/rate
//   move X Y          finger jumps to X Y
//   drag X Y D        finger slides in a straight line to X Y over D
//   hold D | wait D   time passes (the finger keeps reporting while down)
//   lift              finger up: a lift-off report with the last coordinates
//   raw RX RY         one touched report of the sensor reading exactly these
//                     raw values, past the panel model (the controller's
//                     calibration still applies; a lift after it reports them
//                     lifted)
//   repeat N ... end  the block N times; blocks nest
// Durations take a unit: 500us, 200ms, 1s, 1.5s. Coordinates may be fractional.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct Script {
    enum class Op { Screen, Rate, Touch, Move, Drag, Hold, Wait, Lift, Raw, Repeat };

    struct Step {
        Op op = Op::Wait;
        double x = 0, y = 0;          // screen W H, touch/move/drag/raw coordinates
        uint64_t durationNs = 0;      // drag, hold, wait
        uint32_t count = 0;           // rate, repeat
        std::vector<Step> body;       // repeat
        int line = 0;
    };

    std::vector<Step> steps;

    // Steps a script may run in all, repeats unrolled: keeps a mistyped count
    // from spinning the controller.
    static constexpr uint64_t MAX_STEPS = 10000000;

    // On failure `script` is left empty and `error` reads "line N: ...".
    static bool parse(const std::string& text, Script& script, std::string& error);
};

} // namespace emu
