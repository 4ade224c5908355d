// GRUVEN: 25-point linearization stored in the controller. The user touches
// the points of a 5 x 5 grid; the corrections at each go to the controller
// in one correction frame, with old firmware straight from the errors, with
// new firmware after the five-point calibration that the corners and the
// centre define.
#include "gfx/graphics.h"
#include "link/calibration_frames.h"
#include "pc/program.h"
#include "rt/format.h"
#include "rt/time.h"
#include "tools/common/frame.h"
#include "tools/gruven/linearization.h"

namespace {

const char USAGE[] = "25-points linearization\n\nsyntax: prgname device_name baud ";

enum : int {
    GRUVEN_WRITE_FAILED = 1,
    // The corners lie on a line through the centre: nothing is stored.
    GRUVEN_REFUSED = 5,
};

enum : uint16_t {
    // A write that takes no byte for this long counts as refused.
    WRITE_STALL_LIMIT_MS = 2000,
    WRITE_RETRY_MS = 5,
};
const uint32_t WRITE_STALL_LIMIT_TICKS = (uint32_t(WRITE_STALL_LIMIT_MS) * 182 + 9999) / 10000;

const CalibrationCorners CORNERS = {20, 24, 4, 0, 12};

TargetPosition targets[GRID_POINTS];
uint16_t newGeneration;
char endLetter;
int32_t corrections[2][GRID_POINTS]; // X, then Y
// The old generation's samples at the current point, inside the window.
TouchSample windowSamples[SAMPLES_PER_TARGET];
uint16_t windowCount;
int outcome = TOOL_OK;

void placeTargets()
{
    for (uint16_t k = 0; k < GRID_POINTS; ++k)
        targets[k] = TargetPosition{GRID_POSITIONS[k % GRID_SIDE], GRID_POSITIONS[k / GRID_SIDE]};
}

void pointDone()
{
    writeOut("\a");
    ++currentTarget;
    cleardevice();
    drawTargets();
}

// Old generation: no jitter test, only samples near the target count.
void acceptOldReport(const uint8_t* packet)
{
    int16_t x = int16_t(reportX(packet)), y = int16_t(reportY(packet));
    uint16_t k = uint16_t(currentTarget);
    if (k >= GRID_POINTS || !withinOldWindow(x, y, k))
        return;
    windowSamples[windowCount++] = TouchSample{x, y};
    if (windowCount < SAMPLES_PER_TARGET)
        return;
    int32_t sumX = 0, sumY = 0;
    for (uint16_t i = 0; i < SAMPLES_PER_TARGET; ++i) {
        sumX += windowSamples[i].x;
        sumY += windowSamples[i].y;
    }
    corrections[0][k] = oldCorrection(sumX / SAMPLES_PER_TARGET, gridIdealX(k));
    corrections[1][k] = oldCorrection(sumY / SAMPLES_PER_TARGET, gridIdealY(k));
    windowCount = 0;
    pointDone();
}

// New generation: the frame's averaging, no lift needed between points.
void acceptNewReport(const uint8_t* packet) { averageSample(packet, 1); }

void acceptReport(const uint8_t* packet)
{
    if (newGeneration)
        acceptNewReport(packet);
    else
        acceptOldReport(packet);
}

bool complete() { return currentTarget >= int16_t(GRID_POINTS); }

// Repeats the write with what is left until every byte is taken; false when
// the port refuses (a negative result) or takes nothing for
// WRITE_STALL_LIMIT_MS, counted in waits and, where the BIOS makes each wait
// a clock tick long, in ticks.
bool writeWhole(const uint8_t* bytes, uint16_t count)
{
    uint16_t stalled = 0;
    uint32_t stallStart = clockTicks();
    while (count > 0) {
        int16_t n = portWrite(port, bytes, count);
        if (n < 0)
            return false;
        if (n == 0) {
            if (stalled >= WRITE_STALL_LIMIT_MS || clockTicks() - stallStart > WRITE_STALL_LIMIT_TICKS)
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

void sendLinearization()
{
    timerStart(0);
    sendCommand(port, endLetter);
    sleepSeconds(1);
    uint8_t frame[DATA_FRAME_BUFFER_SIZE];
    if (newGeneration) {
        // The mapping works on copies: the calibration frame carries the raw
        // averages, and nothing is sent when the corners give no mapping.
        int32_t mappedX[GRID_POINTS], mappedY[GRID_POINTS];
        for (uint16_t k = 0; k < GRID_POINTS; ++k) {
            mappedX[k] = measuredX[k];
            mappedY[k] = measuredY[k];
        }
        if (!mapFourSectors(mappedX, mappedY, corrections[0], corrections[1])) {
            printOut("corners in line: nothing stored\n");
            outcome = GRUVEN_REFUSED;
            return;
        }
        if (!writeWhole(frame, buildCalibrationFrame(frame, measuredX, measuredY, CORNERS))) {
            printOut("write failed\n");
            outcome = GRUVEN_WRITE_FAILED;
            return;
        }
    }
    portWrite(port, frame, buildCorrectionFrame(frame, corrections[0], corrections[1]));
    sleepSeconds(1);
    printOut("OK\n");
}

int linearize()
{
    newGeneration = uint16_t(queryGeneration(port));
    endLetter = newGeneration ? 'f' : 'Y';
    placeTargets();
    const ToolProcedure gruven = {newGeneration ? "Ae" : "AX", endLetter, targets, GRID_POINTS,
                                  acceptReport, complete, sendLinearization};
    int result = calibrationLoop(gruven);
    return result == TOOL_OK ? outcome : result;
}

} // namespace

int gruvenMain(int argc, char** argv, char** envp) { return toolMain(argc, argv, envp, USAGE, linearize); }

PROGRAM_ENTRY(gruvenMain)
