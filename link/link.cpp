// Command frames and report collection over a Port-layer handle: what the
// resident driver also uses from interrupt code. Text queries are in
// link_setup.cpp.
#include "link/link.h"

int16_t sendCommand(PortHandle handle, char letter)
{
    const uint8_t frame[3] = {SOH, uint8_t(letter), CR};
    return portWrite(handle, frame, sizeof frame);
}

int16_t reportCollect(uint8_t* packet, uint16_t* count, uint8_t byte)
{
    unsigned n = *count;
    *count = 0;
    if (byte & REPORT_SYNC)
        n = 0;
    else if (n == 0 || n >= REPORT_SIZE)
        return 0;
    packet[n++] = byte;
    if (n == REPORT_SIZE)
        return 1;
    *count = uint16_t(n);
    return 0;
}
