// The INT 33h entry of the resident driver: its own 1000-byte stack, then
// the standard services or the private functions by AX.
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"

enum : uint16_t { MOUSE_STACK_SIZE = 1000 };

// What hookMouse installs.
FarCode mouseEntryAddress();
// Selects by AX as a signed number: negative or unknown numbers leave every
// register as the caller passed it.
void mouseDispatch(EntryFrame& frame);
