// The PS/2 driver's state and its operations on an open port, shared by
// ps2.cpp (interrupt service, write: resident) and ps2_setup.cpp
// (registration, open, close, ioctl: start-up).
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"
#include "port/ps2.h"

namespace aux {

extern Near<Ps2Record> current;
extern FarCode savedAuxVector;
extern FarCode savedKeyboardVector;
extern uint16_t sending; // a byte went to the device and its answer is awaited
extern uint16_t lastSent;

int16_t ps2Write(PortRecord* record, const uint8_t* bytes, uint16_t count);

} // namespace aux
