// The bytes of the controller's wire format that both ends name: the frame
// delimiters, the report's length and its marker bits. Shared by the PC side
// (link/) and the controller emulator (emu/).
#pragma once
#include <stdint.h>

enum : uint8_t {
    SOH = 0x01,
    CR = 0x0D,
    REPORT_SYNC = 0x80,  // set only in byte 0 of a report
    REPORT_TOUCH = 0x10, // in byte 0: touched (clear: lift-off)
};

enum : uint16_t { REPORT_SIZE = 5 };
