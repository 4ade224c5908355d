// The table of port names.
#include "api/port_names.h"

#include "port/port.h"
#include "rt/text.h"

const char portNames[PORT_ID_COUNT][PORT_NAME_SIZE] = {"COM1", "COM2", "PS2"};

const char* portName(uint16_t portId)
{
    return portId < PORT_ID_COUNT ? portNames[portId] : "";
}

int16_t portIdOfName(const char* name)
{
    // By the Port layer's own rule: the driver's three letters and the same
    // number, so this id is the port that portOpen opens for the name.
    int16_t number = portNameNumber(name);
    for (uint16_t id = 0; id < PORT_ID_COUNT && number != PORT_NAME_MALFORMED; ++id) {
        if (compareTextIgnoreCaseN(name, portNames[id], 3) == 0 && portNameNumber(portNames[id]) == number)
            return int16_t(id);
    }
    return -1;
}
