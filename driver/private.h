// The fourteen private INT 33h functions through which the suite's other
// programs reach the resident driver (numbers and answers: korin_api.h).
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"

// Called by the INT 33h entry for PRIV_FIRST <= function <= PRIV_LAST (any
// other number leaves the frame alone). Reads BX, CX, DX from the frame and
// sets the results in AX, BX, DX.
void privateDispatch(uint16_t function, EntryFrame& frame);

enum : uint16_t { PRIVATE_COUNT = 14 };
