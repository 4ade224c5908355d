// What every tool shares, the text-mode LINZERO included: exit codes, the
// command line and port set-up, the whole write of a frame and the wait for
// the last bytes written.
#pragma once
#include <stdint.h>

#include "port/port.h"

// Exit codes.
enum : int {
    TOOL_OK = 0, // also: usage shown
    TOOL_NO_RESPONSE = 1,
    TOOL_GRAPHICS_FAILED = 2,
    TOOL_USER_BREAK = 3,
    TOOL_TIMEOUT = 4,
    TOOL_WRITE_FAILED = 1, // the port refused a data frame
    TOOL_REFUSED = 5,      // the measurements define no result: nothing stored
    TOOL_PORT_FAILED = -1, // 255 to DOS
};

// What a tool says when the port refuses a data frame.
inline constexpr char WRITE_FAILED_WORDS[] = "write failed";

enum : uint16_t { DEFAULT_DIVISOR = 12 }; // 9600 baud

extern PortHandle port;       // the controller's port
extern uint16_t lineDivisor;  // as set at start-up

// The UART divisor for a baud argument: 2400 48, 4800 24, 19200 6, else 12.
uint16_t divisorForBaud(const char* baud);

// Start-up of every tool: drivers registered, usage without arguments (0),
// the port (argv[1]) opened at the divisor of argv[2], the procedure run and
// the port closed. Returns the exit code; TOOL_PORT_FAILED when the port
// does not open. While the port is open, Ctrl-Break and Ctrl-C only raise
// breakRequested() (rt/dos_guard.h) and a critical error fails its DOS call.
int toolMain(int argc, char** argv, char** envp, const char* usage, int (*run)());

// Repeats the write with what is left until every byte is taken; false when
// the port refuses (a negative result) or takes no byte for two seconds.
bool writeWhole(const uint8_t* bytes, uint16_t count);

// Close does not wait for the transmit queue: this waits, at most limitMs,
// until every byte written has left the port (the UART's own registers and
// a PS/2 byte not yet acknowledged included).
void waitUntilSent(uint16_t limitMs);
