// The INT 33h entry of the resident driver: its own 1000-byte stack, then
// the standard services or the private functions by AX.
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"

enum : uint16_t { MOUSE_STACK_SIZE = 1000 };

PC_ENTRY_DECLARE(mouseEntry);

// What hookMouse installs. Inline, so that only start-up code has it.
inline FarCode mouseEntryAddress() { return PC_ENTRY_ADDRESS(mouseEntry); }
// Copies the caller's AX, BX, CX, DX, ES, SI, DI into regBlock, runs the
// service or private function that AX (a signed number) selects and writes
// back the outputs flagged in outMask: negative or unknown numbers leave
// every register as the caller passed it.
void mouseDispatch(EntryFrame& frame);
