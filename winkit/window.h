// Framed text windows: a border of code page 437 box characters around an
// inside area, the screen below saved at opening and put back at closing,
// titles on the borders, and output at window coordinates.
#pragma once
#include <stdint.h>

#include "winkit/screen.h"

enum BorderStyle : uint8_t { BORDER_SINGLE, BORDER_DOUBLE };
enum TitleEdge : uint8_t { TITLE_TOP, TITLE_BOTTOM };
enum TitlePlace : uint8_t { TITLE_LEFT, TITLE_CENTRE, TITLE_RIGHT };

// Window row r and column c are the screen cell (top + r, left + c): row 1,
// column 1 is the first cell inside the border. Output is clipped to the
// inside, titles to the border between the corners. A window is used in
// place while open (the kit keeps its address); start from a zeroed one.
struct Window {
    uint8_t top, left, bottom, right; // screen rows and columns, border included
    BorderStyle border;
    uint8_t borderAttribute;
    uint8_t insideAttribute;
    SavedArea background;
};

// Saves what is below, draws the border and clears the inside. -1, with
// nothing drawn, when the rectangle is not on the screen (a window is at
// least its border: 2 x 2 cells), the window is open already, or there is
// no room to save the screen below it.
int16_t windowOpen(Window& w);
// Puts back what was below (after closing any window opened after it that
// is still open). Nothing when it is not open.
void windowClose(Window& w);
inline bool windowIsOpen(const Window& w) { return w.background.saved != 0; }
inline uint8_t windowInsideRows(const Window& w) { return uint8_t(w.bottom - w.top - 1); }
inline uint8_t windowInsideColumns(const Window& w) { return uint8_t(w.right - w.left - 1); }

// A title on the top or bottom border: at the left end it starts two cells
// right of the corner, at the right end it stops two cells left of it,
// centred it starts at left + (right - left - length) / 2.
void windowTitle(const Window& w, TitleEdge edge, TitlePlace place, const char* text, uint8_t attribute);

void windowPut(const Window& w, uint8_t row, uint8_t column, char c, uint8_t attribute);
// Text in the inside colour, or in the colour given.
void windowWrite(const Window& w, uint8_t row, uint8_t column, const char* text);
void windowWriteIn(const Window& w, uint8_t row, uint8_t column, const char* text, uint8_t attribute);
void windowFill(const Window& w, uint8_t row, uint8_t column, uint8_t rows, uint8_t columns, char c,
                uint8_t attribute);
// The whole inside to spaces in the inside colour.
void windowClear(const Window& w);
// Recolours a run of cells in one row, characters kept.
void windowSetAttribute(const Window& w, uint8_t row, uint8_t column, uint8_t count, uint8_t attribute);
// Moves the inside up one row; the bottom row becomes spaces in the inside colour.
void windowScrollUp(const Window& w);
// The text cursor at a window cell.
void windowPlaceCursor(const Window& w, uint8_t row, uint8_t column);
