// WAITMS.EXE N: waits N milliseconds. DOSBox's nullmodem gathers a port's
// output for a few milliseconds before it sends a packet, and a batch that
// exits right after a program's last byte loses what was gathered; a
// scenario puts this step behind such a program.
#include "pc/program.h"
#include "rt/convert.h"
#include "rt/time.h"

namespace {

int waitMsMain(int argc, char** argv, char** envp)
{
    if (argc >= 2)
        delayMs(uint16_t(textToLong(argv[1])));
    return 0;
}

} // namespace

PROGRAM_ENTRY(waitMsMain)
