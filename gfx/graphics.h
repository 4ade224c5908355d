// The suite's graphics layer: a small BGI-style C interface over EGA/VGA
// (640x480 or 640x350, 16 colours) and Hercules (720x348, monochrome), with
// the drivers built into the program and registered by the caller.
#pragma once
#include <stdint.h>

// Colour numbers. On Hercules every colour but BLACK lights the pixel.
enum GraphicsColour : int {
    BLACK = 0,
    BLUE = 1,
    GREEN = 2,
    CYAN = 3,
    RED = 4,
    MAGENTA = 5,
    BROWN = 6,
    LIGHTGRAY = 7,
    DARKGRAY = 8,
    LIGHTBLUE = 9,
    LIGHTGREEN = 10,
    LIGHTCYAN = 11,
    LIGHTRED = 12,
    LIGHTMAGENTA = 13,
    YELLOW = 14,
    WHITE = 15,
};

// Driver numbers for initgraph (DETECT picks one from the hardware) and the
// modes of each.
enum GraphicsDriverNumber : int {
    DETECT = 0,
    EGA = 3,
    HERCMONO = 7,
    VGA = 9,
};
enum GraphicsMode : int {
    EGAHI = 1,      // 640x350, 16 colours
    VGAHI = 2,      // 640x480, 16 colours
    HERCMONOHI = 0, // 720x348, monochrome
};

// Results that graphresult gives (0 = success, negative = failure).
enum GraphicsResult : int {
    grOk = 0,
    grNoInitGraph = -1,
    grNotDetected = -2,
    grFileNotFound = -3,
    grInvalidDriver = -4,
    grInvalidMode = -10,
    grError = -11,
};

enum LineStyle : int { SOLID_LINE = 0 };
enum LineWidth : int { NORM_WIDTH = 1, THICK_WIDTH = 3 };
enum FillStyle : int { EMPTY_FILL = 0, SOLID_FILL = 1 };

// A driver linked into the program. Pass one of the two built-in drivers to
// registerfarbgidriver; its contents are the layer's own business.
struct GraphicsDriver;
extern const GraphicsDriver egavgaDriver; // "EGAVGA": EGA and VGA
extern const GraphicsDriver hercDriver;   // "HERC": Hercules monochrome

// Makes a built-in driver available to initgraph. Returns a non-negative
// driver index, or grInvalidDriver for anything but a built-in driver.
int registerfarbgidriver(const GraphicsDriver* driver);

// Switches to graphics. With *driver = DETECT the hardware is probed (VGA,
// then EGA, then Hercules) and *driver and *mode are set to what was found;
// otherwise the given driver and mode are used. The path is ignored: there
// are no driver files. On failure *driver holds the (negative) result, the
// screen is left alone and graphresult tells why (grError for a null pointer).
void initgraph(int* driver, int* mode, const char* driverPath);
// The result of the last operation that reports one; reading it resets it
// to grOk.
int graphresult();
// The text for a graphresult value (never null).
const char* grapherrormsg(int errorCode);
// Back to the text mode that was active before initgraph.
void closegraph();

int getmaxx(); // largest x, width - 1
int getmaxy(); // largest y, height - 1

void setcolor(int colour);
int getcolor();
// style: SOLID_LINE; pattern: ignored for SOLID_LINE; thickness NORM_WIDTH or
// THICK_WIDTH (three pixels across the line).
void setlinestyle(int style, unsigned pattern, int thickness);
// fill colour of bar; style SOLID_FILL, or EMPTY_FILL (the background, BLACK)
void setfillstyle(int pattern, int colour);

// Lines include both end points; everything is clipped to the screen.
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
// The radius counts horizontal pixels; the vertical radius follows the
// screen's aspect, so that the circle is round on the monitor. A negative
// radius or one beyond 4096 draws nothing.
void circle(int x, int y, int radius);
// Filled rectangle, edges included, in the fill colour, without outline.
void bar(int left, int top, int right, int bottom);
void cleardevice();
void putpixel(int x, int y, int colour);
int getpixel(int x, int y);

// 8x8 text from the BIOS font, top-left corner at (x, y), in the current
// colour; only the set pixels of each glyph are drawn. Characters 128..255
// come from the table at the INT 1Fh vector (on EGA and VGA the BIOS's own
// upper half) and are left blank where the BIOS has none.
void outtextxy(int x, int y, const char* text);
int textwidth(const char* text);  // 8 per character
int textheight(const char* text); // 8
