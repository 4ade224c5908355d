// KORIN's main and what it calls before installation: options, the
// installation check, the panel probe and the information about a resident
// copy. Everything here runs only before the driver goes resident.
#pragma once
#include <stdint.h>

#include "api/korin_api.h"

enum : uint16_t { RATE_COUNT = 4 };

extern uint16_t optHelp, optInfo, optTest;
extern uint16_t optLow; // -l: the resident part stays in conventional memory
extern uint16_t driverResident;
// UART divisors in probing order: 9600, 19200, 4800, 2400 baud.
extern const uint16_t divisorTable[RATE_COUNT];
// Per port id: the divisorTable index at which a controller answered, -1 none.
extern int16_t foundRate[PORT_ID_COUNT];

enum : uint16_t {
    PROBE_WAIT_MS = 2900,
    PROBE_READ_MAX = 10,
};

int korinMain(int argc, char** argv, char** envp);
void parseOptions(int argc, char** argv);
void printBanner();
void printUsage();
// Number of ports where a controller answered; fills foundRate. Ends early
// on a break (breakRequested).
int16_t probePanels();
void printNotInstalled();
void showResidentInfo();
void showPortInfo(const char* name);
