// Private calls into the resident driver, guarded against a null INT 33h.
#include "api/korin_client.h"

#include "api/korin_api.h"
#include "api/port_names.h"
#include "pc/cpu.h"
#include "rt/text.h"

namespace {

// Wraps the INT 33h calls in a null-vector check and an answer check, so a failed query reads as
// false instead of as a stray result. The list and block queries share farAnswer, which takes the
// far pointer from DX:BX only once AX holds the expected answer. korinStoreMapping identifies the
// driver, walks its records in place and overwrites the mapping of the first one whose port name
// matches.
bool farAnswer(uint16_t function, uint16_t answer, FarPtr& p)
{
    Regs regs{};
    regs.ax = function;
    if (!korinCall(regs) || regs.ax != answer)
        return false;
    p = farPtr(regs.dx, regs.bx);
    return true;
}

// A list that does not end within this many records is not followed further
// (the records are another program's memory).
enum : uint16_t { MAX_PANEL_RECORDS = 64 };

} // namespace

bool korinCall(Regs& regs)
{
    if (farCodeIsNull(getVector(MOUSE_INTERRUPT)))
        return false;
    int86(MOUSE_INTERRUPT, regs);
    return true;
}

bool korinIdentify()
{
    Regs regs{};
    regs.ax = PRIV_IDENTIFY;
    return korinCall(regs) && regs.ax == ANS_IDENTIFY;
}

bool korinPanelList(FarPtr& p) { return farAnswer(PRIV_PANEL_LIST, ANS_PANEL_LIST, p); }
bool korinModeBlock(FarPtr& p) { return farAnswer(PRIV_GET_MODE_BLOCK, ANS_MODE_BLOCK, p); }

bool korinStoreMapping(const char* name, const MappingValues& mapping)
{
    FarPtr record;
    // An empty name is refused because portName gives "" for an id outside the table, and the two
    // would compare equal.
    if (name[0] == 0 || !korinIdentify() || !korinPanelList(record))
        return false;
    for (uint16_t n = 0; record.offset != 0 && n < MAX_PANEL_RECORDS; ++n) {
        uint16_t portId = farRead16(farAdd(record, offsetof(PanelRecord, portId)));
        if (compareTextIgnoreCase(name, portName(portId)) == 0) {
            // The search runs with interrupts as they were; the guard covers just the five writes
            // and ends with the return.
            InterruptGuard guard;
            farWrite16(farAdd(record, offsetof(PanelRecord, llX)), uint16_t(mapping.llX));
            farWrite16(farAdd(record, offsetof(PanelRecord, llY)), uint16_t(mapping.llY));
            farWrite16(farAdd(record, offsetof(PanelRecord, urX)), uint16_t(mapping.urX));
            farWrite16(farAdd(record, offsetof(PanelRecord, urY)), uint16_t(mapping.urY));
            farWrite16(farAdd(record, offsetof(PanelRecord, orientation)), uint16_t(mapping.orientation));
            return true;
        }
        // Only the offset changes, since next is a near offset in the segment that record already
        // holds.
        record.offset = farRead16(farAdd(record, offsetof(PanelRecord, next)));
    }
    return false;
}
