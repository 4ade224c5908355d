// Private calls into the resident driver, guarded against a null INT 33h.
#include "api/korin_client.h"

#include "api/korin_api.h"

namespace {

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
