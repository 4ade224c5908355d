// The rule of port names, shared by the drivers' open and by the programs
// that need to know which port a name opens.
#include "port/port.h"

int16_t portNameNumber(const char* name)
{
    for (uint16_t i = 0; i < 3; ++i) {
        if (name[i] == '\0')
            return PORT_NAME_MALFORMED;
    }
    const char* c = name + 3;
    bool digits = false;
    int16_t number = 0;
    for (; *c >= '0' && *c <= '9'; ++c) {
        digits = true;
        if (number <= PORT_NAME_NUMBER_LIMIT)
            number = int16_t(number * 10 + (*c - '0'));
    }
    if (*c == ':')
        ++c;
    if (*c != '\0' || (digits && number == 0))
        return PORT_NAME_MALFORMED;
    return digits ? number : int16_t(PORT_NAME_NO_NUMBER);
}
