// Command frames over a Port-layer handle: what the resident driver also
// uses from interrupt code. Text queries are in link_setup.cpp.
#include "link/link.h"

int16_t sendCommand(PortHandle handle, char letter)
{
    const uint8_t frame[3] = {SOH, uint8_t(letter), CR};
    return portWrite(handle, frame, sizeof frame);
}
