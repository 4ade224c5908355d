// Command frames and report collection over a Port-layer handle: what the
// resident driver also uses from interrupt code. Text queries are in
// link_query.cpp.
#include "link/link.h"

int16_t sendCommand(PortHandle handle, char letter)
{
    const uint8_t frame[3] = {SOH, uint8_t(letter), CR};
    return portWrite(handle, frame, sizeof frame);
}

int16_t reportCollect(uint8_t* packet, uint16_t* count, uint8_t byte)
{
    if (byte & REPORT_SYNC) {
        packet[0] = byte;
        *count = 1;
        return 0;
    }
    if (*count == 0 || *count >= REPORT_SIZE) {
        *count = 0;
        return 0;
    }
    packet[(*count)++] = byte;
    if (*count < REPORT_SIZE)
        return 0;
    *count = 0;
    return 1;
}
