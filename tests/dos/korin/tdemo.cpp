// TDEMO.EXE [SECONDS] [RELEASES]: shows the touch screen working as a mouse.
// Clears the text screen, shows the driver's cursor and keeps a status line
// with the position and the buttons as INT 33h reports them; every press
// and release is logged on the screen, and the path of a held button is
// drawn. Ends on a key, after SECONDS (default 60), or once RELEASES left
// releases were seen (default: no limit), then prints what it saw.
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/hw/vga.h"
#include "pc/interrupts.h"
#include "tests/mouse_call.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/convert.h"
#include "rt/format.h"
#include "rt/text.h"

namespace {

enum : uint16_t {
    COLUMNS = 80,
    ROWS = 25,
    LOG_TOP = 3,
    ATTR_TEXT = 0x07,
    ATTR_TITLE = 0x1F,
    ATTR_PATH = 0x0E,
    MAX_LOG = 32,
    PRESS_OR_RELEASE = 0x1E,
};

struct Event {
    uint16_t ax, bx;
    int16_t x, y;
};
Event log[MAX_LOG];
volatile uint16_t logged;
volatile uint16_t lost;
uint16_t shown;

// The handler's CX, DX are the cursor before the report moved it; the
// report's own position is in the press or release record, which the
// handler asks for: an INT 33h call from inside the touch processing.
void onEvent(EntryFrame& frame)
{
    uint16_t ax = frame.ax();
    uint16_t button = ax & (8 | 16) ? 1 : 0;
    Regs at = mouse(ax & (2 | 8) ? 5 : 6, button);
    if (logged < MAX_LOG)
        log[logged++] = Event{ax, frame.bx(), int16_t(at.cx), int16_t(at.dx)};
    else
        ++lost;
}

} // namespace

PC_ENTRY_STACK(demoStack, 512);
PC_FAR_ENTRY(demoEvent, onEvent, demoStack);

namespace {

void put(uint16_t row, uint16_t column, const char* text, uint8_t attr)
{
    FarPtr screen = textVideoMemory(biosVideoMode() == VIDEO_MODE_TEXT_MONO);
    FarPtr cell = farAdd(screen, uint16_t((row * COLUMNS + column) * 2));
    for (; *text && column < COLUMNS; ++text, ++column, cell = farAdd(cell, 2))
        farWrite16(cell, uint16_t(attr << 8 | uint8_t(*text)));
}

void line(uint16_t row, const char* text, uint8_t attr)
{
    char padded[COLUMNS + 1];
    formatTo(padded, sizeof padded, "%-80s", text);
    put(row, 0, padded, attr);
}

// Sets 80 x 25 text mode, which clears the screen.
void clearTextScreen()
{
    Regs video{};
    video.ax = 0x0003;
    int86(0x10, video);
}

const char* eventName(uint16_t ax)
{
    return ax & 2 ? "left pressed" : ax & 4 ? "left released" : ax & 8 ? "right pressed" : "right released";
}

int tdemoMain(int argc, char** argv, char** envp)
{
    uint32_t seconds = uint32_t(argc > 1 ? textToLong(argv[1]) : 60);
    uint16_t wanted = uint16_t(argc > 2 ? textToLong(argv[2]) : 0);
    if (farCodeIsNull(getVector(MOUSE_VECTOR)) || mouse(0).ax != 0xFFFF) {
        printOut("no mouse driver\n");
        return 1;
    }
    clearTextScreen();
    line(0, " Touch demo: touch the screen; the cursor follows, a held button draws. Any key ends.", ATTR_TITLE);
    FarCode handler = PC_ENTRY_ADDRESS(demoEvent);
    mouse(0x0C, 0, PRESS_OR_RELEASE, handler.offset, handler.segment);
    mouse(1);

    uint16_t presses = 0, releases = 0, moves = 0, logRow = LOG_TOP;
    char shownStatus[COLUMNS + 1] = "";
    int16_t lastX = -1, lastY = -1, minX = 32767, minY = 32767, maxX = -1, maxY = -1;
    uint32_t began = biosTicks();
    uint32_t limit = seconds * 182 / 10;
    while (biosTicks() - began < limit && !biosKeyAvailable() && !(wanted && releases >= wanted)) {
        Regs now = mouse(3);
        int16_t x = int16_t(now.cx), y = int16_t(now.dx);
        if (x != lastX || y != lastY) {
            ++moves;
            lastX = x;
            lastY = y;
            if (x < minX) minX = x;
            if (y < minY) minY = y;
            if (x > maxX) maxX = x;
            if (y > maxY) maxY = y;
            if (now.bx & 1) {
                mouse(2);
                uint16_t row = uint16_t(y / 8), col = uint16_t(x / 8);
                if (row >= LOG_TOP && row < ROWS && col < COLUMNS - 40)
                    put(row, col, "*", ATTR_PATH);
                mouse(1);
            }
        }
        char status[COLUMNS + 1];
        formatTo(status, sizeof status, " x=%3d y=%3d  left %s  right %s   presses %d  releases %d", x, y,
                 now.bx & 1 ? "DOWN" : "up  ", now.bx & 2 ? "DOWN" : "up  ", presses, releases);
        // Redrawn only when it changed: the cursor is hidden while it is.
        if (compareText(status, shownStatus) != 0) {
            mouse(2);
            line(1, status, ATTR_TEXT);
            mouse(1);
            copyText(shownStatus, sizeof shownStatus, status);
        }
        uint16_t n;
        {
            InterruptGuard guard;
            n = logged;
        }
        for (; shown < n; ++shown) {
            const Event& e = log[shown];
            if (e.ax & 2)
                ++presses;
            if (e.ax & 4)
                ++releases;
            char text[COLUMNS + 1];
            formatTo(text, sizeof text, "%-15s at %d,%d", eventName(e.ax), e.x, e.y);
            mouse(2);
            put(logRow, COLUMNS - 38, text, ATTR_TEXT);
            mouse(1);
            logRow = logRow + 1 < ROWS ? uint16_t(logRow + 1) : uint16_t(LOG_TOP);
        }
    }
    if (biosKeyAvailable())
        biosReadKey();
    mouse(2);
    mouse(0x0C, 0, 0, 0, 0);
    clearTextScreen(); // the summary on a clean screen
    for (uint16_t i = 0; i < shown; ++i)
        printOut("%s at %d,%d\n", eventName(log[i].ax), log[i].x, log[i].y);
    if (lost)
        printOut("%d events not logged\n", lost);
    printOut("saw %d presses, %d releases, %d positions\n", presses, releases, moves);
    if (moves)
        printOut("cursor went over x %d..%d, y %d..%d and rests at %d,%d\n", minX, maxX, minY, maxY, lastX, lastY);
    return 0;
}

} // namespace

PROGRAM_ENTRY(tdemoMain)
