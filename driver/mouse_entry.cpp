// The INT 33h entry. Resident: this file must not be linked as transient.
// The stub switches to privateStack, which is not the Port layer's
// interrupt stack, because an event handler called from touch processing
// may call INT 33h.
#include "driver/mouse_entry.h"

#include "driver/korin_api.h"
#include "driver/private.h"
#include "driver/services.h"

void mouseDispatch(EntryFrame& frame)
{
    // A negative AX is above both ranges, and privateDispatch leaves numbers
    // outside its own range alone.
    uint16_t function = frame.ax();
    if (function < serviceCount)
        serviceCall(function, frame);
    else
        privateDispatch(function, frame);
}

PC_ENTRY_STACK(privateStack, 1000);
static_assert(MOUSE_STACK_SIZE == 1000, "privateStack is declared with this size");
PC_INTERRUPT_ENTRY(mouseEntry, mouseDispatch, privateStack);

FarCode mouseEntryAddress() { return entryAddress(mouseEntry); }
