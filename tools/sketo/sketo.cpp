// SKETO: the full-screen draw test. Shows a reference grid and the buttons
// "Clear" and "Exit" and draws every touch stroke as it arrives: a green
// mark where it starts, yellow lines along it, a red circle where it ends.
#include "gfx/graphics.h"
#include "link/calibration_frames.h"
#include "pc/bios.h"
#include "pc/program.h"
#include "rt/dos_guard.h"
#include "rt/text.h"
#include "tools/common/frame.h"

namespace {

const char USAGE[] = "\n== Full-screen Draw Test ==\n\nsyntax: prgname device_name [baud]";

enum : uint16_t {
    GRID_CELLS = 4,
    GRID_CROSS_ARM = 8,
    START_MARK_ARM = 2,
    END_CIRCLE_RADIUS = 2,
    LABEL_SIZE = 50,
};

struct Button {
    uint16_t pressed;
    double left, top, right, bottom; // fractions of the screen, top from the top
    uint16_t colour;
    uint16_t fillColour;
    char label[LABEL_SIZE];
    void (*action)();
    Button* next;
};

uint16_t inStroke;
int lastX, lastY;
uint16_t exitRequested;

void requestExit() { exitRequested = 1; }
void clearScreen();

Button clearButton = {0, 0.26, 0.375, 0.375, 0.49, 0, 0, "Clear", clearScreen, nullptr};
Button exitButton = {0, 0.625, 0.375, 0.74, 0.49, 0, 0, "Exit", requestExit, &clearButton};
Button* const buttons = &exitButton;

void drawGrid()
{
    setcolor(GREEN);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    for (uint16_t i = 0; i < GRID_CELLS; ++i) {
        int x = uint16_t(i * (screenW - 1)) / GRID_CELLS;
        int y = uint16_t(i * (screenH - 1)) / GRID_CELLS;
        line(x, 0, x, screenH - 1);
        line(0, y, screenW - 1, y);
    }
    rectangle(0, 0, screenW - 1, screenH - 1);
    setcolor(YELLOW);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    for (uint16_t i = 0; i < GRID_SIDE; ++i) {
        for (uint16_t j = 0; j < GRID_SIDE; ++j) {
            int a = targetPixelX(GRID_POSITIONS[j]);
            int b = targetPixelY(GRID_POSITIONS[i]);
            line(a - GRID_CROSS_ARM, b, a + GRID_CROSS_ARM, b);
            line(a, b - GRID_CROSS_ARM, a, b + GRID_CROSS_ARM);
        }
    }
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

void drawButtons()
{
    for (Button* b = buttons; b; b = b->next) {
        int tw = textwidth(b->label), th = textheight(b->label);
        setcolor(b->colour);
        setfillstyle(SOLID_FILL, b->fillColour);
        int l = int(screenW * b->left), t = int(screenH * b->top);
        int r = int(screenW * b->right), bottom = int(screenH * b->bottom);
        bar(l, t, r, bottom);
        rectangle(l, t, r, bottom);
        outtextxy((l + r) / 2 - tw / 2 + 2, (t + bottom) / 2 - th / 2, b->label);
    }
}

void clearScreen()
{
    cleardevice();
    drawGrid();
    drawButtons();
}

bool inside(const Button& b, double x, double y)
{
    return b.left < x && x < b.right && b.top < y && y < b.bottom;
}

void pressTest(int px, int py)
{
    double x = double(px) / screenW, y = double(py) / screenH;
    for (Button* b = buttons; b; b = b->next)
        b->pressed = inside(*b, x, y);
}

void releaseTest(int px, int py)
{
    double x = double(px) / screenW, y = double(py) / screenH;
    for (Button* b = buttons; b; b = b->next) {
        if (inside(*b, x, y) && b->pressed)
            b->action();
        b->pressed = 0;
    }
}

void drawReport(const uint8_t* packet)
{
    int px = int(int32_t(reportX(packet)) * screenW / SCALE_2048);
    int py = int(screenH - int32_t(reportY(packet)) * screenH / SCALE_2048);
    if (reportTouched(packet)) {
        if (!inStroke) {
            setcolor(GREEN);
            line(px - START_MARK_ARM, py, px + START_MARK_ARM, py);
            line(px, py - START_MARK_ARM, px, py + START_MARK_ARM);
            pressTest(px, py);
        } else {
            setcolor(YELLOW);
            line(px, py, lastX, lastY);
        }
        lastX = px;
        lastY = py;
        inStroke = 1;
        return;
    }
    inStroke = 0;
    setcolor(YELLOW);
    line(lastX, lastY, px, py);
    setcolor(RED);
    circle(px, py, END_CIRCLE_RADIUS);
    line(px, py, px, py);
    releaseTest(px, py);
}

bool neverComplete() { return false; }
Completion noCompletion() { return Completion{TOOL_OK, nullptr}; }

const ToolProcedure sketo = {"", 0, nullptr, 0, drawReport, neverComplete, noCompletion};

int drawTest()
{
    procedure = &sketo;
    if (graphicsStart())
        return TOOL_OK;
    screenW = uint16_t(getmaxx() + 1);
    screenH = uint16_t(getmaxy() + 1);
    for (Button* b = buttons; b; b = b->next) {
        b->colour = YELLOW;
        b->fillColour = BLACK;
    }
    drawGrid();
    drawButtons();
    // Ctrl-Break and Ctrl-C end the test as Esc does.
    while (!exitRequested && !breakRequested()) {
        if (biosKeyAvailable()) {
            uint16_t bios = biosReadKey();
            uint8_t key = uint8_t(bios);
            if (key == KEY_ESCAPE || isBreakKey(bios))
                break;
            if (key == ' ')
                clearScreen();
        }
        collectReports();
    }
    closegraph();
    return TOOL_OK;
}

} // namespace

int sketoMain(int argc, char** argv, char** envp)
{
    return toolMain(argc, argv, envp, USAGE, drawTest);
}

PROGRAM_ENTRY(sketoMain)
