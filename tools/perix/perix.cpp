// PERIX: five-point calibration stored in the controller. The user touches
// the corners and the centre of a 3 x 3 grid; the averaged raw positions go
// to the controller in one calibration-points frame.
#include "link/calibration_frames.h"
#include "pc/program.h"
#include "rt/time.h"
#include "tools/common/frame.h"

namespace {

const char USAGE[] = "5-points calibration\n\nsyntax: prgname device_name baud ";

enum : uint16_t {
    GRID_N = 3,
    GRID_TARGETS = GRID_N * GRID_N, // k = 3 x row + column; the even k are used
    TARGET_STEP = 2,
    LAST_TARGET = 8,
};

// Positions for column and row 0, 1, 2. New firmware: the corners and the
// centre of the linearization grid, where GRUVEN measures the points of its
// own calibration frame.
const uint16_t NEW_POSITIONS[GRID_N] = {GRID_POSITIONS[0], GRID_POSITIONS[GRID_SIDE / 2],
                                        GRID_POSITIONS[GRID_SIDE - 1]};
const uint16_t OLD_POSITIONS[GRID_N] = {255, 1023, 1792};

// Top-left 0, top-right 2, centre 4, bottom-left 6, bottom-right 8.
const CalibrationCorners CORNERS = {6, 8, 2, 0, 4};

TargetPosition targets[GRID_TARGETS];

void placeTargets(const uint16_t (&positions)[GRID_N])
{
    for (uint16_t k = 0; k < GRID_TARGETS; ++k)
        targets[k] = TargetPosition{positions[k % GRID_N], positions[k / GRID_N]};
}

// No touch-bit test and no lift between targets: lift-off reports count.
void acceptReport(const uint8_t* packet) { averageSample(packet, TARGET_STEP); }

bool complete() { return currentTarget > LAST_TARGET; }

Completion sendCalibration()
{
    timerStart(0);
    sendCommand(port, 'f');
    sleepSeconds(1);
    // A finger held through two targets gives two equal corners.
    if (cornersInLine(measuredX, measuredY, CORNERS))
        return CORNERS_IN_LINE;
    uint8_t frame[DATA_FRAME_BUFFER_SIZE];
    if (!writeWhole(frame, buildCalibrationFrame(frame, measuredX, measuredY, CORNERS)))
        return FRAME_REFUSED;
    sleepSeconds(1);
    return FRAMES_SENT;
}

const ToolProcedure perix = {"Ae", 'f', targets, GRID_TARGETS, acceptReport, complete, sendCalibration, TARGET_STEP};

int calibrate()
{
    placeTargets(queryGeneration(port) ? NEW_POSITIONS : OLD_POSITIONS);
    return calibrationLoop(perix);
}

} // namespace

int perixMain(int argc, char** argv, char** envp) { return toolMain(argc, argv, envp, USAGE, calibrate); }

PROGRAM_ENTRY(perixMain)
