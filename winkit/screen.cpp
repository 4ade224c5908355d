// Text video memory access, the update bracket, the text cursor and the pool
// of saved screen areas.
#include "winkit/screen.h"

#include "pc/bios.h"
#include "pc/hw/vga.h"
#include "pc/memory.h"
#include "winkit/input.h"

namespace {

uint8_t updateDepth;

uint8_t pool[SAVE_POOL_BYTES];
uint16_t poolUsed;
SavedArea* saveStack[SAVE_STACK_DEPTH];
uint8_t saveCount;

bool onScreen(uint8_t row, uint8_t column)
{
    return row >= 1 && row <= SCREEN_ROWS && column >= 1 && column <= SCREEN_COLUMNS;
}

FarPtr cellAt(uint8_t row, uint8_t column)
{
    FarPtr base = textVideoMemory(biosVideoMode() == VIDEO_MODE_TEXT_MONO);
    return farAdd(base, uint16_t(((row - 1) * SCREEN_COLUMNS + (column - 1)) * 2));
}

uint16_t rowBytes(const SavedArea& a) { return uint16_t((a.right - a.left + 1) * 2); }

bool onStack(const SavedArea& area)
{
    for (uint8_t i = 0; i < saveCount; ++i)
        if (saveStack[i] == &area)
            return true;
    return false;
}

void release(SavedArea& area, bool restore)
{
    if (!area.saved || !onStack(area))
        return;
    while (saveCount > 0) {
        SavedArea& top = *saveStack[--saveCount];
        if (restore) {
            screenUpdateBegin();
            uint16_t bytes = rowBytes(top);
            const uint8_t* from = pool + top.poolStart;
            for (uint8_t row = top.top; row <= top.bottom; ++row, from += bytes)
                farCopyOut(cellAt(row, top.left), from, bytes);
            screenUpdateEnd();
        }
        top.saved = 0;
        poolUsed = top.poolStart;
        if (&top == &area)
            return;
    }
}

} // namespace

void screenPut(uint8_t row, uint8_t column, char c, uint8_t attribute)
{
    if (!onScreen(row, column))
        return;
    screenUpdateBegin();
    farWrite16(cellAt(row, column), uint16_t(attribute << 8 | uint8_t(c)));
    screenUpdateEnd();
}

void screenWrite(uint8_t row, uint8_t column, const char* text, uint8_t attribute)
{
    if (row < 1 || row > SCREEN_ROWS || column < 1)
        return;
    screenUpdateBegin();
    for (; *text && column <= SCREEN_COLUMNS; ++text, ++column)
        farWrite16(cellAt(row, column), uint16_t(attribute << 8 | uint8_t(*text)));
    screenUpdateEnd();
}

void screenFill(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, char c, uint8_t attribute)
{
    if (top < 1)
        top = 1;
    if (left < 1)
        left = 1;
    if (bottom > SCREEN_ROWS)
        bottom = SCREEN_ROWS;
    if (right > SCREEN_COLUMNS)
        right = SCREEN_COLUMNS;
    if (top > bottom || left > right)
        return;
    uint16_t cell = uint16_t(attribute << 8 | uint8_t(c));
    screenUpdateBegin();
    for (uint8_t row = top; row <= bottom; ++row) {
        FarPtr p = cellAt(row, left);
        for (uint8_t column = left; column <= right; ++column, p = farAdd(p, 2))
            farWrite16(p, cell);
    }
    screenUpdateEnd();
}

void screenSetAttribute(uint8_t row, uint8_t column, uint8_t count, uint8_t attribute)
{
    if (row < 1 || row > SCREEN_ROWS || column < 1)
        return;
    screenUpdateBegin();
    for (; count > 0 && column <= SCREEN_COLUMNS; --count, ++column)
        farWrite8(farAdd(cellAt(row, column), 1), attribute);
    screenUpdateEnd();
}

namespace {

// The cells of a run that fit in its row; 0 when it starts off the screen.
uint8_t rowRun(uint8_t row, uint8_t column, uint8_t count)
{
    if (!onScreen(row, column))
        return 0;
    uint8_t room = uint8_t(SCREEN_COLUMNS - column + 1);
    return count < room ? count : room;
}

} // namespace

void screenReadCells(uint8_t row, uint8_t column, uint8_t count, uint8_t* cells)
{
    count = rowRun(row, column, count);
    if (count == 0)
        return;
    screenUpdateBegin();
    farCopyIn(cells, cellAt(row, column), uint16_t(count * 2));
    screenUpdateEnd();
}

void screenWriteCells(uint8_t row, uint8_t column, uint8_t count, const uint8_t* cells)
{
    count = rowRun(row, column, count);
    if (count == 0)
        return;
    screenUpdateBegin();
    farCopyOut(cellAt(row, column), cells, uint16_t(count * 2));
    screenUpdateEnd();
}

void screenUpdateBegin()
{
    if (updateDepth++ == 0)
        mouseUpdateStarts();
}

void screenUpdateEnd()
{
    if (updateDepth == 0)
        return;
    if (--updateDepth == 0)
        mouseUpdateEnds();
}

CursorShape cursorShape()
{
    uint16_t shape = biosCursorShape();
    return CursorShape{uint8_t(shape >> 8), uint8_t(shape)};
}

void cursorSetShape(CursorShape shape) { biosSetCursorShape(shape.startLine, shape.endLine); }

void cursorPlace(uint8_t row, uint8_t column)
{
    if (onScreen(row, column))
        biosSetCursorPosition(uint8_t(row - 1), uint8_t(column - 1));
}

int16_t areaSave(SavedArea& area, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right)
{
    if (area.saved || !onScreen(top, left) || !onScreen(bottom, right) || top > bottom || left > right)
        return -1;
    uint16_t bytes = uint16_t((right - left + 1) * 2);
    uint16_t total = uint16_t(bytes * (bottom - top + 1));
    if (saveCount == SAVE_STACK_DEPTH || total > SAVE_POOL_BYTES - poolUsed)
        return -1;
    area.top = top;
    area.left = left;
    area.bottom = bottom;
    area.right = right;
    area.poolStart = poolUsed;
    screenUpdateBegin();
    uint8_t* to = pool + poolUsed;
    for (uint8_t row = top; row <= bottom; ++row, to += bytes)
        farCopyIn(to, cellAt(row, left), bytes);
    screenUpdateEnd();
    poolUsed = uint16_t(poolUsed + total);
    area.saved = 1;
    saveStack[saveCount++] = &area;
    return 0;
}

void areaRestore(SavedArea& area) { release(area, true); }

void areaDiscard(SavedArea& area) { release(area, false); }
