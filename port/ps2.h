// The PS/2 auxiliary port driver "PS2": a controller on the 8042's mouse port,
// received on IRQ 12, written byte by byte with command D4h and the device's
// acknowledge/resend answers. The keyboard vector is hooked and passed on.
#pragma once
#include <stdint.h>

#include "port/port.h"

// Per open PS/2 port, in the arena.
struct Ps2Record {
    Near<PortRecord> owner;
};
static_assert(sizeof(Ps2Record) == 2, "Ps2Record is a 2-byte arena block");

// Registers the driver (exits with code 0 when the registry refuses). Returns 0.
int16_t ps2Register();

// The interrupt service for the auxiliary device (auxData = KBC_STAT_AUXDATA,
// the 8042 status bit that marks its bytes) or the keyboard (auxData = 0).
void ps2Service(uint8_t auxData);
