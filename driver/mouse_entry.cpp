// The INT 33h entry. Resident: this file must not be linked as transient.
// The stub switches to privateStack, which is not the Port layer's
// interrupt stack, because an event handler called from touch processing
// may call INT 33h.
#include "driver/mouse_entry.h"

#include "api/korin_api.h"
#include "driver/private.h"
#include "driver/services.h"
#include "driver/state.h"

// Services and private functions alike take the caller's registers from
// regBlock and flag their outputs in outMask. A number that neither range
// serves flags none, so every register goes back as the caller passed it.
void mouseDispatch(EntryFrame& frame)
{
    regBlock.ax = frame.ax();
    regBlock.bx = frame.bx();
    regBlock.cx = frame.cx();
    regBlock.dx = frame.dx();
    regBlock.es = frame.es;
    regBlock.si = frame.si();
    regBlock.di = frame.di();
    regBlock.outMask = 0;
    // A negative AX is above both ranges.
    uint16_t function = regBlock.ax;
    if (function < SERVICE_COUNT)
        serviceTable[function]();
    else
        privateDispatch(function);
    uint16_t out = regBlock.outMask;
    if (out & OUT_AX)
        frame.setAx(regBlock.outAx);
    if (out & OUT_BX)
        frame.setBx(regBlock.outBx);
    if (out & OUT_CX)
        frame.setCx(regBlock.outCx);
    if (out & OUT_DX)
        frame.setDx(regBlock.outDx);
    if (out & OUT_ES)
        frame.es = regBlock.outEs;
}

PC_ENTRY_STACK(privateStack, 1000);
static_assert(MOUSE_STACK_SIZE == 1000, "privateStack is declared with this size");
PC_INTERRUPT_ENTRY(mouseEntry, mouseDispatch, privateStack);
