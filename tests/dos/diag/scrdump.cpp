// SCRDUMP.EXE: the DOS tier's screen dump. Prints its arguments, the
// largest free block of memory DOS could give it, and the text screen as it
// found it (screen_text.h); then the attribute of a few cells. As a stand-in
// tool it shows what touchdiag leaves a child; after SETUP, the messages
// that reach the screen through standard error.
#include "pc/bios.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/format.h"
#include "tests/dos/diag/screen_text.h"

namespace {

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
    static uint8_t cells[4000];
    farCopyIn(cells, textVideoMemory(false), sizeof cells);
    printScreenText(cells);
    printOut("attributes %02X %02X %02X %02X\n", attributeAt(2, 3), attributeAt(2, 21), attributeAt(5, 20),
             attributeAt(25, 3));
    return 0;
}

} // namespace

PROGRAM_ENTRY(scrdumpMain)
