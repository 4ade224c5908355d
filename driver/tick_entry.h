// The resident driver's timer tick (INT 1Ch): the handler it took the vector
// from runs first, then the button stage ends a touch whose lift-off report
// was lost on the line.
#pragma once
#include "pc/interrupts.h"

PC_ENTRY_DECLARE(tickEntry);

// What hookMouse installs. Inline, so that only start-up code has it.
inline FarCode tickEntryAddress() { return PC_ENTRY_ADDRESS(tickEntry); }

// The INT 1Ch vector before hookMouse (0:0 until then).
extern FarCode previousTimerTick;
