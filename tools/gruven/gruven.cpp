// GRUVEN: 25-point linearization stored in the controller. The user touches
// the points of a 5 x 5 grid; the corrections at each go to the controller
// in one correction frame, with old firmware straight from the errors, with
// new firmware after the five-point calibration that the corners and the
// centre define.
#include "link/calibration_frames.h"
#include "pc/program.h"
#include "rt/time.h"
#include "tools/common/frame.h"
#include "tools/gruven/linearization.h"

namespace {

const char USAGE[] = "25-points linearization\n\nsyntax: prgname device_name baud ";

TargetPosition targets[GRID_POINTS];
uint16_t newGeneration;
char endLetter;
int32_t corrections[2][GRID_POINTS]; // X, then Y
// The old generation's samples at the current point, inside the window.
TouchSample windowSamples[SAMPLES_PER_TARGET];
uint16_t windowCount;

void placeTargets()
{
    for (uint16_t k = 0; k < GRID_POINTS; ++k)
        targets[k] = TargetPosition{GRID_POSITIONS[k % GRID_SIDE], GRID_POSITIONS[k / GRID_SIDE]};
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
    int32_t averageX, averageY;
    averageOf(windowSamples, averageX, averageY);
    corrections[0][k] = oldCorrection(averageX, gridIdealX(k));
    corrections[1][k] = oldCorrection(averageY, gridIdealY(k));
    windowCount = 0;
    targetDone(1);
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

Completion sendLinearization()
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
        if (!mapFourSectors(mappedX, mappedY, corrections[0], corrections[1]))
            return CORNERS_IN_LINE;
        if (!writeWhole(frame, buildCalibrationFrame(frame, measuredX, measuredY, GRID_CORNERS)))
            return FRAME_REFUSED;
    }
    if (!writeWhole(frame, buildCorrectionFrame(frame, corrections[0], corrections[1])))
        return FRAME_REFUSED;
    sleepSeconds(1);
    return FRAMES_SENT;
}

int linearize()
{
    newGeneration = uint16_t(queryGeneration(port));
    endLetter = newGeneration ? 'f' : 'Y';
    placeTargets();
    const ToolProcedure gruven = {newGeneration ? "Ae" : "AX", endLetter, targets, GRID_POINTS,
                                  acceptReport, complete, sendLinearization};
    return calibrationLoop(gruven);
}

} // namespace

int gruvenMain(int argc, char** argv, char** envp) { return toolMain(argc, argv, envp, USAGE, linearize); }

PROGRAM_ENTRY(gruvenMain)
