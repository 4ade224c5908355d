// The text screen as readable lines for the DOS-side test programs: box
// characters as + - |, the desktop's shade as ':', triangles as < >, other
// non-printing codes as '.'.
#pragma once
#include <stdint.h>

#include "rt/format.h"

inline char readableCell(uint8_t c)
{
    switch (c) {
    case 0xC4: case 0xCD: return '-';
    case 0xB3: case 0xBA: return '|';
    case 0xDA: case 0xBF: case 0xC0: case 0xD9: case 0xC9: case 0xBB: case 0xC8: case 0xBC: return '+';
    case 0xB1: return ':';
    case 0x10: return '>';
    case 0x11: return '<';
    default: return c >= 32 && c <= 126 ? char(c) : '.';
    }
}

// Cells as text memory holds them (character, attribute), 25 rows of 80.
inline void printScreenText(const uint8_t* cells)
{
    for (int row = 0; row < 25; ++row) {
        char line[81];
        for (int column = 0; column < 80; ++column)
            line[column] = readableCell(cells[(row * 80 + column) * 2]);
        line[80] = '\0';
        printOut("|%s|\n", line);
    }
}
