// The private INT 33h functions. They run inside the INT 33h entry with
// interrupts disabled, so they never overlap the touch processing.
#include "driver/private.h"

#include "driver/korin_api.h"
#include "driver/state.h"
#include "link/link.h"
#include "pc/memory.h"
#include "port/arena.h"
#include "port/port.h"

namespace {

typedef void (*PrivateFunction)(uint16_t index, EntryFrame& frame);

PanelRecord* panelAt(int16_t position)
{
    if (position < 0)
        return nullptr;
    PanelRecord* p = panelList.get();
    for (int16_t i = 0; p && i < position; ++i)
        p = Near<PanelRecord>{p->next}.get();
    return p;
}

void privIdentify(uint16_t, EntryFrame& frame) { frame.setAx(ANS_IDENTIFY); }

// CX = list position. AX = bytes the port accepted, 0 without such a record.
void privPanelCommand(uint16_t index, EntryFrame& frame)
{
    // Indices 1, 2, 3 send 'c', 'b', 'a'.
    static_assert(PRIV_PANEL_COMMAND_C - PRIV_FIRST == 'd' - 'c', "command letters follow the index");
    PanelRecord* panel = panelAt(int16_t(frame.cx()));
    int16_t accepted = panel ? sendCommand(panel->handle, char('d' - index)) : 0;
    frame.setAx(uint16_t(accepted > 0 ? accepted : 0));
}

// AX = the function's own index: 4, 7 or 8.
void privReserved(uint16_t index, EntryFrame& frame) { frame.setAx(index); }

void setFarResult(EntryFrame& frame, uint16_t answer, FarPtr p)
{
    frame.setAx(answer);
    frame.setBx(p.offset);
    frame.setDx(p.segment);
}

// DX:BX = first record; BX = 0 for an empty list (DX still the driver's segment).
void privPanelList(uint16_t, EntryFrame& frame)
{
    // The list's near reference is the record's offset in the driver's segment.
    FarPtr p = farAddressOf(&modeBlock);
    p.offset = panelList.offset;
    setFarResult(frame, ANS_PANEL_LIST, p);
}

void privGetModeBlock(uint16_t, EntryFrame& frame)
{
    setFarResult(frame, ANS_MODE_BLOCK, farAddressOf(&modeBlock));
}

// DX:BX = routine for the end of a hot-area-armed touch, or 0:0.
void privArmRightButton(uint16_t, EntryFrame& frame)
{
    FarCode routine{frame.bx(), frame.dx()};
    if (!farCodeIsNull(routine))
        modeBlock.armCallback = routine;
    modeBlock.nextTouchButton = 2;
    frame.setAx(ANS_ARMED);
}

// CX = port id, DX:BX = CaptureBuffer. Replaces any earlier registration.
void privCaptureOn(uint16_t, EntryFrame& frame)
{
    captureLink.portId = frame.cx();
    captureLink.buffer = farPtr(frame.dx(), frame.bx());
    captureLink.enabled = 1;
    frame.setAx(ANS_DONE);
}

void privCaptureOff(uint16_t, EntryFrame& frame)
{
    if (!captureLink.enabled || captureLink.portId != frame.cx()) {
        frame.setAx(ANS_NOT_CAPTURING);
        return;
    }
    captureLink.enabled = 0;
    frame.setAx(ANS_DONE);
}

// DX:BX = bytes, CL = length, CH = PortHandle. A frame longer than the block
// goes out in block-sized pieces; without a block nothing is sent and AX = 0.
void privSendFrame(uint16_t, EntryFrame& frame)
{
    uint16_t length = frame.cx() & 0xFF;
    PortHandle handle = PortHandle(frame.cx() >> 8);
    FarPtr source = farPtr(frame.dx(), frame.bx());
    uint8_t* block = static_cast<uint8_t*>(arenaAlloc(SEND_FRAME_MAX));
    if (!block) {
        frame.setAx(0);
        return;
    }
    uint16_t filled = 0;
    for (uint16_t done = 0; done < length;) {
        block[filled++] = farRead8(farAdd(source, done++));
        if (filled == SEND_FRAME_MAX || done == length) {
            portWrite(handle, block, filled);
            filled = 0;
        }
    }
    arenaFree(block);
    frame.setAx(ANS_DONE);
}

// BX = visible byte offset, CX = letter byte offset, DX = their segment.
void privSetIndicator(uint16_t, EntryFrame& frame)
{
    indicatorLink.visibleByte = farPtr(frame.dx(), frame.bx());
    indicatorLink.letterByte = farPtr(frame.dx(), frame.cx());
    indicatorLink.enabled = 1;
}

const PrivateFunction privateTable[PRIVATE_COUNT] = {
    privIdentify,       // 5A51h
    privPanelCommand,   // 5A52h 'c'
    privPanelCommand,   // 5A53h 'b'
    privPanelCommand,   // 5A54h 'a'
    privReserved,       // 5A55h
    privPanelList,      // 5A56h
    privGetModeBlock,   // 5A57h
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

void privateDispatch(uint16_t function, EntryFrame& frame)
{
    uint16_t index = uint16_t(function - PRIV_FIRST);
    if (index >= PRIVATE_COUNT)
        return;
    privateTable[index](index, frame);
}
