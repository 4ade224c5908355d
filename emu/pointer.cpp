// The host pointer as a finger on the panel.
#include "emu/pointer.h"

namespace emu {

std::optional<RawPoint> pointerTouch(const PanelModel& panel, const PointerSample& s)
{
    if (!s.window || !s.left || s.width <= 0 || s.height <= 0)
        return std::nullopt;
    if (s.x < 0 || s.y < 0 || s.x >= s.width || s.y >= s.height)
        return std::nullopt;
    // The pixel's centre, so that both edges of the window are equally far
    // from the panel's edges.
    const double screenX = (s.x + 0.5) * panel.screenWidth / s.width;
    const double screenY = (s.y + 0.5) * panel.screenHeight / s.height;
    return panel.toRaw(screenX, screenY);
}

void followPointer(Controller& controller, const PointerSample& sample, uint64_t nowNs)
{
    const std::optional<RawPoint> raw = pointerTouch(controller.config().panel, sample);
    if (raw)
        controller.fingerDown(*raw, nowNs);
    else
        controller.fingerUp(nowNs);
}

} // namespace emu
