// LOSSMTR.EXE [SECONDS [PORTS [HOLD PERIOD]]]: counts the touch reports that
// reach the resident driver while the controller streams at 19200 baud. Puts
// COM1 (and with PORTS 2 also COM2, whose panel streams at the same time;
// COM1 has the lower interrupt priority of the two) held by the driver at
// 19200 baud, registers a capture buffer for COM1, and polls
// INT 33h function 03h in a loop, emptying the buffer with interrupts
// disabled. Once the line has been quiet for two seconds (so that a touch
// already under way is not counted), counts the complete reports (a sync
// byte and four data bytes) from the next touched report to its lift-off
// report (where that was lost, until the line is quiet for two seconds), or
// for SECONDS (default 120), and the reports cut short. Prints
// "reports N cut N bytes N fullest N lift yes|no". With HOLD and PERIOD it
// also holds interrupts off for HOLD ms at the start of every PERIOD ms, as
// a program that masks them in its own work would, timed by the 8253, and
// adds " held N" (the times it did).
#include "api/korin_api.h"
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/interrupts.h"
#include "tests/mouse_call.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/convert.h"
#include "rt/format.h"
#include "tests/dos/timer_steps.h"
#include "tests/dos/uart_divisor.h"

namespace {

enum : uint16_t { COM1_BASE = 0x3F8, COM2_BASE = 0x2F8 };
enum : uint32_t {
    QUIET_TICKS = 37,          // 2 s at 18.2 Hz
    TIMER_STEPS_PER_S = 1193182,
};

struct Capture {
    uint16_t count;
    uint8_t data[CAPTURE_CAPACITY];
};
Capture capture;
uint8_t chunk[CAPTURE_CAPACITY];

int lossmtrMain(int argc, char** argv, char** envp)
{
    uint32_t seconds = uint32_t(argc > 1 ? textToLong(argv[1]) : 120);
    if (farCodeIsNull(getVector(0x33)) || mouse(PRIV_IDENTIFY).ax != ANS_IDENTIFY) {
        printOut("driver not resident\n");
        return 1;
    }
    bool twoPanels = argc > 2 && textToLong(argv[2]) == 2;
    uint32_t holdMs = uint32_t(argc > 4 ? textToLong(argv[3]) : 0);
    uint32_t periodMs = uint32_t(argc > 4 ? textToLong(argv[4]) : 0);
    bool holding = holdMs > 0 && periodMs > holdMs;
    setUartDivisor(COM1_BASE, UART_DIVISOR_19200);
    if (twoPanels)
        setUartDivisor(COM2_BASE, UART_DIVISOR_19200);
    FarPtr buffer = farAddressOf(&capture);
    if (mouse(PRIV_CAPTURE_ON, buffer.offset, PORT_ID_COM1, buffer.segment).ax != ANS_DONE) {
        printOut("capture refused\n");
        return 1;
    }

    uint32_t reports = 0, cut = 0, bytes = 0;
    uint16_t fullest = 0, collected = 0;
    bool armed = false, started = false, lifted = false, touched = false;
    uint32_t began = biosTicks(), lastByte = began;
    uint32_t limit = seconds * 182 / 10;
    uint32_t holdSteps = holdMs * (TIMER_STEPS_PER_S / 1000), periodSteps = periodMs * (TIMER_STEPS_PER_S / 1000);
    uint32_t holds = 0, nextHold = 0;
    if (holding) {
        setTimerMode(PIT_MODE2_LOHI);
        nextHold = timerNow();
    }
    while (!lifted && biosTicks() - began < limit) {
        if (holding && int32_t(timerNow() - nextHold) >= 0) {
            cli();
            uint32_t from = timerNow();
            while (timerNow() - from < holdSteps) {
            }
            sti();
            ++holds;
            // On the period's grid; a pass that came late does not bring
            // the next hold closer.
            nextHold += periodSteps;
            if (int32_t(from - nextHold) >= 0)
                nextHold = from + periodSteps;
        }
        mouse(3);
        uint16_t n;
        {
            InterruptGuard guard;
            n = capture.count <= CAPTURE_CAPACITY ? capture.count : uint16_t(CAPTURE_CAPACITY);
            for (uint16_t i = 0; i < n; ++i)
                chunk[i] = capture.data[i];
            capture.count = 0;
        }
        if (n > fullest)
            fullest = n;
        uint32_t now = biosTicks();
        if (n)
            lastByte = now;
        if (!armed) {
            armed = n == 0 && now - lastByte >= QUIET_TICKS;
            continue;
        }
        // A touch whose lift-off report was lost ends with the line quiet.
        if (started && n == 0 && now - lastByte >= QUIET_TICKS)
            break;
        for (uint16_t i = 0; i < n && !lifted; ++i) {
            uint8_t b = chunk[i];
            if (b & 0x80) {
                if (collected)
                    ++cut;
                touched = b & 0x10;
                started = started || touched;
                collected = started ? 1 : 0;
            } else if (collected && ++collected == 5) {
                ++reports;
                collected = 0;
                lifted = !touched;
            }
        }
        if (started)
            bytes += n;
    }
    mouse(PRIV_CAPTURE_OFF, 0, PORT_ID_COM1);
    setUartDivisor(COM1_BASE, UART_DIVISOR_9600);
    if (twoPanels)
        setUartDivisor(COM2_BASE, UART_DIVISOR_9600);
    if (holding)
        setTimerMode(PIT_MODE3_LOHI);
    printOut("reports %lu cut %lu bytes %lu fullest %u lift %s", (unsigned long)reports, (unsigned long)cut,
             (unsigned long)bytes, unsigned(fullest), lifted ? "yes" : "no");
    if (holding)
        printOut(" held %lu", (unsigned long)holds);
    printOut("\n");
    return lifted ? 0 : 1;
}

} // namespace

PROGRAM_ENTRY(lossmtrMain)
