// SCRDUMP.EXE: a stand-in tool that prints its arguments, the largest free
// block of memory DOS could give it, and the text screen as it found it:
// box characters as + - |, the desktop's shade as ':', triangles as < >,
// other non-printing codes as '.'; then the attribute of a few cells.
#include "pc/bios.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/format.h"

namespace {

char readable(uint8_t c)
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

uint8_t attributeAt(int row, int column)
{
    return farRead8(farAdd(textVideoMemory(false), uint16_t(((row - 1) * 80 + column - 1) * 2 + 1)));
}

int scrdumpMain(int argc, char** argv, char**)
{
    printOut("args");
    for (int i = 1; i < argc; ++i)
        printOut(" %s", argv[i]);
    printOut("\n");
    Regs r{};
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    int86(0x21, r);
    printOut("largest %lu bytes\n", (unsigned long)r.bx * 16);
    FarPtr cell = textVideoMemory(false);
    for (int row = 0; row < 25; ++row) {
        char line[81];
        for (int column = 0; column < 80; ++column, cell = farAdd(cell, 2))
            line[column] = readable(farRead8(cell));
        line[80] = '\0';
        printOut("|%s|\n", line);
    }
    printOut("attributes %02X %02X %02X %02X\n", attributeAt(2, 3), attributeAt(2, 21), attributeAt(5, 20),
             attributeAt(25, 3));
    return 0;
}

} // namespace

PROGRAM_ENTRY(scrdumpMain)
