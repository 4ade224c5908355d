// The serial port driver "COM": COM1 and COM2 through their 8250 UARTs,
// interrupt driven, with the UART and interrupt controller state saved at
// open and restored at close.
#pragma once
#include <stdint.h>

#include "port/port.h"

// Per open serial port, in the arena.
struct UartRecord {
    uint16_t base;
    uint16_t irq;
    uint16_t vector;
    Near<PortRecord> owner;
};
static_assert(sizeof(UartRecord) == 8, "UartRecord is an 8-byte arena block");

enum : uint16_t { COM_SLOTS = 2 };

// Registers the driver (exits with code 0 when the registry refuses) and
// applies the COM1= and COM2= overrides ("%x%d": hex base, decimal irq) of
// the environment (null-terminated, may be null). Returns 0.
int16_t comRegister(char** envp);

// A slot's current settings (for diagnostics and tests).
struct ComSlotSettings {
    uint16_t base;
    uint16_t irq;
    uint16_t vector;
};
ComSlotSettings comSlotSettings(uint16_t slot);
