// LOOPTIME: the calibration tools' main loop with NOLDA's two targets (or
// with PERIX's five, or GRUVEN's 25, as the third argument asks), each pass
// timed with the timer chip. Prints the longest pass, the longest of
// the passes that cleared the screen and redrew the targets, and how many
// reports arrived, so that scripts/measure/tool_loop.py can tell whether
// the loop keeps up with the line. Not a product program: it reprograms
// channel 0 of the timer to count in single steps while it runs.
#include "gfx/graphics.h"
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/hw/pic8259.h"
#include "pc/program.h"
#include "rt/text.h"
#include "rt/format.h"
#include "rt/time.h"
#include "tests/dos/timer_steps.h"
#include "tools/common/frame.h"

namespace {

const TargetPosition targets[2] = {{255, 1792}, {1792, 255}};
// PERIX's 3 x 3 grid (new firmware), of which every other target is used,
// and GRUVEN's 5 x 5 grid.
const uint16_t PERIX_POSITIONS[3] = {102, 1023, 1944};
const uint16_t GRUVEN_POSITIONS[5] = {102, 511, 1023, 1535, 1944};
TargetPosition gridTargets[25];
uint16_t armed = 1;
uint32_t reports;

// NOLDA's rule: the next target only after a lift.
void acceptReport(const uint8_t* packet)
{
    ++reports;
    if (!reportTouched(packet)) {
        armed = 1;
        return;
    }
    if (armed && averageSample(packet, 1))
        armed = 0;
}

// PERIX's and GRUVEN's (new firmware): every report is a sample.
void acceptPerixReport(const uint8_t* packet)
{
    ++reports;
    averageSample(packet, 2);
}
void acceptGruvenReport(const uint8_t* packet)
{
    ++reports;
    averageSample(packet, 1);
}

// Never complete: the loop goes on reading after both targets, so that
// every report the script sends is counted.
bool complete() { return false; }
Completion nothing() { return Completion{TOOL_OK, nullptr}; }

const ToolProcedure nolda = {"A", 'Y', targets, 2, acceptReport, complete, nothing};
const ToolProcedure perix = {"Ae", 'f', gridTargets, 9, acceptPerixReport, complete, nothing, 2};
const ToolProcedure gruven = {"Ae", 'f', gridTargets, 25, acceptGruvenReport, complete, nothing};
const ToolProcedure* measured = &nolda;
int16_t allDone = 2; // currentTarget after the last target

void chooseLayout(const char* name)
{
    if (compareTextIgnoreCase(name, "perix") == 0) {
        for (uint16_t k = 0; k < 9; ++k)
            gridTargets[k] = TargetPosition{PERIX_POSITIONS[k % 3], PERIX_POSITIONS[k / 3]};
        measured = &perix;
        allDone = 10;
    } else if (compareTextIgnoreCase(name, "gruven") == 0) {
        for (uint16_t k = 0; k < 25; ++k)
            gridTargets[k] = TargetPosition{GRUVEN_POSITIONS[k % 5], GRUVEN_POSITIONS[k / 5]};
        measured = &gruven;
        allDone = 25;
    }
}

uint32_t microseconds(uint32_t steps) { return uint32_t(steps / 1193.182 * 1000.0); }

int measure()
{
    procedure = measured;
    if (handshake(measured->openingLetters, 2.0))
        return TOOL_NO_RESPONSE;
    if (graphicsStart())
        return TOOL_GRAPHICS_FAILED;
    screenW = uint16_t(getmaxx() + 1);
    screenH = uint16_t(getmaxy() + 1);
    drawTargets();
    timerStart(0.16);
    queueErrno = 0;
    setTimerMode(PIT_MODE2_LOHI);
    uint32_t passes = 0, longest = 0, longestClearing = 0;
    int result = TOOL_OK;
    for (;;) {
        int16_t targetBefore = currentTarget;
        uint32_t start = timerNow();
        if (biosKeyAvailable() && (biosReadKey() & 0xFF) == KEY_ESCAPE) {
            result = TOOL_USER_BREAK;
            break;
        }
        collectReports();
        if (timerTick()) {
            animateTarget(RED, WHITE);
            if (timeoutBar()) {
                result = TOOL_TIMEOUT;
                break;
            }
        }
        uint32_t took = timerNow() - start;
        ++passes;
        if (took > longest)
            longest = took;
        if (currentTarget != targetBefore && took > longestClearing)
            longestClearing = took;
        // Every target done and the line quiet for a second: all arrived.
        if (currentTarget >= allDone && double(clockTicks() - lastActivity) / 18.2 > 1.0)
            break;
    }
    setTimerMode(PIT_MODE3_LOHI);
    closegraph();
    printOut("passes %lu longest %lu us clearing %lu us reports %lu targets %d queue %s\n",
             (unsigned long)passes, (unsigned long)microseconds(longest), (unsigned long)microseconds(longestClearing),
             (unsigned long)reports, int(currentTarget), queueErrno == QUEUE_ERR_FULL ? "overflowed" : "never full");
    return result;
}

} // namespace

int looptimeMain(int argc, char** argv, char** envp)
{
    if (argc >= 4)
        chooseLayout(argv[3]);
    return toolMain(argc, argv, envp, "syntax: LOOPTIME device_name [baud [NOLDA|PERIX|GRUVEN]]", measure);
}

PROGRAM_ENTRY(looptimeMain)
