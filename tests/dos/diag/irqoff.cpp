// IRQOFF.EXE [BAUD]: stays resident between the driver and touchdiag and
// times, while touchdiag's terminal captures, the stretches in which
// interrupts are disabled, by how late the timer's requests are served. A
// request raised in such a stretch waits for its end, so the latest ones
// tell the longest stretches. Counter 0 raises a request every 512 steps
// (0.43 ms; the BIOS gets every 128th, so the time of day keeps its pace);
// each request reads where counter 0 is in its period and counter 2, free
// running, how long it has been since the one before, which tells a
// request held up for several periods. The wait is put down to the code
// that ended the stretch, where the request came in: touchdiag right after
// a popf or sti (a stretch of its own), right after an INT call's return
// (BIOS, DOS or the driver's INT 33h service), elsewhere in touchdiag, the
// driver, or anything else. The part of it that an interrupt routine took
// after the request was raised, before returning to that code, is put down
// to the routine instead: the driver's COM1 interrupt, hooked here too, or
// this program's own timer hook (which passes every 128th request on to
// the BIOS). INT 33h calls are also timed one by one, in the hook that
// passes them on. With BAUD, puts COM1, held by the driver, at that rate.
// "IRQOFF.EXE show" prints what the resident copy gathered. Not a product
// program: it reprograms the timer and leaves it so.
#include "api/korin_api.h"
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/hw/pic8259.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/convert.h"
#include "rt/format.h"
#include "rt/text.h"
#include "tests/dos/diag/mouse_forward.h"
#include "tests/dos/timer_steps.h"
#include "tests/dos/uart_divisor.h"

