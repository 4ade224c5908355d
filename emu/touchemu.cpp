// touchemu: serves the touch controller model to DOSBox's nullmodem port.
#include <cstdio>
#include <memory>

#include "emu/bridge.h"
#ifdef TOUCHEMU_X11
#include "emu/pointer_x11.h"
#endif

int main(int argc, char** argv)
{
    emu::BridgeOptions options;
    std::string error;
    bool help = false;
    if (!emu::parseBridgeOptions(argc, argv, options, error, help)) {
        std::fprintf(stderr, "touchemu: %s\n%s", error.c_str(), emu::BRIDGE_USAGE);
        return 2;
    }
    if (help) {
        std::fputs(emu::BRIDGE_USAGE, stdout);
        return 0;
    }
    std::unique_ptr<emu::PointerSource> pointer;
    if (options.pointer) {
#ifdef TOUCHEMU_X11
        pointer = emu::openX11Pointer(options.pointerWindow, error);
#else
        error = "built without Xlib";
#endif
        if (!pointer) {
            std::fprintf(stderr, "touchemu: --pointer: %s\n", error.c_str());
            return 2;
        }
    }
    return emu::runBridge(options, pointer.get());
}
