// Key and mouse input: the key codes the kit's users work with, the mouse
// through INT 33h, and the cell a click happened in.
#pragma once
#include <stdint.h>

#include "pc/bios.h"

// An ordinary key is its character code (Escape: KEY_ESCAPE of pc/bios.h),
// an extended key its scan code * 256. Enter reads as 10; the mouse buttons
// have codes of their own.
enum : uint16_t {
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    // Enter as inputPoll and inputWait report it: the menus and the form
    // editor act on this code.
    KEY_ENTER = 10,
    // Enter as the keyboard gives it, untranslated by keyRead: the terminal
    // reads its keys there and sends its line on this code.
    KEY_RETURN = 13,
    KEY_SHIFT_TAB = 0x0F00,
    KEY_HOME = 0x4700,
    KEY_UP = 0x4800,
    KEY_PAGE_UP = 0x4900,
    KEY_LEFT = 0x4B00,
    KEY_RIGHT = 0x4D00,
    KEY_END = 0x4F00,
    KEY_DOWN = 0x5000,
    KEY_PAGE_DOWN = 0x5100,
    KEY_BOTH_BUTTONS = 0xFD00,
    KEY_LEFT_BUTTON = 0xFE00,
    KEY_RIGHT_BUTTON = 0xFF00,
    KEY_NONE = 0xFFFF
};

enum : uint8_t { MOUSE_LEFT = 0, MOUSE_RIGHT = 1 };

// Virtual mouse coordinates of the 80 x 25 text mode (640 x 200) per cell.
enum : uint8_t { MOUSE_UNITS_PER_CELL = 8 };

struct Cell {
    uint8_t row, column; // from 1
};

// The cell that holds a virtual mouse position, kept on the screen.
Cell mouseCell(int16_t x, int16_t y);

// INT 33h function 0. Remembers whether a mouse driver answered; the
// cursor stays hidden until mouseShow.
bool mouseReset();
bool mousePresent();
// The cursor the program wants: shown or hidden (INT 33h functions 1 and 2,
// nothing without a mouse). The kit keeps the driver at one level of
// hiding, so drivers that count hides and drivers that do not behave alike;
// during a screen update the cursor stays hidden and takes the wanted state
// at its end.
void mouseShow();
void mouseHide();
// For the screen module's update bracket.
void mouseUpdateStarts();
void mouseUpdateEnds();
// Waits while a mouse button is held (INT 33h function 3), for at most
// `maxTicks` timer ticks; no wait without a mouse.
void mouseWaitRelease(uint16_t maxTicks);
// INT 33h function 5: whether the button was pressed since the last call,
// and where (the cell of the last press).
bool mousePressed(uint8_t button, Cell& at);

bool keyPending();
// Waits for a key: its character code, or its scan code * 256 when the
// character code is 0 (or E0h, the enhanced keyboard's grey keys). Enter
// stays 13 here.
uint16_t keyRead();
// Translates a BIOS key word (scan code high, character low) as keyRead does.
uint16_t keyCode(uint16_t biosKey);

// One look at keyboard and mouse, no waiting: a pending key first (Enter as
// KEY_ENTER), else a press of both buttons, the left or the right button
// since the last look, else KEY_NONE.
uint16_t inputPoll();
// Waits for the next input code of inputPoll.
uint16_t inputWait();
// The cell of the press behind the last button code inputPoll returned.
Cell inputClickCell();
// Waits until a key or a button press is pending, then discards every
// pending key and press.
void inputAcknowledge();