namespace {

enum : uint8_t {
    MOUSE_VECTOR = 0x33,
    TIMER_VECTOR = 0x08,
    COM1_VECTOR = 0x0C,
    DRIVER_MOUSE_VECTOR = 0x68, // the driver's INT 33h entry, called through it
    RESULTS_VECTOR = 0x69,      // far address of the resident copy's results
};
enum : uint16_t {
    REQUEST_STEPS = 512,
    REQUESTS_PER_TICK = 128, // 65536 / REQUEST_STEPS
    GOAL_STEPS = 358,        // 0.3 ms
    RESULTS_TAKEN = 0x4949,
    COM1_BASE = 0x3F8,
};
static_assert(uint32_t(REQUEST_STEPS) * REQUESTS_PER_TICK == 65536, "the BIOS tick keeps its period");
// The instructions that end a stretch, by the byte just before where the
// request came in.
enum : uint8_t { OPCODE_POPF = 0x9D, OPCODE_STI = 0xFB, OPCODE_LRET = 0xCB };

enum Stretch : uint16_t {
    TOUCHDIAG_FLAG_RESTORED,
    TOUCHDIAG_INT_RETURN, // int86 enters the handler with lretw; it returns right after it
    TOUCHDIAG_ELSEWHERE,
    IN_DRIVER,
    ELSEWHERE,
    PORT_INTERRUPT,
    TIMER_HOOK,
    STRETCH_KINDS
};

// The latest interrupt routine that ran with interrupts disabled in
// between: the request that comes in after it waited for it too.
struct Routine {
    uint16_t start, end; // counter 2
    Stretch kind;
};

struct Lateness {
    uint32_t requests;
    uint32_t latest;   // timer steps, 1193182 a second
    uint32_t overGoal; // requests served later than GOAL_STEPS
};

struct Results {
    uint16_t taken;
    uint16_t captureSeen;
    uint32_t captureTicks; // how long capture was on
    uint32_t earliest;     // the timer interrupt's own entry
    Lateness byStretch[STRETCH_KINDS];
    uint32_t mouseCalls;
    uint32_t longestMouseCall; // timer steps
    uint16_t fullest; // the largest capture count a request saw
};

// What the entry body (pc/dos/entry.S) keeps above the EntryFrame: the
// interrupted code's ESP and SS. Its stack holds IP, CS and the flags.
struct CallerStack {
    uint32_t esp;
    uint16_t ss;
};

PC_ENTRY_STACK(hookStack, 512);

FarCode oldTimer, oldMouse, oldSerial;
uint16_t driverSegment;
FarPtr capture; // null while capture is off
uint32_t captureStart;
Results results;
uint16_t lastRequestAt; // counter 2
uint32_t previousLate;
bool haveLastRequest;
uint16_t requestsSinceTick;
Routine lastRoutine = {0, 0, TIMER_HOOK};

Stretch stretchEndedBy(const EntryFrame& frame)
{
    const CallerStack& caller = *reinterpret_cast<const CallerStack*>(&frame + 1);
    FarPtr stack = farPtr(caller.ss, uint16_t(caller.esp));
    uint16_t ip = farRead16(stack);
    uint16_t cs = farRead16(farAdd(stack, 2));
    if (cs == driverSegment)
        return IN_DRIVER;
    if (cs != capture.segment)
        return ELSEWHERE;
    uint8_t before = farRead8(farPtr(cs, uint16_t(ip - 1)));
    if (before == OPCODE_POPF || before == OPCODE_STI)
        return TOUCHDIAG_FLAG_RESTORED;
    if (before == OPCODE_LRET)
        return TOUCHDIAG_INT_RETURN;
    return TOUCHDIAG_ELSEWHERE;
}

// Counter 2 runs down: how long ago it read `then`.
uint32_t ageOf(uint16_t then, uint16_t now) { return uint16_t(then - now); }

// Steps since the request was raised. The interrupt controller keeps one
// request, so it is the first raised after the previous one was taken:
// that one was raised previousLate steps before it read the counters and
// taken at least the timer interrupt's entry (the earliest lateness seen)
// later. Raises lie on counter 0's grid, which `phase` gives exactly.
uint32_t latenessOf(uint16_t phase, uint16_t now)
{
    uint32_t entry = results.earliest < previousLate ? results.earliest : previousLate;
    uint32_t periodsLater = (previousLate - entry) / REQUEST_STEPS + 1;
    int32_t estimate = int32_t(ageOf(lastRequestAt, now) + previousLate - periodsLater * REQUEST_STEPS);
    int32_t periods = (estimate - int32_t(phase) + REQUEST_STEPS / 2) / REQUEST_STEPS;
    return phase + uint32_t(periods > 0 ? periods : 0) * REQUEST_STEPS;
}

void record(uint32_t late, Stretch kind)
{
    Lateness& l = results.byStretch[kind];
    ++l.requests;
    if (late > l.latest)
        l.latest = late;
    if (late > GOAL_STEPS)
        ++l.overGoal;
}

// A wait of `late` steps, split between the routine that ended after the
// request was raised, if any, and the code it returned to.
void attribute(uint32_t late, uint16_t now, Stretch code)
{
    uint32_t inCode = late;
    if (ageOf(lastRoutine.end, now) < late) {
        uint32_t sinceStart = ageOf(lastRoutine.start, now);
        inCode = late > sinceStart ? late - sinceStart : 0;
        record(late - inCode, lastRoutine.kind);
    }
    if (inCode)
        record(inCode, code);
}

void onTimer(EntryFrame& frame)
{
    uint16_t phase = uint16_t(REQUEST_STEPS - counter0Now());
    uint16_t now = counter2Now();
    uint32_t late = haveLastRequest ? latenessOf(phase, now) : phase;
    if (late < results.earliest)
        results.earliest = late;
    if (haveLastRequest && !farIsNull(capture)) {
        attribute(late, now, stretchEndedBy(frame));
        uint16_t count = farRead16(capture);
        if (count > results.fullest)
            results.fullest = count;
    }
    previousLate = late;
    lastRequestAt = now;
    haveLastRequest = true;
    if (++requestsSinceTick == REQUESTS_PER_TICK) {
        requestsSinceTick = 0;
        callAsInterrupt(oldTimer);
    } else {
        outb(PIC_MASTER_COMMAND, PIC_EOI);
    }
    lastRoutine = Routine{now, counter2Now(), TIMER_HOOK};
}
PC_INTERRUPT_ENTRY(timerEntry, onTimer, hookStack);

void onSerial(EntryFrame&)
{
    uint16_t start = counter2Now();
    callAsInterrupt(oldSerial);
    lastRoutine = Routine{start, counter2Now(), PORT_INTERRUPT};
}
PC_INTERRUPT_ENTRY(serialEntry, onSerial, hookStack);

void onMouse(EntryFrame& frame)
{
    uint16_t function = frame.ax();
    FarPtr buffer = farPtr(frame.dx(), frame.bx());
    uint16_t start = counter2Now();
    forwardMouseCall(frame, DRIVER_MOUSE_VECTOR);
    uint16_t took = uint16_t(start - counter2Now());
    if (!farIsNull(capture)) {
        ++results.mouseCalls;
        if (took > results.longestMouseCall)
            results.longestMouseCall = took;
    }
    if (function == PRIV_CAPTURE_ON) {
        if (farIsNull(capture))
            captureStart = biosTicks();
        capture = buffer;
        results.captureSeen = 1;
    } else if (function == PRIV_CAPTURE_OFF && !farIsNull(capture)) {
        capture = farPtr(0, 0);
        results.captureTicks += biosTicks() - captureStart;
    }
}
PC_INTERRUPT_ENTRY(mouseEntry, onMouse, hookStack);

int showResults()
{
    FarPtr resident;
    farCopyIn(&resident, vectorTableEntry(RESULTS_VECTOR), sizeof resident);
    if (farIsNull(resident) || farRead16(resident) != RESULTS_TAKEN) {
        printOut("not resident\n");
        return 1;
    }
    {
        InterruptGuard guard;
        farCopyIn(&results, resident, sizeof results);
    }
    static const char* const KINDS[STRETCH_KINDS] = {"touchdiag-own", "touchdiag-int-return", "touchdiag-other",
                                                      "driver",        "elsewhere",            "port-interrupt",
                                                      "timer-hook"};
    printOut("capture %s ticks %lu earliest %lu fullest %u\n", results.captureSeen ? "seen" : "never",
             (unsigned long)results.captureTicks, (unsigned long)results.earliest, unsigned(results.fullest));
    for (uint16_t i = 0; i < STRETCH_KINDS; ++i) {
        const Lateness& l = results.byStretch[i];
        printOut("stretch %s requests %lu latest %lu over %lu\n", KINDS[i], (unsigned long)l.requests,
                 (unsigned long)l.latest, (unsigned long)l.overGoal);
    }
    printOut("mouse calls %lu longest %lu\n", (unsigned long)results.mouseCalls,
             (unsigned long)results.longestMouseCall);
    return 0;
}

int irqoffMain(int argc, char** argv, char**)
{
    if (argc == 2 && compareTextIgnoreCase(argv[1], "show") == 0)
        return showResults();
    long baud = argc == 2 ? textToLong(argv[1]) : 0;
    if (argc > 2 || (argc == 2 && (baud < 2400 || baud > 115200))) {
        printOut("usage: IRQOFF [baud | show]\n");
        return 1;
    }
    if (baud)
        setUartDivisor(COM1_BASE, uint16_t(115200 / baud));
    results.taken = RESULTS_TAKEN;
    results.earliest = 0xFFFFFFFFu;
    FarPtr at = farAddressOf(&results);
    startCounter2();
    {
        InterruptGuard guard;
        farCopyOut(vectorTableEntry(RESULTS_VECTOR), &at, sizeof at);
        oldMouse = getVector(MOUSE_VECTOR);
        driverSegment = oldMouse.segment;
        oldTimer = getVector(TIMER_VECTOR);
        oldSerial = getVector(COM1_VECTOR);
        setVector(DRIVER_MOUSE_VECTOR, oldMouse);
        setVector(MOUSE_VECTOR, PC_ENTRY_ADDRESS(mouseEntry));
        setVector(TIMER_VECTOR, PC_ENTRY_ADDRESS(timerEntry));
        setVector(COM1_VECTOR, PC_ENTRY_ADDRESS(serialEntry));
        setTimerMode(PIT_MODE2_LOHI, REQUEST_STEPS);
    }
    printOut("timing the stretches with interrupts disabled\n");
    dosKeepResident(uint16_t((staticDataEnd() + 15) / 16), 0);
    return 1;
}

} // namespace

PROGRAM_ENTRY(irqoffMain)
