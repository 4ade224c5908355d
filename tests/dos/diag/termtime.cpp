// TERMTIME.EXE: stays resident between the driver and touchdiag and times
// the terminal's loop from outside it. It hooks INT 33h (the capture calls
// give it the capture buffer; every left-button press query is one pass of
// the loop's input poll), the COM1 interrupt and the timer tick (the capture
// count before and after the driver's routine tells how many bytes reached
// the buffer: the tick takes those that wait for a report's last byte).
// A pass's time runs from one poll to the next; the bytes it showed are the
// count at the first poll, plus what arrived, minus the count at the second.
// Only one stream is measured: the first bytes after the line was quiet for
// two seconds following earlier bytes, until it is quiet for one second.
// "TERMTIME.EXE show" prints what the resident copy gathered: per number of
// bytes shown the passes, their total and longest time, and how the times
// of the passes that showed bytes spread. Not a product program: it
// reprograms channel 0 of the timer to count in single steps.
#include "api/korin_api.h"
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/hw/pic8259.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/format.h"
#include "rt/text.h"
#include "tests/dos/diag/mouse_forward.h"
#include "tests/dos/timer_steps.h"

namespace {

enum : uint8_t {
    MOUSE_VECTOR = 0x33,
    COM1_VECTOR = 0x0C,
    TIMER_TICK_VECTOR = 0x1C,
    DRIVER_MOUSE_VECTOR = 0x66, // the driver's INT 33h entry, called through it
    RESULTS_VECTOR = 0x67,      // far address of the resident copy's results
};
enum : uint16_t { MOUSE_PRESS_DATA = 5, LEFT_BUTTON = 0 };
enum : uint32_t { QUIET_BEFORE = 37, QUIET_AFTER = 18 }; // ticks: 2 s and 1 s
enum : uint16_t { BYTE_CLASSES = 65, RESULTS_TAKEN = 0x5454 };
// Times of the passes that showed bytes, in steps of 256 timer steps
// (0.215 ms); the last slot holds the longer ones.
enum : uint16_t { TIME_SLOTS = 40, TIME_SLOT_SHIFT = 8 };

enum Phase : uint16_t { WAITING_FOR_BYTES, WAITING_FOR_QUIET, READY, MEASURING, DONE };

// Passes that showed the same number of bytes (the last class: that many or more).
struct PassClass {
    uint32_t passes;
    uint32_t steps; // timer steps, 1193182 a second
    uint32_t longest;
};

struct Results {
    uint16_t taken;
    uint16_t phase;
    uint32_t captured; // bytes the driver put into the buffer while measuring
    uint32_t shown;
    uint16_t fullest;  // the largest count a poll saw
    PassClass classes[BYTE_CLASSES];
    uint32_t updateTimes[TIME_SLOTS];
};

PC_ENTRY_STACK(hookStack, 512);
// The tick comes within the driver's touch processing, which the COM1 hook
// called on hookStack.
PC_ENTRY_STACK(tickHookStack, 256);

FarCode oldMouse, oldSerial, oldTick;
FarPtr capture; // null while capture is off
Results results;
uint32_t lastByteTick;
bool havePoll;
uint32_t pollTime, pollCaptured;
uint16_t pollCount;

void recordPass(uint16_t shown, uint32_t steps)
{
    PassClass& c = results.classes[shown < BYTE_CLASSES - 1 ? shown : BYTE_CLASSES - 1];
    ++c.passes;
    c.steps += steps;
    if (steps > c.longest)
        c.longest = steps;
    results.shown += shown;
    if (shown) {
        uint32_t slot = steps >> TIME_SLOT_SHIFT;
        ++results.updateTimes[slot < TIME_SLOTS - 1 ? slot : TIME_SLOTS - 1];
    }
}

void onPoll()
{
    uint32_t now = biosTicks();
    if (results.phase == WAITING_FOR_QUIET && now - lastByteTick >= QUIET_BEFORE)
        results.phase = READY;
    if (results.phase == MEASURING && now - lastByteTick >= QUIET_AFTER)
        results.phase = DONE;
    if (results.phase != MEASURING) {
        havePoll = false;
        return;
    }
    uint32_t time = timerNow();
    uint16_t count = farRead16(capture);
    if (count > results.fullest)
        results.fullest = count;
    if (havePoll)
        recordPass(uint16_t(pollCount + (results.captured - pollCaptured) - count), time - pollTime);
    else
        results.shown += results.captured - count; // shown before the first poll, untimed
    havePoll = true;
    pollTime = time;
    pollCaptured = results.captured;
    pollCount = count;
}

void onMouse(EntryFrame& frame)
{
    if (frame.ax() == PRIV_CAPTURE_ON)
        capture = farPtr(frame.dx(), frame.bx());
    else if (frame.ax() == PRIV_CAPTURE_OFF)
        capture = farPtr(0, 0);
    else if (frame.ax() == MOUSE_PRESS_DATA && frame.bx() == LEFT_BUTTON && !farIsNull(capture))
        onPoll();
    forwardMouseCall(frame, DRIVER_MOUSE_VECTOR);
}
PC_INTERRUPT_ENTRY(mouseEntry, onMouse, hookStack);

// Counts what the driver's routine adds to the capture buffer.
void countCaptured(FarCode driverRoutine)
{
    FarPtr buffer = capture;
    uint16_t before = farIsNull(buffer) ? 0 : farRead16(buffer);
    callAsInterrupt(driverRoutine);
    if (farIsNull(buffer))
        return;
    uint16_t after = farRead16(buffer);
    if (after <= before)
        return;
    lastByteTick = biosTicks();
    if (results.phase == WAITING_FOR_BYTES)
        results.phase = WAITING_FOR_QUIET;
    else if (results.phase == READY)
        results.phase = MEASURING;
    if (results.phase == MEASURING)
        results.captured += uint32_t(after - before);
}

void onSerial(EntryFrame&) { countCaptured(oldSerial); }
void onTick(EntryFrame&) { countCaptured(oldTick); }
PC_INTERRUPT_ENTRY(tickEntry, onTick, tickHookStack);
PC_INTERRUPT_ENTRY(serialEntry, onSerial, hookStack);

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
    static const char* const PHASES[] = {"no bytes", "no quiet", "no stream", "measuring", "done"};
    printOut("phase %s captured %lu shown %lu fullest %u\n", PHASES[results.phase < 5 ? results.phase : 0],
             (unsigned long)results.captured, (unsigned long)results.shown, unsigned(results.fullest));
    for (uint16_t i = 0; i < BYTE_CLASSES; ++i) {
        const PassClass& c = results.classes[i];
        if (c.passes)
            printOut("bytes %u%s passes %lu steps %lu longest %lu\n", unsigned(i), i == BYTE_CLASSES - 1 ? "+" : "",
                     (unsigned long)c.passes, (unsigned long)c.steps, (unsigned long)c.longest);
    }
    printOut("update times");
    for (uint16_t i = 0; i < TIME_SLOTS; ++i)
        printOut(" %lu", (unsigned long)results.updateTimes[i]);
    printOut("\n");
    return 0;
}

