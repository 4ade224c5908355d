// The graphics tools' frame: handshake, graphics start, timer and time-out
// bar, report collection, sample averaging, targets, main loop.
#include "tools/common/frame.h"

#include "gfx/graphics.h"
#include "pc/bios.h"
#include "pc/loop_timing.h"
#include "rt/dos_guard.h"
#include "rt/format.h"
#include "rt/time.h"
#include "tools/common/version.h"

namespace {
const double TIMEOUT_SECONDS = 12.0;
} // namespace

uint16_t screenW, screenH;
int16_t currentTarget;
int16_t phase = 10;
double tickInterval;
uint32_t lastTick;
uint32_t lastActivity;
double timeoutLimit = TIMEOUT_SECONDS;
ReportAssembler report;
TouchSample samples[SAMPLES_PER_TARGET];
uint16_t sampleCount;
TouchSample previousPosition;
int32_t measuredX[MAX_TARGETS], measuredY[MAX_TARGETS];
const ToolProcedure* procedure;

const Completion FRAMES_SENT = {TOOL_OK, "OK"};
const Completion FRAME_REFUSED = {TOOL_WRITE_FAILED, WRITE_FAILED_WORDS};
const Completion CORNERS_IN_LINE = {TOOL_REFUSED, "corners in line: nothing stored"};

namespace {

const double TICKS_PER_SECOND = 18.2;
const double HANDSHAKE_TIMEOUT = 2.0;
const double ANIMATION_TICK = 0.16;

enum : uint16_t {
    CROSS_ARM = 10,
    ANIMATION_SQUARES = 5,
    ANIMATION_STEP = 3,    // pixels between the squares' half-sides
    DRAIN_WAIT_MS = 500,   // longest wait for the end letter to leave
};

double secondsSince(uint32_t then)
{
    return double(clockTicks() - then) / TICKS_PER_SECOND;
}

// Empties the receive queue; a stream cannot outrun the reads, but the loop
// ends in any case.
void dropReceived()
{
    uint8_t bytes[PORT_BATCH];
    for (uint16_t reads = 0; reads <= QUEUE_SIZE / PORT_BATCH; ++reads)
        if (portRead(port, bytes, sizeof bytes) <= 0)
            return;
}

} // namespace

int16_t handshake(const char* openingLetters, double timeout)
{
    // A finger on the panel sends reports, whose data bytes may hold SOH,
    // 'A' and CR. What arrived before the 'A' was sent cannot be its echo
    // (after the firmware query's second the queue holds reports cut by its
    // overflow), nor can what arrives before the 'A' has left the port: the
    // tail of a report already on its way. A sync byte starts a report that
    // is skipped whole.
    dropReceived();
    const char* letter = openingLetters;
    if (*letter)
        sendCommand(port, *letter++);
    bool firstLetterLeft = false;
    static const uint8_t echo[3] = {SOH, 'A', CR};
    uint16_t matched = 0;
    uint16_t reportLeft = 0;
    uint32_t start = clockTicks();
    for (;;) {
        if (secondsSince(start) >= timeout) {
            printOut("no response\n");
            return 1;
        }
        if (!firstLetterLeft && portIoctl(port, PORT_OUTPUT_PENDING, 0, 0) == 0) {
            firstLetterLeft = true;
            for (; *letter; ++letter)
                sendCommand(port, *letter);
        }
        uint8_t bytes[PORT_BATCH];
        int16_t n = portRead(port, bytes, sizeof bytes);
        for (int16_t i = 0; i < n; ++i) {
            uint8_t b = bytes[i];
            if (b & REPORT_SYNC) {
                reportLeft = REPORT_SIZE - 1;
                continue;
            }
            if (reportLeft > 0) {
                --reportLeft;
                continue;
            }
            if (!firstLetterLeft)
                continue;
            if (b == SOH) { // also when a tail's last byte was taken for one
                matched = 1;
                continue;
            }
            if (matched == 0)
                continue;
            if (b != echo[matched])
                return 1;
            if (++matched == sizeof echo)
                return 0;
        }
    }
}

int16_t queryGeneration(PortHandle handle)
{
    sendCommand(handle, 'H');
    sleepSeconds(1);
    uint8_t bytes[PORT_BATCH];
    return replyShowsNewGeneration(bytes, portRead(handle, bytes, sizeof bytes));
}

int16_t graphicsStart()
{
    int code = registerfarbgidriver(&egavgaDriver);
    if (code >= 0)
        code = registerfarbgidriver(&hercDriver);
    if (code >= 0) {
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        code = graphresult();
        if (code == grOk)
            return 0;
    }
    printOut("Graphics error: %s\n", grapherrormsg(code));
    printOut("Press any key to halt:");
    biosReadKey();
    return -1;
}

void timerStart(double interval)
{
    tickInterval = interval;
    lastTick = clockTicks();
    lastActivity = clockTicks();
    timeoutLimit = TIMEOUT_SECONDS;
}

int16_t timerTick()
{
    if (tickInterval == 0)
        return 0;
    if (secondsSince(lastTick) > tickInterval) {
        lastTick = clockTicks();
        return 1;
    }
    return 0;
}

int16_t timeoutBar()
{
    double elapsed = secondsSince(lastActivity);
    int bottom = screenH - 1;
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setcolor(BLACK);
    line(0, bottom, screenW, bottom);
    setcolor(RED);
    // Past the limit the red part has gone; the cap keeps the conversion in range.
    double x = elapsed < timeoutLimit ? screenW * elapsed / timeoutLimit : double(screenW);
    line(int(x), bottom, screenW, bottom);
    return elapsed >= timeoutLimit;
}

