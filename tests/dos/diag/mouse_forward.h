// For the timing aids that hook INT 33h in front of the resident driver:
// hands a call on to the driver's entry, which the aid keeps in a user
// vector, and the driver's answer back to the caller.
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"

inline void forwardMouseCall(EntryFrame& frame, uint8_t driverVector)
{
    Regs r = {};
    regsFromFrame(frame, r);
    int86(driverVector, r);
    frameFromRegs(r, frame);
}
