// The serial driver's per-slot state and its operations on an open port,
// shared by serial.cpp (interrupt service, write: resident) and
// serial_setup.cpp (registration, open, close, ioctl: start-up).
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"
#include "port/serial.h"

namespace com {

// What open saves: the line's mask bits, then the UART registers it changes.
struct UartSaveArea {
    uint8_t masterMask; // the line's bit (irq 0-7) or the cascade bit (8-15)
    uint8_t slaveMask;  // irq 8-15 only
    uint8_t dll;
    uint8_t dlm;
    uint8_t lcr;
    uint8_t mcr;
    uint8_t ier;
};
static_assert(sizeof(UartSaveArea) == 7, "UartSaveArea is 7 bytes");

// What the interrupt entry needs of a slot; its settings and the state open
// saved are start-up data of serial_setup.cpp.
struct ComSlot {
    FarCode savedVector; // 0:0 while not hooked
    Near<UartRecord> current;
    uint16_t callbackDue; // bytes still to receive before the callback's next call
};

extern ComSlot slots[COM_SLOTS];

int16_t comWrite(PortRecord* record, const uint8_t* bytes, uint16_t count);

} // namespace com
