// The button stage: turns touches and lifts into presses and releases of a
// two-button mouse by mode and dwell, and tells the client's event handler.
#pragma once
#include <stdint.h>

// Event bits of the client's event mask.
enum : uint16_t {
    EVENT_MOVED = 1,
    EVENT_LEFT_PRESSED = 2,
    EVENT_LEFT_RELEASED = 4,
    EVENT_RIGHT_PRESSED = 8,
    EVENT_RIGHT_RELEASED = 16,
};

// The right-button hot area, inclusive: text columns 75..79, rows 21..23 of
// the default 640 x 200 screen.
enum : int16_t {
    HOT_LEFT = 600,
    HOT_RIGHT = 632,
    HOT_TOP = 168,
    HOT_BOTTOM = 184,
};

enum : uint8_t {
    LETTER_RIGHT = 'R',
    LETTER_LEFT = 'L',
};

// A position on the virtual screen.
struct ScreenPoint {
    int16_t x, y;
};

// Runs once per report, at the report's position and before the cursor
// moves (processReport): presses and releases are recorded there and the
// dwell is measured there.
void buttonStage(ScreenPoint at, bool touching);

// Once per timer tick: a touch whose reports have stopped lost its lift-off
// report on the line, and after a silence of several report times it ends
// here as that report would have ended it, at the last report's position.
// A lift-off report that still comes afterwards changes nothing more.
void silenceTick();

// Calls the client's handler (AX = event, BX = button status, CX/DX = cursor,
// SI = DI = 0) with interrupts enabled, if its mask has a bit of event.
void notifyEvent(uint16_t event);

// Press and release of the touch's button at a position: the right one if
// touchButton is nonzero, else the left, taken at the moment of the call. A
// press of a pressed button is ignored entirely.
void pressButton(ScreenPoint at);
void releaseButton(ScreenPoint at);
