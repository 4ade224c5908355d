// COSTMTR.EXE [NONE|HANDLER|CURSOR] [TICKS]: what the resident driver's touch
// processing takes from a program that counts. Puts COM1, which the driver
// holds, at 19200 baud and counts in a tight loop for TICKS timer ticks
// (default 182, 10 s): once while the controller streams a touch (after
// the stream has run for a second) and once after the line has been quiet
// for a second. A hook in front of the driver's COM1 vector counts the byte
// interrupts. With HANDLER an event handler for every event is installed,
// with CURSOR that handler and the text cursor shown; the handler is a bare
// far return that counts its calls. Prints "loaded N quiet N ticks N
// interrupts N events N after N" (after: interrupts in the second after
// the loaded count, 0 when the stream ended too early).
#include "api/korin_api.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/convert.h"
#include "rt/format.h"
#include "rt/text.h"
#include "tests/dos/uart_divisor.h"
#include "tests/mouse_call.h"

enum : uint8_t { COM1_VECTOR = 0x0C };

// Two instructions each, so that counting adds next to nothing to what is
// measured: the hook counts and jumps on to the driver's entry, the handler
// counts and returns.
extern "C" {
volatile uint32_t costmtrInterrupts;
volatile uint32_t costmtrEvents;
FarCode costmtrDriverEntry;
extern char costmtrHook[], costmtrHandler[];
}
asm(".pushsection .text.costmtr,\"ax\",@progbits\n"
    ".code16\n"
    "costmtrHook:\n"
    "incl %cs:costmtrInterrupts\n"
    "ljmpw *%cs:costmtrDriverEntry\n"
    "costmtrHandler:\n"
    "incl %cs:costmtrEvents\n"
    "lretw\n"
    ".code16gcc\n"
    ".popsection");

namespace {

enum : uint16_t {
    COM1_BASE = 0x3F8,
    BIOS_TICK_COUNT = 0x6C,
    SECOND_TICKS = 18,
    DEFAULT_TICKS = 182,
    WAIT_LIMIT_TICKS = 2184, // two minutes for the stream to start
    ALL_EVENTS = 0x1F,
};

FarCode codeAt(const char* label) { return FarCode{nearOffsetOf(label), farAddressOf(label).segment}; }

// The tick count's low word: one read, which the tick cannot split.
uint16_t tickWord() { return farRead16(biosDataArea(BIOS_TICK_COUNT)); }

void waitTicks(uint16_t ticks)
{
    uint16_t start = tickWord();
    while (uint16_t(tickWord() - start) < ticks) {
    }
}

// The counting loop of both measurements, from one tick to the next but `ticks`.
__attribute__((noinline)) uint32_t countFor(uint16_t ticks)
{
    uint16_t start = tickWord();
    while (tickWord() == start) {
    }
    start = uint16_t(start + 1);
    uint32_t count = 0;
    while (uint16_t(tickWord() - start) < ticks)
        ++count;
    return count;
}

// Waits until no byte interrupt has come for a second.
void waitQuiet()
{
    uint32_t seen;
    do {
        seen = costmtrInterrupts;
        waitTicks(SECOND_TICKS);
    } while (costmtrInterrupts != seen);
}

int costmtrMain(int argc, char** argv, char** envp)
{
    if (farCodeIsNull(getVector(0x33)) || mouse(PRIV_IDENTIFY).ax != ANS_IDENTIFY) {
        printOut("driver not resident\n");
        return 1;
    }
    bool cursor = argc > 1 && compareTextIgnoreCase(argv[1], "cursor") == 0;
    bool handler = cursor || (argc > 1 && compareTextIgnoreCase(argv[1], "handler") == 0);
    uint16_t ticks = uint16_t(argc > 2 ? textToLong(argv[2]) : DEFAULT_TICKS);
    if (ticks == 0)
        ticks = DEFAULT_TICKS;

    setUartDivisor(COM1_BASE, UART_DIVISOR_19200);
    if (handler) {
        FarCode routine = codeAt(costmtrHandler);
        mouse(0x0C, 0, ALL_EVENTS, routine.offset, routine.segment);
    }
    if (cursor)
        mouse(0x01);
    costmtrDriverEntry = getVector(COM1_VECTOR);
    setVector(COM1_VECTOR, codeAt(costmtrHook));

    int result = 0;
    uint16_t waited = tickWord();
    while (costmtrInterrupts == 0 && uint16_t(tickWord() - waited) < WAIT_LIMIT_TICKS) {
    }
    if (costmtrInterrupts == 0) {
        printOut("no stream\n");
        result = 1;
    } else {
        waitTicks(SECOND_TICKS);
        uint32_t interruptsBefore = costmtrInterrupts, eventsBefore = costmtrEvents;
        uint32_t loaded = countFor(ticks);
        uint32_t interrupts = costmtrInterrupts - interruptsBefore, events = costmtrEvents - eventsBefore;
        uint32_t afterFrom = costmtrInterrupts;
        waitTicks(SECOND_TICKS);
        uint32_t after = costmtrInterrupts - afterFrom;
        waitQuiet();
        uint32_t quiet = countFor(ticks);
        printOut("loaded %lu quiet %lu ticks %u interrupts %lu events %lu after %lu\n", (unsigned long)loaded,
                 (unsigned long)quiet, unsigned(ticks), (unsigned long)interrupts, (unsigned long)events,
                 (unsigned long)after);
        result = after ? 0 : 1;
    }

    setVector(COM1_VECTOR, costmtrDriverEntry);
    if (cursor)
        mouse(0x02);
    if (handler)
        mouse(0x0C, 0, 0, 0, 0);
    setUartDivisor(COM1_BASE, UART_DIVISOR_9600);
    return result;
}

} // namespace

PROGRAM_ENTRY(costmtrMain)
