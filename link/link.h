// The controller link: command frames, text replies and the 5-byte touch
// report, shared by the resident driver and the tools.
#pragma once
#include <stdint.h>

#include "link/wire.h"
#include "port/port.h"

enum : uint16_t {
    LINK_TEXT_SIZE = 100,      // queryText's buffer and collection area
    QUERY_TEXT_WAIT_MS = 2000, // how long queryText waits for the CR
};

// Writes SOH, letter, CR in one portWrite; returns its result.
int16_t sendCommand(PortHandle handle, char letter);

// Sends the letter and waits up to QUERY_TEXT_WAIT_MS for a reply ending in
// CR. text (at least LINK_TEXT_SIZE bytes) gets the reply's text after SOH
// and the reply letter, or stays empty. Never waits longer.
void queryText(PortHandle handle, char letter, char* text);

// Report collection: a sync byte always starts a report, other bytes are
// appended only to a started one. Returns 1 when packet[0..4] has just
// become complete (count is back at 0), else 0. count is 0..4 between calls;
// any other count drops the byte and starts over. Inline: the resident
// driver collects every byte it receives in one loop.
inline int16_t reportCollect(uint8_t* packet, uint16_t* count, uint8_t byte)
{
    uint16_t n = *count;
    if (byte & REPORT_SYNC) {
        n = 0;
    } else if (uint16_t(n - 1) >= REPORT_SIZE - 1) {
        *count = 0;
        return 0;
    }
    packet[n++] = byte;
    if (n == REPORT_SIZE)
        n = 0;
    *count = n;
    return n == 0;
}

// A collection state for code that has no record of its own to keep it in.
struct ReportAssembler {
    uint8_t packet[REPORT_SIZE];
    uint16_t count;
    int16_t add(uint8_t byte) { return reportCollect(packet, &count, byte); }
};

// A coordinate from its two data bytes: the 14-bit raw value shifted right
// by 3. 16 bits wide from the start, which makes shorter 16-bit code.
inline uint16_t reportCoordinate(uint8_t high, uint8_t low)
{
    uint16_t raw = high & 0x7F;
    raw = uint16_t(raw << 7 | (low & 0x7F));
    return uint16_t(raw >> 3);
}
// Raw coordinates of a complete report, 0..2047, Y growing upwards.
inline uint16_t reportX(const uint8_t* report) { return reportCoordinate(report[1], report[2]); }
inline uint16_t reportY(const uint8_t* report) { return reportCoordinate(report[3], report[4]); }
inline bool reportTouched(const uint8_t* report) { return (report[0] & REPORT_TOUCH) != 0; }
