// MEMFREE.EXE: prints the largest block of conventional memory DOS can
// give, as INT 21h AH=48h with BX=FFFFh answers it ("largest NNNNN bytes").
#include "pc/interrupts.h"
#include "pc/program.h"
#include "rt/format.h"

namespace {

int memfreeMain(int argc, char** argv, char** envp)
{
    Regs r{};
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    int86(0x21, r);
    // The request cannot be met: carry set, BX = the largest block in paragraphs.
    printOut("largest %lu bytes\n", (unsigned long)r.bx * 16);
    return 0;
}

} // namespace

PROGRAM_ENTRY(memfreeMain)
