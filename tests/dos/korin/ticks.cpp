// TICKS.EXE: prints the BIOS tick count (18.2 per second since midnight) as
// "ticks N", so that a batch file can time the program it runs between two
// calls.
#include "pc/bios.h"
#include "pc/program.h"
#include "rt/format.h"

namespace {

int ticksMain(int argc, char** argv, char** envp)
{
    printOut("ticks %lu\n", (unsigned long)biosTicks());
    return 0;
}

} // namespace

PROGRAM_ENTRY(ticksMain)
