// The resident driver's private INT 33h interface as client programs see it:
// function numbers, answer codes and the layouts of the records reached
// through the far pointers the driver hands out.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "pc/interrupts.h"
#include "pc/memory.h"

enum : uint16_t {
    PRIV_IDENTIFY = 0x5A51,
    PRIV_PANEL_COMMAND_C = 0x5A52, // SOH 'c' CR to the panel at list position CX
    PRIV_PANEL_COMMAND_B = 0x5A53, // SOH 'b' CR
    PRIV_PANEL_COMMAND_A = 0x5A54, // SOH 'a' CR
    PRIV_RESERVED_4 = 0x5A55,
    PRIV_PANEL_LIST = 0x5A56,
    PRIV_GET_MODE_BLOCK = 0x5A57,
    PRIV_RESERVED_7 = 0x5A58,
    PRIV_RESERVED_8 = 0x5A59,
    PRIV_ARM_RIGHT_BUTTON = 0x5A5A,
    PRIV_CAPTURE_ON = 0x5A5B,
    PRIV_CAPTURE_OFF = 0x5A5C,
    PRIV_SEND_FRAME = 0x5A5D,
    PRIV_SET_INDICATOR = 0x5A5E,
    PRIV_FIRST = PRIV_IDENTIFY,
    PRIV_LAST = PRIV_SET_INDICATOR,
};

// Six consecutive answers. The first differs from PRIV_IDENTIFY, because a
// mouse driver that does not know a function hands AX back unchanged.
enum : uint16_t {
    ANS_IDENTIFY = 0x4B52,
    ANS_PANEL_LIST = ANS_IDENTIFY + 1,
    ANS_MODE_BLOCK = ANS_IDENTIFY + 2,
    ANS_ARMED = ANS_IDENTIFY + 3,
    ANS_DONE = ANS_IDENTIFY + 4,
    ANS_NOT_CAPTURING = ANS_IDENTIFY + 5,
};
static_assert(uint16_t(ANS_IDENTIFY) != uint16_t(PRIV_IDENTIFY), "an unknown call must not look like an answer");

enum : uint16_t {
    MODE_NORMAL = 0,
    MODE_SELECT = 1,
    MODE_CLICK = 2,
};

enum : uint16_t {
    PORT_ID_COM1 = 0,
    PORT_ID_COM2 = 1,
    PORT_ID_PS2 = 2,
    PORT_ID_COUNT = 3,
};

// One per open panel, in the driver's arena. `next` is the near offset of
// the next record in the driver's data segment (0 ends the list): a client
// reaches it as farPtr(segment of the list pointer, next).
struct PanelRecord {
    uint16_t portId;      // index into the port name table
    int16_t handle;       // PortHandle of the open port
    uint8_t packet[10];   // report being collected, bytes 0..4 used
    uint16_t packetCount; // 0..5
    int16_t llX;          // thousandths of the width where raw x 0 lands
    int16_t llY;          // thousandths of the height (from the bottom) where raw y 0 lands
    int16_t urX;          // where raw x 2047 lands
    int16_t urY;          // where raw y 2047 lands
    int16_t orientation;  // quarter turns 0..3; any other value maps as 0
    uint16_t next;
};
static_assert(sizeof(PanelRecord) == 28, "PanelRecord is a 28-byte record");
static_assert(offsetof(PanelRecord, portId) == 0, "PanelRecord layout");
static_assert(offsetof(PanelRecord, handle) == 2, "PanelRecord layout");
static_assert(offsetof(PanelRecord, packet) == 4, "PanelRecord layout");
static_assert(offsetof(PanelRecord, packetCount) == 14, "PanelRecord layout");
static_assert(offsetof(PanelRecord, llX) == 16, "PanelRecord layout");
static_assert(offsetof(PanelRecord, llY) == 18, "PanelRecord layout");
static_assert(offsetof(PanelRecord, urX) == 20, "PanelRecord layout");
static_assert(offsetof(PanelRecord, urY) == 22, "PanelRecord layout");
static_assert(offsetof(PanelRecord, orientation) == 24, "PanelRecord layout");
static_assert(offsetof(PanelRecord, next) == 26, "PanelRecord layout");

// The button the next touch presses.
enum : uint16_t {
    TOUCH_BUTTON_LEFT = 0,
    TOUCH_BUTTON_RIGHT = 2,
};

// The right-button arming: armed by a press in the hot area (or a client),
// then in force for the whole of the next touch.
enum : uint16_t {
    ARM_IDLE = 0,
    ARM_ARMED = 1,
    ARM_IN_TOUCH = 2,
};

// The five mapping values of a panel, as a PanelRecord and a korin.ini
// mapping line hold them: any five 16-bit integers.
struct MappingValues {
    int16_t llX, llY, urX, urY, orientation;
};

// Mouse mode parameters (written by clients with interrupts disabled) and
// the touch state (written only by the driver).
struct MouseModeBlock {
    uint16_t mode;
    uint16_t selectDelay; // dwell in reports
    uint16_t clickDelay;
    int16_t inPlaceX;     // half-widths of the rest window
    int16_t inPlaceY;
    uint16_t touchButton; // of the touch in progress: 0 left, else right
    uint16_t nextTouchButton; // TOUCH_BUTTON_LEFT or TOUCH_BUTTON_RIGHT
    uint16_t touchDown;
    uint16_t rightArmState; // ARM_IDLE, ARM_ARMED or ARM_IN_TOUCH
    FarCode armCallback;    // 0:0 = none
};
static_assert(sizeof(MouseModeBlock) == 22, "MouseModeBlock is a 22-byte block");
static_assert(offsetof(MouseModeBlock, inPlaceY) == 8, "MouseModeBlock layout");
static_assert(offsetof(MouseModeBlock, touchButton) == 10, "MouseModeBlock layout");
static_assert(offsetof(MouseModeBlock, rightArmState) == 16, "MouseModeBlock layout");
static_assert(offsetof(MouseModeBlock, armCallback) == 18, "MouseModeBlock layout");

// Client-side capture buffer: a count, then the bytes the driver appended.
enum : uint16_t {
    CAPTURE_DATA_OFFSET = 2,
    // Data bytes the driver ever appends; bytes that do not fit are left out
    // of the capture until the client sets the count back to 0.
    CAPTURE_CAPACITY = 2000,
    // The arena block privSendFrame copies through: a longer frame goes out
    // in pieces of this size; with no block to be had nothing is sent and
    // the answer is 0 instead of ANS_DONE.
    SEND_FRAME_MAX = 200,
};
