// The drawing logic of the graphics layer, the same for every adapter:
// driver registry, mode start and end, clipping, Bresenham lines, circles
// with the screen's aspect, bars and 8x8 text over a GraphicsDevice.
#include "gfx/graphics.h"

#include "gfx/device.h"
#include "pc/video.h"

const GraphicsDriver egavgaDriver = {"EGAVGA", 2, {&vgaHighDevice, &egaHighDevice}};
const GraphicsDriver hercDriver = {"HERC", 1, {&herculesHighDevice, nullptr}};

namespace {

constexpr int MAX_DRIVERS = 2;
constexpr int GLYPH_SIZE = 8;
constexpr int FONT_HALF = 128; // characters in each of the BIOS's two tables
// Lines reaching further off the screen than this are cut to it first, so
// that a wild coordinate costs no long walk outside the screen.
constexpr int FAR_OFF_SCREEN = 4096;

const GraphicsDriver* registeredDrivers[MAX_DRIVERS];
int registeredCount;

const GraphicsDevice* device; // null outside graphics mode
int lastResult;
uint8_t textModeBefore;
FarPtr font;      // characters 0..127
FarPtr upperFont; // 128..255; null when the BIOS has none

uint8_t drawColour;
int lineThickness;
int fillPattern;
uint8_t fillColour;

void setDefaults()
{
    drawColour = WHITE;
    lineThickness = NORM_WIDTH;
    fillPattern = SOLID_FILL;
    fillColour = WHITE;
}

int width() { return device->width; }
int height() { return device->height; }

void plotClipped(int x, int y, uint8_t colour)
{
    if (x >= 0 && y >= 0 && x < width() && y < height())
        device->plot(uint16_t(x), uint16_t(y), colour);
}

void spanClipped(int left, int right, int y, uint8_t colour)
{
    if (y < 0 || y >= height())
        return;
    if (left < 0)
        left = 0;
    if (right >= width())
        right = width() - 1;
    if (left <= right)
        device->span(uint16_t(left), uint16_t(right), uint16_t(y), colour);
}

// Columns left..right (at most 8 apart) of rows top..bottom.
void columnsClipped(int left, int right, int top, int bottom, uint8_t colour)
{
    if (left < 0)
        left = 0;
    if (right >= width())
        right = width() - 1;
    if (top < 0)
        top = 0;
    if (bottom >= height())
        bottom = height() - 1;
    if (left <= right && top <= bottom)
        device->column(uint16_t(left), uint16_t(top), uint16_t(bottom), uint8_t(0xFF << (7 - (right - left))),
                       colour);
}

// One point of a line: a thick line is three pixels across its main
// direction (above and below for a flat line, left and right for a steep one).
void plotLinePoint(int x, int y, bool steep)
{
    if (lineThickness != THICK_WIDTH) {
        plotClipped(x, y, drawColour);
    } else if (steep) {
        spanClipped(x - 1, x + 1, y, drawColour);
    } else {
        plotClipped(x, y - 1, drawColour);
        plotClipped(x, y, drawColour);
        plotClipped(x, y + 1, drawColour);
    }
}

int absolute(int v) { return v < 0 ? -v : v; }

bool farOff(int v) { return v < -FAR_OFF_SCREEN || v > FAR_OFF_SCREEN; }

// Cuts the line to the screen with a margin of one pixel (a thick line's
// edge); false when nothing of it is left. Only for far-off end points: the
// cut points are rounded, so a line that is cut may differ from the uncut
// one by a pixel.
bool cutToScreen(int& x1, int& y1, int& x2, int& y2)
{
    double t0 = 0, t1 = 1;
    double dx = double(x2) - x1, dy = double(y2) - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(x1) + 1, double(width()) - x1, double(y1) + 1, double(height()) - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
    }
    double ax = x1 + t0 * dx, ay = y1 + t0 * dy, bx = x1 + t1 * dx, by = y1 + t1 * dy;
    x1 = int(ax < 0 ? ax - 0.5 : ax + 0.5);
    y1 = int(ay < 0 ? ay - 0.5 : ay + 0.5);
    x2 = int(bx < 0 ? bx - 0.5 : bx + 0.5);
    y2 = int(by < 0 ? by - 0.5 : by + 0.5);
    return true;
}

