// Framed windows over the screen module's cells and saved areas.
#include "winkit/window.h"

#include "rt/text.h"

namespace {

// Code page 437 box characters, in the order of BoxPart.
enum BoxPart { BOX_TOP_LEFT, BOX_TOP_RIGHT, BOX_BOTTOM_LEFT, BOX_BOTTOM_RIGHT, BOX_HORIZONTAL, BOX_VERTICAL };
const char BOX_CHARS[2][6] = {
    {char(0xDA), char(0xBF), char(0xC0), char(0xD9), char(0xC4), char(0xB3)}, // single line
    {char(0xC9), char(0xBB), char(0xC8), char(0xBC), char(0xCD), char(0xBA)}, // double line
};

// The inside cells of a run that starts at window (row, column) and is
// `count` long, clipped to the inside; false when nothing is left.
bool clipRun(const Window& w, uint8_t row, uint8_t column, uint16_t& count)
{
    if (!windowIsOpen(w) || row < 1 || row > windowInsideRows(w) || column < 1 || column > windowInsideColumns(w))
        return false;
    uint16_t room = uint16_t(windowInsideColumns(w) - column + 1);
    if (count > room)
        count = room;
    return count > 0;
}

void drawBorder(const Window& w)
{
    const char* box = BOX_CHARS[w.border == BORDER_DOUBLE ? 1 : 0];
    uint8_t a = w.borderAttribute;
    screenPut(w.top, w.left, box[BOX_TOP_LEFT], a);
    screenPut(w.top, w.right, box[BOX_TOP_RIGHT], a);
    screenPut(w.bottom, w.left, box[BOX_BOTTOM_LEFT], a);
    screenPut(w.bottom, w.right, box[BOX_BOTTOM_RIGHT], a);
    if (w.right - w.left > 1) {
        screenFill(w.top, uint8_t(w.left + 1), w.top, uint8_t(w.right - 1), box[BOX_HORIZONTAL], a);
        screenFill(w.bottom, uint8_t(w.left + 1), w.bottom, uint8_t(w.right - 1), box[BOX_HORIZONTAL], a);
    }
    if (w.bottom - w.top > 1) {
        screenFill(uint8_t(w.top + 1), w.left, uint8_t(w.bottom - 1), w.left, box[BOX_VERTICAL], a);
        screenFill(uint8_t(w.top + 1), w.right, uint8_t(w.bottom - 1), w.right, box[BOX_VERTICAL], a);
    }
}

} // namespace

int16_t windowOpen(Window& w)
{
    if (windowIsOpen(w) || w.bottom < w.top + 1 || w.right < w.left + 1)
        return -1;
    screenUpdateBegin();
    int16_t result = areaSave(w.background, w.top, w.left, w.bottom, w.right);
    if (result == 0) {
        drawBorder(w);
        windowClear(w);
    }
    screenUpdateEnd();
    return result;
}

void windowClose(Window& w) { areaRestore(w.background); }

void windowTitle(const Window& w, TitleEdge edge, TitlePlace place, const char* text, uint8_t attribute)
{
    if (!windowIsOpen(w))
        return;
    int16_t length = int16_t(textLength(text));
    int16_t first = w.left + 1, last = w.right - 1; // the border between the corners
    int16_t start;
    if (place == TITLE_LEFT)
        start = w.left + 2;
    else if (place == TITLE_RIGHT)
        start = w.right - 1 - length;
    else
        start = w.left + (w.right - w.left - length) / 2;
    uint8_t row = edge == TITLE_TOP ? w.top : w.bottom;
    screenUpdateBegin();
    for (int16_t i = 0; i < length; ++i) {
        int16_t column = start + i;
        if (column >= first && column <= last)
            screenPut(row, uint8_t(column), text[i], attribute);
    }
    screenUpdateEnd();
}

void windowPut(const Window& w, uint8_t row, uint8_t column, char c, uint8_t attribute)
{
    uint16_t count = 1;
    if (clipRun(w, row, column, count))
        screenPut(uint8_t(w.top + row), uint8_t(w.left + column), c, attribute);
}

void windowWrite(const Window& w, uint8_t row, uint8_t column, const char* text)
{
    windowWriteIn(w, row, column, text, w.insideAttribute);
}

void windowWriteIn(const Window& w, uint8_t row, uint8_t column, const char* text, uint8_t attribute)
{
    uint16_t count = textLength(text);
    if (!clipRun(w, row, column, count))
        return;
    screenUpdateBegin();
    for (uint16_t i = 0; i < count; ++i)
        screenPut(uint8_t(w.top + row), uint8_t(w.left + column + i), text[i], attribute);
    screenUpdateEnd();
}

void windowFill(const Window& w, uint8_t row, uint8_t column, uint8_t rows, uint8_t columns, char c,
                uint8_t attribute)
{
    uint16_t count = columns;
    if (rows == 0 || !clipRun(w, row, column, count))
        return;
    uint16_t lastRow = uint16_t(row + rows - 1);
    if (lastRow > windowInsideRows(w))
        lastRow = windowInsideRows(w);
    screenFill(uint8_t(w.top + row), uint8_t(w.left + column), uint8_t(w.top + lastRow),
               uint8_t(w.left + column + count - 1), c, attribute);
}

void windowClear(const Window& w)
{
    windowFill(w, 1, 1, windowInsideRows(w), windowInsideColumns(w), ' ', w.insideAttribute);
}

void windowSetAttribute(const Window& w, uint8_t row, uint8_t column, uint8_t count, uint8_t attribute)
{
    uint16_t run = count;
    if (clipRun(w, row, column, run))
        screenSetAttribute(uint8_t(w.top + row), uint8_t(w.left + column), uint8_t(run), attribute);
}

void windowScrollUp(const Window& w)
{
    uint16_t columns = windowInsideColumns(w);
    if (!clipRun(w, 1, 1, columns))
        return;
    uint8_t cells[SCREEN_COLUMNS * 2];
    uint8_t column = uint8_t(w.left + 1);
    screenUpdateBegin();
    for (uint8_t row = 2; row <= windowInsideRows(w); ++row) {
        screenReadCells(uint8_t(w.top + row), column, uint8_t(columns), cells);
        screenWriteCells(uint8_t(w.top + row - 1), column, uint8_t(columns), cells);
    }
    windowFill(w, windowInsideRows(w), 1, 1, uint8_t(columns), ' ', w.insideAttribute);
    screenUpdateEnd();
}

void windowPlaceCursor(const Window& w, uint8_t row, uint8_t column)
{
    cursorPlace(uint8_t(w.top + row), uint8_t(w.left + column));
}
