// Keyboard through the BIOS, mouse through INT 33h, and the kit's input codes.
#include "winkit/input.h"

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "rt/dos_guard.h"
#include "winkit/screen.h"

namespace {

enum : uint16_t {
    MOUSE_RESET = 0x0000,
    MOUSE_SHOW = 0x0001,
    MOUSE_HIDE = 0x0002,
    MOUSE_STATUS = 0x0003,
    MOUSE_PRESS_DATA = 0x0005,
    MOUSE_ANSWER_PRESENT = 0xFFFF
};
enum : uint16_t { BUTTON_BITS_BOTH = 0x0003 };
enum : uint8_t { ENHANCED_KEY_PREFIX = 0xE0 };

bool present;
bool cursorWanted;  // what the program asked for
bool cursorShown;   // what the kit last told the driver
bool updating;      // inside a screen update
Cell lastClick = {1, 1};

Regs mouseCall(uint16_t function, uint16_t bx = 0)
{
    Regs r = {};
    r.ax = function;
    r.bx = bx;
    int86(MOUSE_VECTOR, r);
    return r;
}

void setDriverCursor(bool show)
{
    if (!present || show == cursorShown)
        return;
    mouseCall(show ? MOUSE_SHOW : MOUSE_HIDE);
    cursorShown = show;
}

} // namespace

Cell mouseCell(int16_t x, int16_t y)
{
    int16_t column = x < 0 ? 0 : int16_t(x / MOUSE_UNITS_PER_CELL);
    int16_t row = y < 0 ? 0 : int16_t(y / MOUSE_UNITS_PER_CELL);
    if (column > SCREEN_COLUMNS - 1)
        column = SCREEN_COLUMNS - 1;
    if (row > SCREEN_ROWS - 1)
        row = SCREEN_ROWS - 1;
    return Cell{uint8_t(row + 1), uint8_t(column + 1)};
}

bool mouseReset()
{
    // Without a driver the vector may be 0:0, and INT 33h would jump there.
    present = false;
    if (farCodeIsNull(getVector(MOUSE_VECTOR)))
        return false;
    present = mouseCall(MOUSE_RESET).ax == MOUSE_ANSWER_PRESENT;
    cursorWanted = false;
    cursorShown = false;
    return present;
}

bool mousePresent() { return present; }

void mouseShow()
{
    cursorWanted = true;
    if (!updating)
        setDriverCursor(true);
}

void mouseHide()
{
    cursorWanted = false;
    setDriverCursor(false);
}

void mouseUpdateStarts()
{
    updating = true;
    setDriverCursor(false);
}

void mouseUpdateEnds()
{
    updating = false;
    setDriverCursor(cursorWanted);
}

bool mousePressed(uint8_t button, Cell& at)
{
    if (!present)
        return false;
    Regs r = mouseCall(MOUSE_PRESS_DATA, button);
    if (r.bx == 0)
        return false;
    at = mouseCell(int16_t(r.cx), int16_t(r.dx));
    return true;
}

void mouseWaitRelease(uint16_t maxTicks)
{
    uint32_t start = biosTicks();
    while (present && (mouseCall(MOUSE_STATUS).bx & BUTTON_BITS_BOTH) != 0 && biosTicksSince(start) < maxTicks)
        dosIdle();
}

// Ctrl-Break and Ctrl-C are no input: the program has them noted or
// ignored through its break handlers, and they never reach a window.
bool keyPending()
{
    uint16_t key;
    while (biosPeekKey(key)) {
        if (!isBreakKey(key))
            return true;
        biosReadKey();
    }
    return false;
}

uint16_t keyCode(uint16_t biosKey)
{
    uint8_t character = uint8_t(biosKey);
    uint8_t scan = uint8_t(biosKey >> 8);
    if (character == 0 || (character == ENHANCED_KEY_PREFIX && scan != 0))
        return uint16_t(scan << 8);
    return character;
}

uint16_t keyRead() { return keyCode(biosReadKey()); }

uint16_t inputPoll()
{
    if (keyPending()) {
        uint16_t key = keyRead();
        return key == KEY_RETURN ? uint16_t(KEY_ENTER) : key;
    }
    Cell left = {}, right = {};
    bool leftPressed = mousePressed(MOUSE_LEFT, left);
    bool rightPressed = mousePressed(MOUSE_RIGHT, right);
    if (!leftPressed && !rightPressed)
        return KEY_NONE;
    lastClick = leftPressed ? left : right;
    // One press may come while the other button is already held down.
    if ((leftPressed && rightPressed) || (mouseCall(MOUSE_STATUS).bx & BUTTON_BITS_BOTH) == BUTTON_BITS_BOTH)
        return KEY_BOTH_BUTTONS;
    return leftPressed ? KEY_LEFT_BUTTON : KEY_RIGHT_BUTTON;
}

uint16_t inputWait()
{
    for (;;) {
        uint16_t code = inputPoll();
        if (code != KEY_NONE)
            return code;
        dosIdle();
    }
}

Cell inputClickCell() { return lastClick; }

void inputAcknowledge()
{
    Cell at;
    for (;;) {
        if (keyPending())
            break;
        bool left = mousePressed(MOUSE_LEFT, at);
        bool right = mousePressed(MOUSE_RIGHT, at);
        if (left || right)
            break;
        dosIdle();
    }
    while (keyPending())
        keyRead();
    mousePressed(MOUSE_LEFT, at);
    mousePressed(MOUSE_RIGHT, at);
}