int termtimeMain(int argc, char** argv, char**)
{
    if (argc == 2 && compareTextIgnoreCase(argv[1], "show") == 0)
        return showResults();
    if (argc != 1) {
        printOut("usage: TERMTIME [show]\n");
        return 1;
    }
    results.taken = RESULTS_TAKEN;
    FarPtr at = farAddressOf(&results);
    setTimerMode(PIT_MODE2_LOHI);
    {
        InterruptGuard guard;
        farCopyOut(vectorTableEntry(RESULTS_VECTOR), &at, sizeof at);
        oldMouse = getVector(MOUSE_VECTOR);
        oldSerial = getVector(COM1_VECTOR);
        oldTick = getVector(TIMER_TICK_VECTOR);
        setVector(DRIVER_MOUSE_VECTOR, oldMouse);
        setVector(MOUSE_VECTOR, PC_ENTRY_ADDRESS(mouseEntry));
        setVector(COM1_VECTOR, PC_ENTRY_ADDRESS(serialEntry));
        setVector(TIMER_TICK_VECTOR, PC_ENTRY_ADDRESS(tickEntry));
    }
    printOut("timing the terminal\n");
    dosKeepResident(uint16_t((staticDataEnd() + 15) / 16), 0);
    return 1;
}

} // namespace

PROGRAM_ENTRY(termtimeMain)
