// The resident driver's shared records and globals: the touch processing,
// the button stage, the INT 33h services and the private functions all work
// on these, from interrupt code.
//
// The INT 33h entry (mouseEntry, mouse_entry.h) copies AX, BX, CX, DX, ES,
// SI, DI into regBlock, clears outMask, and then:
//  - 0 <= (int16_t)AX < SERVICE_COUNT: runs serviceTable[AX] (services.h);
//  - PRIV_FIRST <= AX <= PRIV_LAST: privateDispatch(AX) (private.h) sets the
//    function's AX, BX, DX answers as outputs;
//  - anything else: nothing, no output.
// It writes back the outputs whose outMask bit is set.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "api/korin_api.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

// Packed like MouseState, where it sits at an odd offset: a reference to one
// then assumes no alignment.
struct __attribute__((packed)) ButtonState {
    uint16_t pressed; // 0 or 1
    uint16_t pressCount;
    uint16_t releaseCount;
    int16_t pressX, pressY;
    int16_t releaseX, releaseY;
};
static_assert(sizeof(ButtonState) == 14, "ButtonState is 14 bytes");

enum : uint16_t { BUTTON_LEFT = 0, BUTTON_RIGHT = 1 };
enum : uint16_t { CURSOR_SOFTWARE_TEXT = 1 };

// Also bytes 8..82 of the save buffer, so the layout is fixed byte by byte.
struct __attribute__((packed)) MouseState {
    int16_t curX, curY;
    int16_t prevX, prevY; // reference point of the dwell test
    uint8_t reserved;
    uint8_t cursorShown;  // the client made the cursor visible
    uint8_t cursorDrawn;  // the cursor is on the screen
    uint16_t cursorType;  // CURSOR_SOFTWARE_TEXT: the one kind drawn
    FarPtr cursorCell;
    uint16_t savedCell;
    uint16_t screenMask;
    uint16_t cursorMask;
    uint16_t eventMask;
    FarCode eventHandler;
    int16_t minX, maxX, minY, maxY;
    int16_t offLeft, offRight, offTop, offBottom;
    uint16_t offActive;
    ButtonState button[2];
};
static_assert(sizeof(MouseState) == 75, "MouseState is 75 bytes");
static_assert(offsetof(MouseState, reserved) == 8, "MouseState layout");
static_assert(offsetof(MouseState, cursorType) == 11, "MouseState layout");
static_assert(offsetof(MouseState, cursorCell) == 13, "MouseState layout");
static_assert(offsetof(MouseState, savedCell) == 17, "MouseState layout");
static_assert(offsetof(MouseState, eventMask) == 23, "MouseState layout");
static_assert(offsetof(MouseState, eventHandler) == 25, "MouseState layout");
static_assert(offsetof(MouseState, minX) == 29, "MouseState layout");
static_assert(offsetof(MouseState, offLeft) == 37, "MouseState layout");
static_assert(offsetof(MouseState, offActive) == 45, "MouseState layout");
static_assert(offsetof(MouseState, button) == 47, "MouseState layout");

// What servSaveState writes and servRestoreState reads.
struct __attribute__((packed)) SaveBuffer {
    int32_t screenWidth;
    int32_t screenHeight;
    MouseState state;
};
static_assert(sizeof(SaveBuffer) == 83, "the save buffer is 83 bytes");
enum : uint16_t { SAVE_BUFFER_SIZE = sizeof(SaveBuffer) };

// The caller's registers of the INT 33h call in progress and the outputs of
// the service routine; outMask says which outputs reach the caller.
struct RegBlock {
    uint16_t ax, bx, cx, dx, es, si, di;
    uint16_t outMask;
    uint16_t outAx, outBx, outCx, outDx, outEs;
};
enum : uint16_t { OUT_AX = 1, OUT_BX = 2, OUT_CX = 4, OUT_DX = 8, OUT_ES = 16 };

struct CaptureLink {
    uint8_t enabled;
    uint16_t portId;
    FarPtr buffer; // the client's CaptureBuffer
};

struct IndicatorLink {
    uint8_t enabled;
    FarPtr visibleByte; // kept at cursorShown
    FarPtr letterByte;  // 'R' when the hot area armed the right button, 'L' when that touch ended
};

enum : uint16_t {
    RECEIVE_BUFFER_SIZE = 100,
    RAW_MAX = (1 << 11) - 1,
};

extern Near<PanelRecord> panelList;
extern int32_t screenWidth, screenHeight;
extern MouseState mouseState;
extern MouseModeBlock modeBlock;
extern RegBlock regBlock;
extern uint16_t dwellCount;
extern uint8_t selected;
extern uint8_t pendingClickRelease;
extern uint8_t panelBusy; // set while onPanelData runs
extern uint8_t receiveBuffer[RECEIVE_BUFFER_SIZE];
// privSendFrame's SEND_FRAME_MAX-byte block, taken from the arena at
// installation (reserveSendFrameBlock) so that the allocator is start-up
// code; 0 when the arena had no room.
extern Near<uint8_t> sendFrameBlock;
extern CaptureLink captureLink;
extern IndicatorLink indicatorLink;
