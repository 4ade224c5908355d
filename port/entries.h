// The Port layer's interrupt entries (port/interrupt.cpp): all share one
// private stack, and each calls into its driver.
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"

FarCode comEntryAddress(uint16_t slot);
FarCode ps2AuxEntryAddress();
FarCode ps2KeyboardEntryAddress();

namespace com {
struct ComSlot;
}

// Called by the entries (serial.cpp, ps2.cpp).
void comInterrupt(com::ComSlot& slot);
