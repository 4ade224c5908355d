// The registry's tables, shared by reading and writing (port.cpp, resident)
// and by registration, open, ioctl and close (port_setup.cpp, start-up).
#pragma once
#include <stdint.h>

#include "port/port.h"

namespace registry {

struct PortDriver {
    char name[4];
    PortOps ops;
};

// The registered drivers, in port_setup.cpp: start-up data.
extern PortDriver drivers[PORT_MAX_DRIVERS];
extern uint16_t driverCount;
// Each driver's write at the same index, in port.cpp: all that a resident
// program keeps of the drivers' table.
extern decltype(PortOps::write) driverWrites[PORT_MAX_DRIVERS];

// Open ports occupy entries 0 .. openCount-1 without gaps.
extern Near<PortRecord> handles[PORT_MAX_OPEN];
extern uint16_t openCount;

// The record behind a valid handle; else portErrno = 1002 and a null pointer.
PortRecord* recordOrFail(PortHandle handle);

} // namespace registry
