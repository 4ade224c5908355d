// The tools' start-up and the wait for the last bytes written.
#include "tools/common/start.h"

#include "pc/bios.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "rt/convert.h"
#include "rt/dos_guard.h"
#include "rt/format.h"
#include "rt/time.h"

PortHandle port;
uint16_t lineDivisor = DEFAULT_DIVISOR;

namespace {

enum : uint16_t {
    SENT_POLL_MS = 1,
    // A write that takes no byte for this long counts as refused.
    WRITE_STALL_LIMIT_MS = 2000,
    WRITE_RETRY_MS = 5,
};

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
    // The open port hooks its vector and unmasks its line: DOS must not end
    // the tool on a Ctrl-Break, nor on a korin.ini it cannot write.
    catchBreaks();
    failCriticalErrors();
    int result = TOOL_PORT_FAILED;
    port = portOpen(argv[1], 0);
    if (port >= 0) {
        portIoctl(port, PORT_SET_DIVISOR, lineDivisor, 0); // the PS/2 driver refuses it
        result = run();
        portClose(port);
    }
    releaseCriticalErrors();
    releaseBreaks();
    return result;
}

bool writeWhole(const uint8_t* bytes, uint16_t count)
{
    // The stall is counted in waits and in clock ticks: a BIOS without the
    // microsecond wait makes each wait a clock tick long.
    uint16_t stalled = 0;
    uint32_t stallStart = clockTicks();
    while (count > 0) {
        int16_t n = portWrite(port, bytes, count);
        if (n < 0)
            return false;
        if (n == 0) {
            if (stalled >= WRITE_STALL_LIMIT_MS || clockTicks() - stallStart > ticksForMs(WRITE_STALL_LIMIT_MS))
                return false;
            delayMs(WRITE_RETRY_MS);
            stalled = uint16_t(stalled + WRITE_RETRY_MS);
            continue;
        }
        stalled = 0;
        stallStart = clockTicks();
        bytes += n;
        count = uint16_t(count - n);
    }
    return true;
}

void waitUntilSent(uint16_t limitMs)
{
    // Bounded twice: a BIOS without the microsecond wait makes each wait a
    // clock tick long.
    uint32_t start = clockTicks();
    uint32_t limitTicks = ticksForMs(limitMs) + 1;
    for (uint16_t waited = 0; waited < limitMs && portIoctl(port, PORT_OUTPUT_PENDING, 0, 0) > 0;
         waited = uint16_t(waited + SENT_POLL_MS)) {
        if (clockTicks() - start > limitTicks)
            break;
        delayMs(SENT_POLL_MS);
    }
}
