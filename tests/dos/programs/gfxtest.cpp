// GFXTEST.EXE: checks the graphics layer on real hardware (DOSBox's VGA or
// Hercules): detection, a few drawings read back with getpixel, the BIOS
// font's two halves, clipping at the edge and the text mode after closegraph. Prints
// "ok <check>" or "FAIL <check>" per check and exits with the number of
// failures; when no graphics hardware answers it prints the error text the
// tools print and exits with 2. "GFXTEST.EXE time" instead prints how long
// drawing takes, in microseconds (scripts/measure/gfx_timing.py): the tools'
// frame's own drawing of the targets and the time-out bar, and the graphics
// layer's operations that SKETO draws with.
#include "gfx/graphics.h"
#include "pc/bios.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "pc/video.h"
#include "rt/format.h"
#include "rt/time.h"
#include "tools/common/frame.h"

namespace {

int failures;

void reportCheck(const char* check, bool passed)
{
    printOut(passed ? "ok %s\n" : "FAIL %s\n", check);
    if (!passed)
        ++failures;
}

bool lit(int x, int y) { return getpixel(x, y) != 0; }

const char* driverName(int driver)
{
    switch (driver) {
    case VGA: return "VGA";
    case EGA: return "EGA";
    case HERCMONO: return "HERCMONO";
    default: return "?";
    }
}

void drawAndCheck(int W, int H, bool monochrome)
{
    setcolor(WHITE);
    line(10, 10, 60, 35);
    reportCheck("line end points", lit(10, 10) && lit(60, 35) && !lit(9, 10) && !lit(61, 35));

    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(100, 50, 200, 50);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    reportCheck("thick line", lit(100, 49) && lit(150, 50) && lit(200, 51) && !lit(150, 48) && !lit(150, 52) &&
                                  !lit(99, 50) && !lit(201, 50));

    setfillstyle(SOLID_FILL, GREEN);
    bar(7, 70, 17, 80);
    int green = monochrome ? 1 : GREEN;
    reportCheck("bar edges", getpixel(7, 70) == green && getpixel(17, 80) == green && getpixel(12, 75) == green &&
                                 !lit(6, 75) && !lit(18, 75) && !lit(12, 69) && !lit(12, 81));

    // The vertical radius as a 4:3 monitor makes the circle round.
    int cx = 320, cy = H / 2, r = 100;
    int ry = (r * 4 * H * 2 + 3 * W) / (2 * 3 * W);
    setcolor(RED);
    circle(cx, cy, r);
    reportCheck("circle", lit(cx + r, cy) && !lit(cx + r + 1, cy) && lit(cx - r, cy) && !lit(cx - r - 1, cy) &&
                              lit(cx, cy - ry) && !lit(cx, cy - ry - 1) && lit(cx, cy + ry) && !lit(cx, cy + ry + 1));

    setcolor(YELLOW);
    outtextxy(300, 10, "A");
    FarPtr glyph = farAdd(videoFont8x8(), 'A' * 8);
    bool same = true, any = false;
    for (int row = 0; row < 8; ++row) {
        uint8_t bits = farRead8(farAdd(glyph, uint16_t(row)));
        for (int column = 0; column < 8; ++column) {
            bool set = bits & (0x80 >> column);
            any = any || set;
            same = same && (lit(300 + column, 10 + row) == set);
        }
    }
    reportCheck("text from the BIOS font", same && any);

    // A box corner from the upper half; blank where the BIOS has none.
    outtextxy(320, 10, "\xC9");
    FarPtr upper = videoFont8x8Upper();
    same = true;
    any = false;
    for (int row = 0; row < 8; ++row) {
        uint8_t bits = farIsNull(upper) ? 0 : farRead8(farAdd(upper, uint16_t((0xC9 - 128) * 8 + row)));
        any = any || bits;
        for (int column = 0; column < 8; ++column)
            same = same && (lit(320 + column, 10 + row) == bool(bits & (0x80 >> column)));
    }
    if (farIsNull(upper))
        reportCheck("no upper half, blank", same);
    else
        reportCheck("upper half from the BIOS font", same && any);

    setcolor(WHITE);
    line(W - 10, 120, W + 10, 120);
    reportCheck("clipped at the right edge", lit(W - 1, 120) && !lit(0, 121));

    cleardevice();
    reportCheck("cleardevice", !lit(10, 10) && !lit(150, 50) && !lit(12, 75) && !lit(cx + r, cy) && !lit(W - 1, 120));
}

// The frame's procedure for the drawing it is timed on: the current target
// animated, the other one drawn as a cross.
const TargetPosition TIMED_TARGETS[2] = {{1000, 800}, {300, 600}};
const ToolProcedure TIMED_PROCEDURE = {"", 0, TIMED_TARGETS, 2, nullptr, nullptr, nullptr};
// Four of the twelve seconds of the time-out gone: the bar a third short.
enum : uint32_t { BAR_ELAPSED_TICKS = 73 };

void prepareFrame()
{
    procedure = &TIMED_PROCEDURE;
    screenW = uint16_t(getmaxx() + 1);
    screenH = uint16_t(getmaxy() + 1);
    currentTarget = 0;
    timerStart(0);
    lastActivity = clockTicks() - BAR_ELAPSED_TICKS;
}

// The operations timed: the frame's own, and the graphics layer's as SKETO
// uses them.
void clearScreen() { cleardevice(); }
void frameTimeoutBar() { timeoutBar(); }
void frameAnimatedTarget() { animateTarget(RED, WHITE); }
void buttonBar()
{
    setfillstyle(SOLID_FILL, BLACK);
    bar(166, 180, 240, 235);
}
void buttonLabel() { outtextxy(190, 204, "Clear"); }
void strokeEnd() { circle(400, 300, 2); }

struct TimedOperation {
    const char* name;
    void (*draw)();
    uint16_t repeats;
};

const TimedOperation TIMED[] = {
    {"cleardevice", clearScreen, 60},
    {"time-out bar", frameTimeoutBar, 200},
    {"target cross", drawTargets, 400},
    {"animated target", frameAnimatedTarget, 400},
    {"bar 75x56", buttonBar, 100},
    {"text of 5", buttonLabel, 100},
    {"circle radius 2", strokeEnd, 1000},
};

constexpr uint32_t MICROSECONDS_PER_TICK = 54925;

void timeOperations()
{
    prepareFrame();
    for (const TimedOperation& op : TIMED) {
        // Starts on a tick edge, so that the count misses at most one tick.
        uint32_t edge = biosTicks();
        while (biosTicks() == edge) {
        }
        uint32_t start = biosTicks();
        for (uint16_t i = 0; i < op.repeats; ++i)
            op.draw();
        uint32_t ticks = biosTicks() - start;
        printOut("time %s %lu us\n", op.name, (unsigned long)(ticks * MICROSECONDS_PER_TICK / op.repeats));
    }
}

} // namespace

int gfxtestMain(int argc, char** argv, char**)
{
    uint8_t textMode = videoMode();
    registerfarbgidriver(&egavgaDriver);
    registerfarbgidriver(&hercDriver);
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    int result = graphresult();
    if (result != grOk) {
        printOut("Graphics error: %s\n", grapherrormsg(result));
        return 2;
    }
    int W = getmaxx() + 1, H = getmaxy() + 1;
    if (argc > 1 && argv[1][0] == 't') {
        timeOperations();
        closegraph();
        printOut("driver %s %dx%d\n", driverName(driver), W, H);
        return 0;
    }
    drawAndCheck(W, H, driver == HERCMONO);
    closegraph();
    printOut("driver %s %dx%d\n", driverName(driver), W, H);
    reportCheck("text mode back", videoMode() == textMode);
    printOut("%d failures\n", failures);
    return failures;
}

PROGRAM_ENTRY(gfxtestMain)
