// The 8042 keyboard controller: ports, status bits, commands, and the bytes
// of the auxiliary-device protocol.
#pragma once
#include <stdint.h>

enum : uint16_t {
    KBC_DATA = 0x60,
    KBC_STATUS = 0x64,  // read
    KBC_COMMAND = 0x64, // write
};

enum : uint8_t {
    KBC_STAT_OBF = 0x01,     // output full: a byte waits at KBC_DATA
    KBC_STAT_IBF = 0x02,     // input full: the 8042 has not taken the last byte
    KBC_STAT_SELFTEST = 0x04,
    KBC_STAT_CMD = 0x08,
    KBC_STAT_AUXDATA = 0x20, // the waiting byte comes from the auxiliary device

    KBC_CMD_WRITE_AUX = 0xD4, // next byte written to KBC_DATA goes to the auxiliary device

    AUX_ACK = 0xFA,
    AUX_RESEND = 0xFE,
};

enum : uint8_t {
    KBC_IRQ_KEYBOARD = 1,
    KBC_IRQ_AUX = 12,
    KEYBOARD_VECTOR = 0x09,
    AUX_VECTOR = 0x74,
};

// Keyboard scan codes (set 1, as the 8042 translates them) of the keys the
// keyboard interrupt treats specially; a key's release is its code + 80h.
enum : uint8_t {
    SCAN_CTRL = 0x1D,
    SCAN_C = 0x2E,
    SCAN_SCROLL_LOCK = 0x46, // Break while Ctrl is held
    SCAN_RELEASED = 0x80,
};
