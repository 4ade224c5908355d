// The host pointer through Xlib: finds the DOSBox window and asks the X
// server where the pointer is over it. touchemu only.
#pragma once
#include <memory>
#include <string>

#include "emu/pointer.h"

namespace emu {

// Opens $DISPLAY. `window` 0: the first viewable window whose title starts
// "DOSBox", looked for again whenever it is not (yet) there. Null with
// `error` set when there is no display.
std::unique_ptr<PointerSource> openX11Pointer(unsigned long window, std::string& error);

} // namespace emu
