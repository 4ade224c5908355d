// The fourteen private INT 33h functions through which the suite's other
// programs reach the resident driver (numbers and answers: korin_api.h).
#pragma once
#include <stdint.h>

// Called by the INT 33h entry for a function number at or above
// SERVICE_COUNT, with the caller's registers in regBlock and outMask 0. For
// PRIV_FIRST <= function <= PRIV_LAST it reads BX, CX, DX from regBlock and
// flags its results in AX, BX, DX; any other number flags nothing.
void privateDispatch(uint16_t function);

enum : uint16_t { PRIVATE_COUNT = 14 };
