// The private INT 33h functions. They run inside the INT 33h entry with
// interrupts disabled, so they never overlap the touch processing.
#include "driver/private.h"

#include "api/korin_api.h"
#include "driver/state.h"
#include "link/link.h"
#include "pc/memory.h"
#include "port/port.h"

namespace {

// A private function returns the AX it answers; BX and DX it sets itself
// in regBlock, with their outMask bits.
typedef uint16_t (*PrivateFunction)(uint16_t index);

// A negative position, taken unsigned, lies past the end of any list the
// arena can hold.
PanelRecord* panelAt(uint16_t position)
{
    PanelRecord* p = panelList.get();
    for (; p && position > 0; --position)
        p = Near<PanelRecord>{p->next}.get();
    return p;
}

uint16_t privIdentify(uint16_t) { return ANS_IDENTIFY; }

// CX = list position. AX = sendCommand's answer (bytes the port accepted, or
// -1), 0 without such a record.
uint16_t privPanelCommand(uint16_t index)
{
    // Indices 1, 2, 3 send 'c', 'b', 'a'.
    static_assert(PRIV_PANEL_COMMAND_C - PRIV_FIRST == 'd' - 'c', "command letters follow the index");
    PanelRecord* panel = panelAt(regBlock.cx);
    if (!panel)
        return 0;
    return uint16_t(sendCommand(panel->handle, char('d' - index)));
}

// AX = the function's own index: 4, 7 or 8.
uint16_t privReserved(uint16_t index) { return index; }

// DX:BX = the first panel record (5) or the mode block (6), in the driver's
// data segment; BX = 0 for an empty list. The list's near reference is the
// record's offset in that segment.
uint16_t privDataAddress(uint16_t index)
{
    bool list = index == PRIV_PANEL_LIST - PRIV_FIRST;
    regBlock.outBx = list ? panelList.offset : nearOffsetOf(&modeBlock);
    regBlock.outDx = farAddressOf(&modeBlock).segment;
    regBlock.outMask = OUT_BX | OUT_DX;
    return uint16_t(ANS_PANEL_LIST - (PRIV_PANEL_LIST - PRIV_FIRST) + index);
}
static_assert(PRIV_GET_MODE_BLOCK == PRIV_PANEL_LIST + 1 && ANS_MODE_BLOCK == ANS_PANEL_LIST + 1,
              "the answers follow the function numbers");

// DX:BX = routine for the end of a hot-area-armed touch, or 0:0.
uint16_t privArmRightButton(uint16_t)
{
    FarCode routine{regBlock.bx, regBlock.dx};
    if (!farCodeIsNull(routine))
        modeBlock.armCallback = routine;
    modeBlock.nextTouchButton = TOUCH_BUTTON_RIGHT;
    return ANS_ARMED;
}

// CX = port id, DX:BX = CaptureBuffer. Replaces any earlier registration.
uint16_t privCaptureOn(uint16_t)
{
    captureLink.portId = regBlock.cx;
    captureLink.buffer = farPtr(regBlock.dx, regBlock.bx);
    captureLink.enabled = 1;
    return ANS_DONE;
}

// CX = port id. Done for the id capture was last set on, also when it is
// already off.
uint16_t privCaptureOff(uint16_t)
{
    if (captureLink.portId != regBlock.cx)
        return ANS_NOT_CAPTURING;
    captureLink.enabled = 0;
    return ANS_DONE;
}

// DX:BX = bytes, CL = length, CH = PortHandle. A frame longer than the block
// goes out in block-sized pieces; without a block nothing is sent and AX = 0.
uint16_t privSendFrame(uint16_t)
{
    uint8_t* block = sendFrameBlock.get();
    if (!block)
        return 0;
    // The offset wraps inside the caller's segment.
    FarPtr from = farPtr(regBlock.dx, regBlock.bx);
    uint16_t filled = 0;
    for (uint8_t left = uint8_t(regBlock.cx); left > 0; --left) {
        block[filled++] = farRead8(from);
        ++from.offset;
        if (filled == SEND_FRAME_MAX || left == 1) {
            portWrite(PortHandle(regBlock.cx >> 8), block, filled);
            filled = 0;
        }
    }
    return ANS_DONE;
}

// BX = visible byte offset, CX = letter byte offset, DX = their segment.
// No status: AX comes back as the caller passed it.
uint16_t privSetIndicator(uint16_t)
{
    indicatorLink.visibleByte = farPtr(regBlock.dx, regBlock.bx);
    indicatorLink.letterByte = farPtr(regBlock.dx, regBlock.cx);
    indicatorLink.enabled = 1;
    return regBlock.ax;
}

const PrivateFunction privateTable[PRIVATE_COUNT] = {
    privIdentify,       // 5A51h
    privPanelCommand,   // 5A52h 'c'
    privPanelCommand,   // 5A53h 'b'
    privPanelCommand,   // 5A54h 'a'
    privReserved,       // 5A55h
    privDataAddress,    // 5A56h panel list
    privDataAddress,    // 5A57h mode block
    privReserved,       // 5A58h
    privReserved,       // 5A59h
    privArmRightButton, // 5A5Ah
    privCaptureOn,      // 5A5Bh
    privCaptureOff,     // 5A5Ch
    privSendFrame,      // 5A5Dh
    privSetIndicator,   // 5A5Eh
};
static_assert(PRIV_LAST - PRIV_FIRST + 1 == PRIVATE_COUNT, "one entry per private function");

} // namespace

void privateDispatch(uint16_t function)
{
    uint16_t index = uint16_t(function - PRIV_FIRST);
    if (index >= PRIVATE_COUNT)
        return;
    regBlock.outAx = privateTable[index](index);
    regBlock.outMask |= OUT_AX;
}
