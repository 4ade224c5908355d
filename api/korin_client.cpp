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

} // namespace

bool korinCall(Regs& regs)
{
    if (farCodeIsNull(getVector(MOUSE_VECTOR)))
        return false;
    int86(MOUSE_VECTOR, regs);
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

bool PanelListWalk::next()
{
    if (following.offset == 0 || taken == PANEL_LIST_MAX)
        return false;
    at = following;
    farCopyIn(&record, at, sizeof record);
    following = farPtr(at.segment, record.next);
    ++taken;
    return true;
}

bool korinStoreMapping(const char* name, const MappingValues& mapping)
{
    FarPtr first;
    if (name[0] == 0 || !korinIdentify() || !korinPanelList(first))
        return false;
    PanelListWalk walk(first);
    while (walk.next()) {
        if (compareTextIgnoreCase(name, portName(walk.record.portId)) == 0) {
            InterruptGuard guard;
            farWrite16(farAdd(walk.at, offsetof(PanelRecord, llX)), uint16_t(mapping.llX));
            farWrite16(farAdd(walk.at, offsetof(PanelRecord, llY)), uint16_t(mapping.llY));
            farWrite16(farAdd(walk.at, offsetof(PanelRecord, urX)), uint16_t(mapping.urX));
            farWrite16(farAdd(walk.at, offsetof(PanelRecord, urY)), uint16_t(mapping.urY));
            farWrite16(farAdd(walk.at, offsetof(PanelRecord, orientation)), uint16_t(mapping.orientation));
            return true;
        }
    }
    return false;
}
