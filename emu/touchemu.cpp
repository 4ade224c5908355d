// touchemu: serves the touch controller model to DOSBox's nullmodem port.
#include <cstdio>

#include "emu/bridge.h"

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
    return emu::runBridge(options);
}
