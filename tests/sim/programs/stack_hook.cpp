// TIMERHK.EXE VECTOR: a resident hook as many programs keep one. It serves
// the vector (decimal) on a stack of its own, with interrupts enabled, and
// chains to the handler it found there. Built for both targets.
#include "tests/sim/programs/stack_hook.h"

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "pc/program.h"

namespace {

FarCode previous;

PC_ENTRY_STACK(hookStack, 256);

void onHooked(EntryFrame&)
{
    sti();
    callAsInterrupt(previous);
}

PC_INTERRUPT_ENTRY(hookEntry, onHooked, hookStack);

} // namespace

int stackHookMain(int argc, char** argv, char**)
{
    if (argc < 2)
        return 1;
    uint8_t vector = 0;
    for (const char* c = argv[1]; *c >= '0' && *c <= '9'; ++c)
        vector = uint8_t(vector * 10 + (*c - '0'));
    previous = getVector(vector);
    setVector(vector, PC_ENTRY_ADDRESS(hookEntry));
    dosKeepResident(uint16_t((staticDataEnd() + 15) / 16), 0);
    return 2; // residency refused
}

PROGRAM_ENTRY(stackHookMain)
