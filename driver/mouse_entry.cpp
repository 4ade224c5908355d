// The INT 33h entry. Resident: this file must not be linked as transient.
// The stub switches to privateStack, which is not the Port layer's
// interrupt stack, because an event handler called from touch processing
// may call INT 33h.
#include "driver/mouse_entry.h"

#include "api/korin_api.h"
#include "driver/private.h"
#include "driver/services.h"
#include "driver/state.h"

namespace {

// Where the frame holds AX, BX, CX, DX, ES, SI, DI, in RegBlock's order of
// the inputs; the first five are the outputs, in outMask's bit order. A
// 16-bit register is the low word of its 32-bit slot (little-endian).
const uint8_t FRAME_SLOT[] = {
    offsetof(EntryFrame, eax), offsetof(EntryFrame, ebx), offsetof(EntryFrame, ecx), offsetof(EntryFrame, edx),
    offsetof(EntryFrame, es),  offsetof(EntryFrame, esi), offsetof(EntryFrame, edi),
};

enum : uint16_t { INPUT_REGS = sizeof FRAME_SLOT, OUTPUT_REGS = 5 };
static_assert(offsetof(RegBlock, di) == offsetof(RegBlock, ax) + 2 * (INPUT_REGS - 1), "RegBlock's inputs are a run of words");
static_assert(offsetof(RegBlock, outEs) == offsetof(RegBlock, outAx) + 2 * (OUTPUT_REGS - 1), "and so are its outputs");
static_assert(OUT_AX == 1 && OUT_ES == 1 << (OUTPUT_REGS - 1), "one outMask bit per output, in order");

void copyWord(uint8_t* to, const uint8_t* from) { __builtin_memcpy(to, from, 2); }

} // namespace

// Services and private functions alike take the caller's registers from
// regBlock and flag their outputs in outMask. A number that neither range
// serves flags none, so every register goes back as the caller passed it.
void mouseDispatch(EntryFrame& frame)
{
    uint8_t* slots = reinterpret_cast<uint8_t*>(&frame);
    uint8_t* words = reinterpret_cast<uint8_t*>(&regBlock);
    for (uint16_t i = 0; i < INPUT_REGS; ++i)
        copyWord(words + offsetof(RegBlock, ax) + 2 * i, slots + FRAME_SLOT[i]);
    regBlock.outMask = 0;
    // A negative AX is above both ranges.
    uint16_t function = regBlock.ax;
    if (function < SERVICE_COUNT)
        serviceTable[function]();
    else
        privateDispatch(function);
    for (uint16_t i = 0, mask = regBlock.outMask; i < OUTPUT_REGS; ++i, mask >>= 1)
        if (mask & 1)
            copyWord(slots + FRAME_SLOT[i], words + offsetof(RegBlock, outAx) + 2 * i);
}

PC_ENTRY_STACK(privateStack, 1000);
static_assert(MOUSE_STACK_SIZE == 1000, "privateStack is declared with this size");
PC_INTERRUPT_ENTRY(mouseEntry, mouseDispatch, privateStack);
