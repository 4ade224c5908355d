// The table of port names.
#include "api/port_names.h"

const char portNames[PORT_ID_COUNT][PORT_NAME_SIZE] = {"COM1", "COM2", "PS2"};

const char* portName(uint16_t portId)
{
    return portId < PORT_ID_COUNT ? portNames[portId] : "";
}
