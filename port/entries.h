// The Port layer's interrupt entries (port/interrupt.cpp): all share one
// private stack, portStack, and each calls into its driver. A program's
// other interrupt entries that must nest with them name portStack too.
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"

PC_ENTRY_DECLARE(portCom1Entry);
PC_ENTRY_DECLARE(portCom2Entry);
PC_ENTRY_DECLARE(portAuxEntry);
PC_ENTRY_DECLARE(portKeyboardEntry);

// Inline, so that only the start-up code that installs the vectors has them.
inline FarCode comEntryAddress(uint16_t slot)
{
    return slot == 0 ? PC_ENTRY_ADDRESS(portCom1Entry) : PC_ENTRY_ADDRESS(portCom2Entry);
}
inline FarCode ps2AuxEntryAddress() { return PC_ENTRY_ADDRESS(portAuxEntry); }
inline FarCode ps2KeyboardEntryAddress() { return PC_ENTRY_ADDRESS(portKeyboardEntry); }

// A receive callback that processes with interrupts enabled (KORIN's
// touches) opens this reserve, the lowest bytes of portStack, meanwhile
// (openEntryReserve in pc/interrupts.h): a port interrupt or a timer tick
// that reaches the program from another program's stack finds the callback
// busy and ends there, low in the stack, clear of the callback's frames.
inline uint16_t portStackReserve() { return PC_ENTRY_STACK_POINT(portStack, 256); }

namespace com {
struct ComSlot;
}

// Called by the entries (serial.cpp, ps2.cpp).
void comInterrupt(com::ComSlot& slot);
