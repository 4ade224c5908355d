// Text queries: a command and the controller's reply up to CR, with a
// bounded wait. Used by the tools and by start-up, never from interrupt code.
#include "link/link.h"

#include "pc/bios.h"
#include "rt/time.h"

namespace {

const uint16_t POLL_MS = 10;
const uint32_t WAIT_TICKS = ticksForMs(QUERY_TEXT_WAIT_MS);

} // namespace

// Gives up after QUERY_TEXT_WAIT_MS, counted both in waits of POLL_MS while
// nothing arrives and on the BIOS tick count, so neither a silent controller
// nor a stream of bytes without CR keeps it waiting.
void queryText(PortHandle handle, char letter, char* text)
{
    text[0] = 0;
    sendCommand(handle, letter);

    uint8_t area[LINK_TEXT_SIZE];
    uint16_t n = 0;
    uint16_t waited = 0;
    uint32_t start = biosTicks();
    bool gotCr = false;
    while (!gotCr && n < LINK_TEXT_SIZE) {
        int16_t got = portRead(handle, area + n, uint16_t(LINK_TEXT_SIZE - n));
        if (got < 0)
            return;
        for (int16_t i = 0; i < got && !gotCr; i++)
            gotCr = area[n + i] == CR;
        n = uint16_t(n + got);
        if (gotCr)
            break;
        if (waited >= QUERY_TEXT_WAIT_MS || biosTicksSince(start) > WAIT_TICKS)
            return;
        if (got == 0) {
            biosWaitMs(POLL_MS);
            waited = uint16_t(waited + POLL_MS);
        }
    }
    uint16_t cr = 0;
    while (cr < n && area[cr] != CR)
        cr++;
    if (cr == n)
        return;
    uint16_t soh = 0;
    while (soh < cr && area[soh] != SOH)
        soh++;
    uint16_t out = 0;
    for (uint16_t i = uint16_t(soh + 2); i < cr; i++)
        text[out++] = char(area[i]);
    text[out] = 0;
}
