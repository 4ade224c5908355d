// The tools' start-up and the wait for the last bytes written.
#include "tools/common/start.h"

#include "pc/bios.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "rt/convert.h"
#include "rt/format.h"
#include "rt/time.h"

PortHandle port;
uint16_t lineDivisor = DEFAULT_DIVISOR;

namespace {

enum : uint16_t { SENT_POLL_MS = 1 };

} // namespace

uint16_t divisorForBaud(const char* baud)
{
    switch (textToLong(baud)) {
    case 2400: return 48;
    case 4800: return 24;
    case 19200: return 6;
    default: return DEFAULT_DIVISOR;
    }
}

int toolMain(int argc, char** argv, char** envp, const char* usage, int (*run)())
{
    comRegister(envp);
    ps2Register();
    if (argc < 2) {
        printOut("%s\n", usage);
        return TOOL_OK;
    }
    lineDivisor = argc >= 3 ? divisorForBaud(argv[2]) : uint16_t(DEFAULT_DIVISOR);
    port = portOpen(argv[1], 0);
    if (port < 0)
        return TOOL_PORT_FAILED;
    portIoctl(port, PORT_SET_DIVISOR, lineDivisor, 0); // the PS/2 driver refuses it
    int result = run();
    portClose(port);
    return result;
}

void waitUntilSent(uint16_t limitMs)
{
    // Bounded twice: a BIOS without the microsecond wait makes each wait a
    // clock tick long.
    uint32_t start = clockTicks();
    uint32_t limitTicks = (uint32_t(limitMs) * 182 + 9999) / 10000 + 1;
    for (uint16_t waited = 0; waited < limitMs && portIoctl(port, PORT_OUTPUT_PENDING, 0, 0) > 0;
         waited = uint16_t(waited + SENT_POLL_MS)) {
        if (clockTicks() - start > limitTicks)
            break;
        delayMs(SENT_POLL_MS);
    }
}
