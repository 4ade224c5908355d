// LINZERO: resets the controller's 25-point linearization with one
// correction frame of zeros. Text mode; nothing is read from the controller.
#include "link/calibration_frames.h"
#include "pc/bios.h"
#include "pc/program.h"
#include "port/port.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "rt/convert.h"
#include "rt/format.h"
#include "rt/time.h"

namespace {

const char USAGE[] = "Zero 25-points linearization parameters\n\nsyntax: prgname device_name [baud]";

enum : uint16_t {
    DEFAULT_DIVISOR = 12, // 9600 baud
    // The frame takes 0.43 s at 2400 baud; the wait for it ends in any case.
    DRAIN_LIMIT_MS = 2000,
    DRAIN_POLL_MS = 5,
};
// DRAIN_LIMIT_MS in BIOS ticks, rounded up: where the BIOS has no wait
// service a poll lasts a whole tick.
const uint32_t DRAIN_LIMIT_TICKS = (uint32_t(DRAIN_LIMIT_MS) * 182 + 9999) / 10000;

uint16_t divisorForBaud(const char* baud)
{
    switch (textToLong(baud)) {
    case 2400: return 48;
    case 4800: return 24;
    case 19200: return 6;
    default: return DEFAULT_DIVISOR;
    }
}

// Close does not wait for the transmit queue: the port stays open until the
// UART has sent the last byte, or the driver cannot tell.
void waitUntilSent(PortHandle port)
{
    uint32_t start = biosTicks();
    for (uint16_t waited = 0; waited < DRAIN_LIMIT_MS; waited = uint16_t(waited + DRAIN_POLL_MS)) {
        if (portIoctl(port, PORT_OUTPUT_PENDING, 0, 0) <= 0 || biosTicksSince(start) > DRAIN_LIMIT_TICKS)
            return;
        delayMs(DRAIN_POLL_MS);
    }
}

} // namespace

int linzeroMain(int argc, char** argv, char** envp)
{
    if (comRegister(envp) < 0 || ps2Register() < 0)
        return 0;
    if (argc < 2) {
        printOut("%s\n", USAGE);
        return 0;
    }
    uint16_t divisor = argc >= 3 ? divisorForBaud(argv[2]) : uint16_t(DEFAULT_DIVISOR);
    PortHandle port = portOpen(argv[1], 0);
    if (port < 0)
        return -1;
    portIoctl(port, PORT_SET_DIVISOR, divisor, 0); // the PS/2 driver refuses it

    static const int32_t zero[GRID_POINTS] = {};
    uint8_t frame[DATA_FRAME_BUFFER_SIZE];
    portWrite(port, frame, buildCorrectionFrame(frame, zero, zero));
    waitUntilSent(port);
    portClose(port);
    return 0;
}

PROGRAM_ENTRY(linzeroMain)