int16_t collectReports()
{
    if (procedure->complete())
        return 0;
    uint8_t bytes[PORT_BATCH];
    int16_t n = portRead(port, bytes, sizeof bytes);
    if (n > 0)
        lastActivity = clockTicks();
    for (int16_t i = 0; i < n; ++i) {
        if (!report.add(bytes[i]))
            continue;
        procedure->acceptReport(report.packet);
        if (procedure->complete())
            return 1;
    }
    return 0;
}

bool averageSample(const uint8_t* packet, int16_t step)
{
    int16_t x = int16_t(reportX(packet));
    int16_t y = int16_t(reportY(packet));
    int16_t dx = int16_t(x - previousPosition.x);
    int16_t dy = int16_t(y - previousPosition.y);
    previousPosition = TouchSample{x, y};
    if (dx < -int16_t(JITTER_LIMIT) || dx > JITTER_LIMIT || dy < -int16_t(JITTER_LIMIT) || dy > JITTER_LIMIT) {
        sampleCount = 0;
        return false;
    }
    samples[sampleCount++] = TouchSample{x, y};
    if (sampleCount < SAMPLES_PER_TARGET)
        return false;
    if (currentTarget >= 0 && currentTarget < MAX_TARGETS)
        averageOf(samples, measuredX[currentTarget], measuredY[currentTarget]);
    targetDone(step);
    sampleCount = 0;
    return true;
}

void averageOf(const TouchSample (&taken)[SAMPLES_PER_TARGET], int32_t& x, int32_t& y)
{
    int32_t sumX = 0, sumY = 0;
    for (const TouchSample& s : taken) {
        sumX += s.x;
        sumY += s.y;
    }
    x = sumX / SAMPLES_PER_TARGET;
    y = sumY / SAMPLES_PER_TARGET;
}

void targetDone(int16_t step)
{
    writeOut("\a");
    currentTarget = int16_t(currentTarget + step);
    cleardevice();
    drawTargets();
}

int16_t targetPixelX(uint16_t h) { return int16_t(int32_t(h) * screenW / SCALE_2048); }
int16_t targetPixelY(uint16_t v) { return int16_t(int32_t(v) * screenH / SCALE_2048); }

void drawCross(int16_t x, int16_t y, int16_t thickness, int16_t arm, int16_t colour)
{
    setcolor(colour);
    setlinestyle(SOLID_LINE, 0, thickness);
    line(x - arm, y, x + arm, y);
    line(x, y - arm, x, y + arm);
}

void drawTargets()
{
    setcolor(WHITE);
    for (uint16_t k = 0; k < procedure->targetCount; k = uint16_t(k + procedure->targetStep)) {
        if (int16_t(k) == currentTarget)
            continue;
        const TargetPosition& t = procedure->targets[k];
        drawCross(targetPixelX(t.h), targetPixelY(t.v), THICK_WIDTH, CROSS_ARM,
                  int16_t(k) > currentTarget ? BLUE : YELLOW);
    }
}

void animateTarget(int16_t mark, int16_t other)
{
    if (currentTarget < 0 || currentTarget >= int16_t(procedure->targetCount))
        return;
    const TargetPosition& t = procedure->targets[currentTarget];
    int cx = targetPixelX(t.h), cy = targetPixelY(t.v);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    for (int i = 0; i < ANIMATION_SQUARES; ++i) {
        setcolor((i + phase) % ANIMATION_SQUARES == 0 ? mark : other);
        int half = ANIMATION_STEP * i;
        rectangle(cx - half, cy - half, cx + half, cy + half);
    }
    ++phase;
}

void sendEndLetter(char letter)
{
    sendCommand(port, letter);
    waitUntilSent(DRAIN_WAIT_MS);
}

int calibrationLoop(const ToolProcedure& tool)
{
    procedure = &tool;
    if (handshake(tool.openingLetters, HANDSHAKE_TIMEOUT))
        return TOOL_NO_RESPONSE;
    if (graphicsStart()) {
        // The controller took the handshake as the start of a calibration.
        sendEndLetter(tool.endLetter);
        return TOOL_GRAPHICS_FAILED;
    }
    screenW = uint16_t(getmaxx() + 1);
    screenH = uint16_t(getmaxy() + 1);
    drawTargets();
    timerStart(ANIMATION_TICK);
    Completion result = {TOOL_OK, nullptr};
    for (;;) {
        markLoopPass();
        // Ctrl-Break and Ctrl-C count as Esc, also when their key arrives
        // after breakRequested looked.
        bool escape = breakRequested();
        if (!escape && biosKeyAvailable()) {
            uint16_t key = biosReadKey();
            escape = (key & 0xFF) == KEY_ESCAPE || isBreakKey(key);
        }
        if (escape) {
            sendEndLetter(tool.endLetter);
            result.exitCode = TOOL_USER_BREAK;
            break;
        }
        if (collectReports()) {
            result = tool.completionStep();
            break;
        }
        if (timerTick()) {
            animateTarget(RED, WHITE);
            if (timeoutBar()) {
                sendEndLetter(tool.endLetter);
                result.exitCode = TOOL_TIMEOUT;
                break;
            }
        }
    }
    closegraph();
    markLoopEnd();
    if (result.lastWords)
        printOut("%s\n", result.lastWords);
    return result.exitCode;
}
