// What the graphics tools share beyond the start-up (start.h): the controller
// handshake and firmware query, the graphics start, the polling main loop
// with its tick and time-out bar, report collection, sample averaging at a
// target and the drawing of targets.
#pragma once
#include <stdint.h>

#include "link/link.h"
#include "port/port.h"
#include "tools/common/start.h"

enum : uint16_t {
    SCALE_2048 = 2048,       // target positions and raw coordinates
    SAMPLES_PER_TARGET = 100,
    JITTER_LIMIT = 24,       // largest step between two samples kept together
    MAX_TARGETS = 25,
    PORT_BATCH = 100,        // bytes read from the port per pass
};

// A target in the 2048 scale; v counts from the top of the screen.
struct TargetPosition {
    uint16_t h, v;
};

struct TouchSample {
    int16_t x, y;
};

// What a completion step leaves: the exit code, and the line to print once
// the screen is back in text mode (the mode change would clear it), or none.
struct Completion {
    int exitCode;
    const char* lastWords;
};

// The outcomes of the tools that store their result in the controller.
extern const Completion FRAMES_SENT;     // 0, "OK"
extern const Completion FRAME_REFUSED;   // 1, "write failed"
extern const Completion CORNERS_IN_LINE; // 5, "corners in line: nothing stored"

// A tool's part of the frame.
struct ToolProcedure {
    const char* openingLetters; // sent by handshake, each as a command
    char endLetter;             // sent on Esc and time-out
    const TargetPosition* targets;
    uint16_t targetCount;
    void (*acceptReport)(const uint8_t* report);
    bool (*complete)();        // the procedure has just completed
    // Runs once in the main loop, right after the procedure completed.
    Completion (*completionStep)();
    // Targets in use are every this many of the list (PERIX: the even k of
    // its 3 x 3 grid); a completed target advances currentTarget as far.
    int16_t targetStep = 1;
};

// Tool state.
extern uint16_t screenW, screenH;
extern int16_t currentTarget;
extern int16_t phase;
extern double tickInterval;   // seconds; 0 = no ticks
extern uint32_t lastTick;     // clock values, 18.2 per second
extern uint32_t lastActivity; // the port last delivered a byte
extern double timeoutLimit;   // seconds
extern ReportAssembler report;
extern TouchSample samples[SAMPLES_PER_TARGET];
extern uint16_t sampleCount;
extern TouchSample previousPosition;
// Averages of the targets done so far, by target index.
extern int32_t measuredX[MAX_TARGETS], measuredY[MAX_TARGETS];
extern const ToolProcedure* procedure;

// Sends the opening letters and waits up to timeout seconds for SOH 'A' CR,
// passing over touch reports. 0 = echoed; 1 = no response ("no response"
// printed) or a wrong byte after the SOH (nothing printed).
int16_t handshake(const char* openingLetters, double timeout);
// 1 = the firmware's version (reply to 'H', tools/common/version.h) is
// 1.1.0 or later, else 0.
int16_t queryGeneration(PortHandle handle);

// 0 = graphics on; -1 = failed, message shown and a key waited for.
int16_t graphicsStart();

void timerStart(double interval);
int16_t timerTick();
// Redraws the bar along the bottom row; 1 once the time-out has expired.
int16_t timeoutBar();

// Reads a batch from the port and assembles reports for the procedure's
// acceptReport; 1 when the procedure has just completed (the rest of the
// batch is dropped), else 0.
int16_t collectReports();

// Sample averaging at the current target: true when the target has just got
// its 100 steady samples (average stored, then targetDone).
bool averageSample(const uint8_t* report, int16_t step);
// The averages of a target's samples: the 32-bit sums divided with truncation.
void averageOf(const TouchSample (&taken)[SAMPLES_PER_TARGET], int32_t& x, int32_t& y);
// A target done: BEL, currentTarget advanced by step, the screen cleared and
// the targets redrawn.
void targetDone(int16_t step);

// Target position in pixels.
int16_t targetPixelX(uint16_t h);
int16_t targetPixelY(uint16_t v);
void drawCross(int16_t x, int16_t y, int16_t thickness, int16_t arm, int16_t colour);
void drawTargets();
void animateTarget(int16_t mark, int16_t other);

// The main loop of the calibration tools: handshake, graphics, targets, then
// keys, reports and ticks until the procedure completes (its completion
// step's exit code), Esc (3) or the time-out (4). Returns the exit code.
int calibrationLoop(const ToolProcedure& tool);

// The end letter, waited for (bounded) until it has left the port, so that
// closing the port does not cut it off.
void sendEndLetter(char letter);
