// The host pointer as a finger on the panel: where a look at the pointer over
// the DOSBox window puts the finger, and feeding that to the controller.
// Free of any window system, so the mapping is tested on its own.
#pragma once
#include <cstdint>
#include <optional>

#include "emu/controller.h"
#include "emu/panel.h"

namespace emu {

// One look at the pointer and the window it should be over.
struct PointerSample {
    bool window = false;       // the window was found
    int width = 0, height = 0; // its client area in pixels
    int x = 0, y = 0;          // the pointer, from the client area's top left
    bool left = false;         // the left button is held
};

// The window shows the whole screen, whatever its mode (640x400 in text
// mode, 640x480 in VGA graphics), so a pixel stands for the same fraction of
// the panel's screen extent; the panel model then gives the raw point.
// Nothing while the button is up or the pointer is off the client area.
std::optional<RawPoint> pointerTouch(const PanelModel& panel, const PointerSample& sample);

// Touched at the sample's position, or lifted (a lift-off report with the
// last position when the finger was down).
void followPointer(Controller& controller, const PointerSample& sample, uint64_t nowNs);

// Where the pointer comes from: a window system, or a test.
class PointerSource {
public:
    virtual ~PointerSource() = default;
    virtual PointerSample look() = 0;
};

} // namespace emu
