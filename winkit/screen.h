// The 80 x 25 colour text screen: cells written straight into text video
// memory, attributes, the mouse cursor kept out of the way of every change,
// the text cursor, and saved rectangles of the screen.
#pragma once
#include <stdint.h>

enum : uint8_t { SCREEN_ROWS = 25, SCREEN_COLUMNS = 80 };

// The 16 standard text colours.
enum : uint8_t {
    COLOUR_BLACK = 0, COLOUR_BLUE = 1, COLOUR_GREEN = 2, COLOUR_CYAN = 3, COLOUR_RED = 4,
    COLOUR_MAGENTA = 5, COLOUR_BROWN = 6, COLOUR_LIGHT_GREY = 7, COLOUR_DARK_GREY = 8,
    COLOUR_LIGHT_BLUE = 9, COLOUR_LIGHT_GREEN = 10, COLOUR_LIGHT_CYAN = 11, COLOUR_LIGHT_RED = 12,
    COLOUR_LIGHT_MAGENTA = 13, COLOUR_YELLOW = 14, COLOUR_WHITE = 15
};

// A cell's attribute: background * 16 + foreground.
constexpr uint8_t textAttribute(uint8_t foreground, uint8_t background)
{
    return uint8_t(background * 16 + foreground);
}

// Rows 1..25 and columns 1..80. Everything is clipped to the screen.
void screenPut(uint8_t row, uint8_t column, char c, uint8_t attribute);
// Writes text from (row, column) on, at most to the end of the row.
void screenWrite(uint8_t row, uint8_t column, const char* text, uint8_t attribute);
void screenFill(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, char c, uint8_t attribute);
// Recolours `count` cells from (row, column) on, characters kept.
void screenSetAttribute(uint8_t row, uint8_t column, uint8_t count, uint8_t attribute);

// A run of cells as text video memory holds them (character, attribute),
// 2 bytes a cell; clipped to the row.
void screenReadCells(uint8_t row, uint8_t column, uint8_t count, uint8_t* cells);
void screenWriteCells(uint8_t row, uint8_t column, uint8_t count, const uint8_t* cells);

// Brackets a sequence of screen changes: the mouse cursor (when a mouse was
// found) is hidden before the first change and shown after the last, so
// that the driver's cursor never stands in a cell being written or saved.
// Brackets nest; every drawing call of the kit brackets itself.
void screenUpdateBegin();
void screenUpdateEnd();

// The text cursor: shape (start and end scan line) and place.
struct CursorShape {
    uint8_t startLine, endLine;
};
CursorShape cursorShape();
void cursorSetShape(CursorShape shape);
void cursorPlace(uint8_t row, uint8_t column);

// A rectangle of the screen with its characters and attributes saved in the
// kit's pool. Saved areas form a stack: restoring one first restores every
// area saved after it that is still saved, so nested windows come off in
// order whatever order their owners close them in.
struct SavedArea {
    uint8_t top, left, bottom, right;
    uint8_t saved;      // 1 while the copy is held
    uint16_t poolStart; // where the copy starts in the pool
};

enum : uint16_t { SAVE_POOL_BYTES = 8192 }; // room for two whole screens and then some
enum : uint8_t { SAVE_STACK_DEPTH = 16 };

// Saves the rectangle; -1 (nothing saved) when the rectangle is not on the
// screen, the area is already saved, or the pool or the stack is full.
int16_t areaSave(SavedArea& area, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
// Puts the saved cells back and releases the copy; nothing when not saved.
void areaRestore(SavedArea& area);
// Releases the copy without touching the screen (and those saved after it).
void areaDiscard(SavedArea& area);

// The whole screen, rows 1-25 and columns 1-80.
inline int16_t screenSave(SavedArea& area) { return areaSave(area, 1, 1, SCREEN_ROWS, SCREEN_COLUMNS); }
inline void screenRestore(SavedArea& area) { areaRestore(area); }
