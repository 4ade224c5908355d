// The INT 1Ch entry. Resident: this file must not be linked as transient.
// It runs the button stage of touch processing, whose client handler may
// call INT 33h, so it nests on the Port layer's stack (port/entries.h) with
// the port interrupts, never on the INT 33h stack.
#include "driver/tick_entry.h"

#include "driver/buttons.h"
#include "driver/report.h"

FarCode previousTimerTick;

namespace {

// The BIOS calls INT 1Ch before its end of interrupt, so no port interrupt
// comes in while this runs.
void onTimerTick(EntryFrame&)
{
    callAsInterrupt(previousTimerTick);
    silenceTick();
    takeWaitingBytes();
}

} // namespace

PC_INTERRUPT_ENTRY(tickEntry, onTimerTick, portStack);
