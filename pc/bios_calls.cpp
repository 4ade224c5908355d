// BIOS services that are software interrupts in both targets: keyboard
// (INT 16h) and the text cursor (INT 10h), through int86.
#include "pc/bios.h"

#include "pc/interrupts.h"

bool biosKeyAvailable()
{
    uint16_t key;
    return biosPeekKey(key);
}

bool biosPeekKey(uint16_t& key)
{
    Regs r = {};
    r.ax = 0x0100;
    int86(0x16, r);
    key = r.ax;
    return !(r.flags & FLAG_ZERO);
}

uint16_t biosReadKey()
{
    Regs r = {};
    r.ax = 0x0000;
    int86(0x16, r);
    return r.ax;
}

void biosSetCursorShape(uint8_t startLine, uint8_t endLine)
{
    Regs r = {};
    r.ax = 0x0100;
    r.cx = uint16_t((startLine << 8) | endLine);
    int86(0x10, r);
}

uint16_t biosCursorShape()
{
    Regs r = {};
    r.ax = 0x0300;
    int86(0x10, r);
    return r.cx;
}

void biosSetCursorPosition(uint8_t row, uint8_t column)
{
    Regs r = {};
    r.ax = 0x0200;
    r.dx = uint16_t((row << 8) | column);
    int86(0x10, r);
}