void drawLine(int x1, int y1, int x2, int y2)
{
    if (farOff(x1) || farOff(y1) || farOff(x2) || farOff(y2)) {
        if (!cutToScreen(x1, y1, x2, y2))
            return;
    }
    // Flat and upright lines as runs (a thick one is three runs side by side).
    int half = lineThickness == THICK_WIDTH ? 1 : 0;
    if (y1 == y2) {
        int left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
        for (int y = y1 - half; y <= y1 + half; ++y)
            spanClipped(left, right, y, drawColour);
        return;
    }
    if (x1 == x2) {
        int top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
        columnsClipped(x1 - half, x1 + half, top, bottom, drawColour);
        return;
    }
    int dx = absolute(x2 - x1), dy = -absolute(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    bool steep = -dy > dx;
    int error = dx + dy;
    int x = x1, y = y1;
    for (;;) {
        plotLinePoint(x, y, steep);
        if (x == x2 && y == y2)
            break;
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void plotFour(int cx, int cy, int x, int y)
{
    plotClipped(cx + x, cy + y, drawColour);
    plotClipped(cx - x, cy + y, drawColour);
    plotClipped(cx + x, cy - y, drawColour);
    plotClipped(cx - x, cy - y, drawColour);
}

// Midpoint ellipse, decision values times four so that they stay integers.
void drawEllipse(int cx, int cy, int rx, int ry)
{
    if (rx == 0 || ry == 0) {
        spanClipped(cx - rx, cx + rx, cy, drawColour);
        for (int y = 1; y <= ry; ++y) {
            plotClipped(cx, cy + y, drawColour);
            plotClipped(cx, cy - y, drawColour);
        }
        return;
    }
    const int64_t rx2 = int64_t(rx) * rx, ry2 = int64_t(ry) * ry;
    int x = 0, y = ry;
    int64_t px = 0, py = 2 * rx2 * y;
    int64_t decision = 4 * ry2 - 4 * rx2 * ry + rx2;
    plotFour(cx, cy, x, y);
    while (px < py) {
        ++x;
        px += 2 * ry2;
        if (decision < 0) {
            decision += 4 * (ry2 + px);
        } else {
            --y;
            py -= 2 * rx2;
            decision += 4 * (ry2 + px - py);
        }
        plotFour(cx, cy, x, y);
    }
    decision = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (int64_t(y) - 1) * (y - 1) - 4 * rx2 * ry2;
    while (y > 0) {
        --y;
        py -= 2 * rx2;
        if (decision > 0) {
            decision += 4 * (rx2 - py);
        } else {
            ++x;
            px += 2 * ry2;
            decision += 4 * (rx2 - py + px);
        }
        plotFour(cx, cy, x, y);
    }
}

bool inGraphics()
{
    if (device)
        return true;
    lastResult = grNoInitGraph;
    return false;
}

int textLength(const char* text)
{
    int n = 0;
    while (text && text[n])
        ++n;
    return n;
}

void failInit(int* driver, int code)
{
    lastResult = code;
    *driver = code;
}

// The driver and mode that the hardware answers to, in the order VGA, EGA,
// Hercules; false when none answers.
bool detectHardware(int& driver, int& mode)
{
    if (videoVgaPresent()) {
        driver = VGA;
        mode = VGAHI;
    } else if (videoEgaPresent()) {
        driver = EGA;
        mode = EGAHI;
    } else if (videoHerculesPresent()) {
        driver = HERCMONO;
        mode = HERCMONOHI;
    } else {
        return false;
    }
    return true;
}

} // namespace

int registerfarbgidriver(const GraphicsDriver* driver)
{
    if (driver != &egavgaDriver && driver != &hercDriver) {
        lastResult = grInvalidDriver;
        return grInvalidDriver;
    }
    for (int i = 0; i < registeredCount; ++i)
        if (registeredDrivers[i] == driver)
            return i;
    registeredDrivers[registeredCount] = driver; // two built-in drivers, two slots
    return registeredCount++;
}

void initgraph(int* driver, int* mode, const char*)
{
    if (!driver || !mode) {
        lastResult = grError;
        return;
    }
    int wantedDriver = *driver, wantedMode = *mode;
    if (wantedDriver == DETECT && !detectHardware(wantedDriver, wantedMode)) {
        failInit(driver, grNotDetected);
        return;
    }
    const GraphicsDevice* chosen = nullptr;
    bool driverKnown = false;
    for (int i = 0; i < registeredCount; ++i) {
        for (int k = 0; k < registeredDrivers[i]->deviceCount; ++k) {
            const GraphicsDevice* d = registeredDrivers[i]->devices[k];
            if (d->driverNumber != wantedDriver)
                continue;
            driverKnown = true;
            if (d->modeNumber == wantedMode)
                chosen = d;
        }
    }
    if (!driverKnown) {
        // Any other driver would have to come from a file, and there are none.
        failInit(driver, wantedDriver > 0 ? grFileNotFound : grInvalidDriver);
        return;
    }
    if (!chosen) {
        failInit(driver, grInvalidMode);
        return;
    }
    if (!device)
        textModeBefore = videoMode();
    device = chosen;
    device->enter();
    font = videoFont8x8();
    upperFont = videoFont8x8Upper();
    setDefaults();
    *driver = wantedDriver;
    *mode = wantedMode;
    lastResult = grOk;
}

int graphresult()
{
    int result = lastResult;
    lastResult = grOk;
    return result;
}

const char* grapherrormsg(int errorCode)
{
    switch (errorCode) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics not initialized (initgraph not called)";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Graphics driver not built into the program";
    case grInvalidDriver: return "Invalid graphics driver";
    case grInvalidMode: return "Invalid graphics mode for the selected driver";
    case grError: return "Graphics error (invalid style or pattern)";
    default: return "Unknown graphics error";
    }
}

void closegraph()
{
    if (!device)
        return;
    device->leave(textModeBefore);
    device = nullptr;
}

int getmaxx() { return device ? device->width - 1 : 0; }
int getmaxy() { return device ? device->height - 1 : 0; }

void setcolor(int colour) { drawColour = uint8_t(colour & 0x0F); }
int getcolor() { return drawColour; }

void setlinestyle(int style, unsigned, int thickness)
{
    if (style != SOLID_LINE || (thickness != NORM_WIDTH && thickness != THICK_WIDTH)) {
        lastResult = grError;
        return;
    }
    lineThickness = thickness;
}

void setfillstyle(int pattern, int colour)
{
    if (pattern != SOLID_FILL && pattern != EMPTY_FILL) {
        lastResult = grError;
        return;
    }
    fillPattern = pattern;
    fillColour = uint8_t(colour & 0x0F);
}

void line(int x1, int y1, int x2, int y2)
{
    if (inGraphics())
        drawLine(x1, y1, x2, y2);
}

void rectangle(int left, int top, int right, int bottom)
{
    if (!inGraphics())
        return;
    drawLine(left, top, right, top);
    drawLine(right, top, right, bottom);
    drawLine(right, bottom, left, bottom);
    drawLine(left, bottom, left, top);
}

void circle(int x, int y, int radius)
{
    if (!inGraphics() || radius < 0 || radius > FAR_OFF_SCREEN)
        return;
    // Rounded to the nearest pixel; a thick circle is three circles.
    int first = radius, last = radius;
    if (lineThickness == THICK_WIDTH) {
        first = radius > 0 ? radius - 1 : 0;
        last = radius + 1;
    }
    for (int r = first; r <= last; ++r) {
        int ry = (r * device->aspectX * 2 + device->aspectY) / (2 * device->aspectY);
        drawEllipse(x, y, r, ry);
    }
}

void bar(int left, int top, int right, int bottom)
{
    if (!inGraphics())
        return;
    if (left > right) {
        int t = left;
        left = right;
        right = t;
    }
    if (top > bottom) {
        int t = top;
        top = bottom;
        bottom = t;
    }
    if (top < 0)
        top = 0;
    if (bottom >= height())
        bottom = height() - 1;
    uint8_t colour = fillPattern == SOLID_FILL ? fillColour : uint8_t(BLACK);
    for (int y = top; y <= bottom; ++y)
        spanClipped(left, right, y, colour);
}

void cleardevice()
{
    if (inGraphics())
        device->clear();
}

void putpixel(int x, int y, int colour)
{
    if (inGraphics())
        plotClipped(x, y, uint8_t(colour & 0x0F));
}

int getpixel(int x, int y)
{
    if (!inGraphics() || x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    return device->read(uint16_t(x), uint16_t(y));
}

void outtextxy(int x, int y, const char* text)
{
    if (!inGraphics() || !text)
        return;
    for (int i = 0; text[i]; ++i, x += GLYPH_SIZE) {
        uint8_t c = uint8_t(text[i]);
        bool upper = c >= FONT_HALF;
        if ((upper && farIsNull(upperFont)) || x + GLYPH_SIZE <= 0 || x >= width())
            continue;
        uint8_t rows[GLYPH_SIZE];
        FarPtr table = upper ? upperFont : font;
        farCopyIn(rows, farAdd(table, uint16_t((c % FONT_HALF) * GLYPH_SIZE)), GLYPH_SIZE);
        bool across = x >= 0 && x + GLYPH_SIZE <= width();
        for (int row = 0; row < GLYPH_SIZE; ++row) {
            if (!rows[row] || y + row < 0 || y + row >= height())
                continue;
            if (across) {
                device->pattern(uint16_t(x), uint16_t(y + row), rows[row], drawColour);
                continue;
            }
            for (int column = 0; column < GLYPH_SIZE; ++column)
                if (rows[row] & (0x80 >> column))
                    plotClipped(x + column, y + row, drawColour);
        }
    }
}

int textwidth(const char* text) { return GLYPH_SIZE * textLength(text); }
int textheight(const char*) { return GLYPH_SIZE; }
