// The suite's one table of port names: a panel's portId indexes it in every
// program.
#pragma once
#include <stdint.h>

#include "api/korin_api.h"

enum : uint16_t { PORT_NAME_SIZE = 6 };

extern const char portNames[PORT_ID_COUNT][PORT_NAME_SIZE];

// The name of a port id; "" for an id outside the table (a record read from
// another program's memory is not trusted to hold a valid one).
const char* portName(uint16_t portId);

// The port id of a name as the Port layer opens it ("com01:" is COM1's), or
// -1 for a name that opens no port of the table.
int16_t portIdOfName(const char* name);
