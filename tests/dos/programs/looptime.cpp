// The loop marks (pc/loop_timing.h) of the timing builds LTNOLDA.EXE,
// LTPERIX.EXE and LTGRUVEN.EXE: NOLDA, PERIX and GRUVEN as they ship, with
// these marks linked in place of the product's empty ones. Each pass of the
// tools' main loop is timed with the timer chip, from its mark to the next;
// the pass that ends the loop has no next mark and is not timed. At the
// loop's end prints the passes, the longest, the longest of those that
// completed a target (the screen cleared and the targets redrawn), the
// targets done, the fullest the receive queue was at a pass's start and
// whether it overflowed before the last mark (what arrives while a
// completion step waits is not the loop's to take), then every target in
// use ("target H V", the 2048 scale, V from the top), so that
// scripts/measure/tool_loop.py can touch them. Not a product program: it
// reprograms channel 0 of the timer to count in single steps while the loop
// runs.
#include "pc/cpu.h"
#include "pc/loop_timing.h"
#include "port/port.h"
#include "rt/format.h"
#include "tests/dos/timer_steps.h"
#include "tools/common/frame.h"

namespace {

const double STEPS_PER_MICROSECOND = 1.193182;
const uint32_t STEPS_PER_TICK = 65536;

bool timing;
uint32_t lastMark;
int16_t targetAtLastMark;
uint32_t passes, longest, longestCompleting;
uint16_t fullestQueue;
bool overflowed;

uint32_t microseconds(uint32_t steps) { return uint32_t(steps / STEPS_PER_MICROSECOND); }

uint16_t waitingBytes()
{
    PortRecord* record = portRecordOf(port);
    ByteQueue* received = record ? record->rxQueue.get() : nullptr;
    if (!received)
        return 0;
    InterruptGuard guard;
    return queueCount(received);
}

} // namespace

void markLoopPass()
{
    if (!timing) {
        setTimerMode(PIT_MODE2_LOHI);
        queueErrno = 0;
        timing = true;
        lastMark = timerNow();
        targetAtLastMark = currentTarget;
        return;
    }
    // A reading made just after counter 0 started over, before its tick was
    // raised, is a tick behind (seen in DOSBox at cycles=max).
    uint32_t now = timerNow();
    if (int32_t(now - lastMark) < 0)
        now += STEPS_PER_TICK;
    uint32_t took = now - lastMark;
    ++passes;
    if (took > longest)
        longest = took;
    if (currentTarget != targetAtLastMark && took > longestCompleting)
        longestCompleting = took;
    uint16_t waiting = waitingBytes();
    if (waiting > fullestQueue)
        fullestQueue = waiting;
    overflowed = overflowed || queueErrno == QUEUE_ERR_FULL;
    lastMark = now;
    targetAtLastMark = currentTarget;
}

void markLoopEnd()
{
    setTimerMode(PIT_MODE3_LOHI);
    timing = false;
    uint16_t inUse = 0, done = 0;
    for (uint16_t k = 0; k < procedure->targetCount; k = uint16_t(k + procedure->targetStep)) {
        ++inUse;
        if (int16_t(k) < currentTarget)
            ++done;
    }
    printOut("passes %lu longest %lu us completing %lu us targets %u of %u queue fullest %u of %u %s\n",
             (unsigned long)passes, (unsigned long)microseconds(longest),
             (unsigned long)microseconds(longestCompleting), unsigned(done), unsigned(inUse),
             unsigned(fullestQueue), unsigned(QUEUE_SIZE), overflowed ? "overflowed" : "never full");
    for (uint16_t k = 0; k < procedure->targetCount; k = uint16_t(k + procedure->targetStep))
        printOut("target %u %u\n", unsigned(procedure->targets[k].h), unsigned(procedure->targets[k].v));
}
