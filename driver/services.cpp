// The INT 33h mouse services and the software text cursor. Routines read
// their inputs from regBlock and hand results back through outMask, which
// mouseDispatch clears first: a routine without outputs leaves it alone. They
// run with interrupts disabled, and processReport also calls show and hide.
#include "driver/services.h"

#include "driver/state.h"
#include "pc/bios.h"
#include "pc/hw/vga.h"
#include "pc/memory.h"

namespace {

enum : uint16_t {
    TEXT_COLUMNS = 80,
    CELL_UNITS = 8,          // virtual units per character cell, both axes
    TEXT_WINDOW_MASK = 0x7FFE, // cells stay inside the 32 KiB text window
    MIN_Y_FLOOR = 8,         // a vertical lower bound below this becomes 1
};

struct Ordered {
    int16_t low, high;
};

// Two limits from the caller's registers, as signed values in order.
Ordered ordered(uint16_t a, uint16_t b)
{
    int16_t x = int16_t(a), y = int16_t(b);
    return x < y ? Ordered{x, y} : Ordered{y, x};
}

// The client's indicator byte follows cursorShown.
void updateIndicator()
{
    if (indicatorLink.enabled)
        farWrite8(indicatorLink.visibleByte, mouseState.cursorShown);
}

bool isTextCell(FarPtr cell)
{
    return cell.offset <= TEXT_WINDOW_MASK &&
           (cell.segment == textVideoMemory(false).segment || cell.segment == textVideoMemory(true).segment);
}

// What the cursor puts in its cell.
uint16_t cursorPattern()
{
    return uint16_t((mouseState.savedCell & mouseState.screenMask) ^ mouseState.cursorMask);
}

// A position far off the screen (positions are not clipped) still lands on
// a cell of text memory, never past it.
void drawTextCursor()
{
    // Only the low 16 bits of the cell's offset count, so 16 bits suffice.
    uint16_t row = uint16_t(mouseState.curY / CELL_UNITS);
    uint16_t column = uint16_t(mouseState.curX / CELL_UNITS);
    uint16_t offset = uint16_t((row * TEXT_COLUMNS + column) * 2) & TEXT_WINDOW_MASK;
    FarPtr cell = textVideoMemory(biosVideoMode() == VIDEO_MODE_TEXT_MONO);
    cell.offset = offset;
    mouseState.cursorCell = cell;
    mouseState.savedCell = farRead16(mouseState.cursorCell);
    farWrite16(mouseState.cursorCell, cursorPattern());
}

// cursorCell may come from a client's save buffer: only a text cell is written.
void eraseTextCursor()
{
    if (isTextCell(mouseState.cursorCell))
        farWrite16(mouseState.cursorCell, mouseState.savedCell);
}

// The drawn cursor's cell still shows its pattern. A cell that does not
// belongs to the program now: it set a video mode, which cleared the
// screen, or redrew it.
bool cursorStillOnScreen()
{
    const MouseState& m = mouseState;
    return m.cursorDrawn && isTextCell(m.cursorCell) && farRead16(m.cursorCell) == cursorPattern();
}

// Between the driver's state and the client's buffer at ES:DX, byte by byte,
// so the client's offset wraps inside its segment as the CPU wraps it. The
// driver's side is screenWidth, screenHeight, then mouseState.
void moveSaveBuffer(bool save)
{
    FarPtr at = farPtr(regBlock.es, regBlock.dx);
    uint8_t* own = reinterpret_cast<uint8_t*>(&screenWidth);
    for (uint16_t i = 0; i < SAVE_BUFFER_SIZE; ++i, ++at.offset, ++own) {
        if (i == offsetof(SaveBuffer, screenHeight))
            own = reinterpret_cast<uint8_t*>(&screenHeight);
        if (i == offsetof(SaveBuffer, state))
            own = reinterpret_cast<uint8_t*>(&mouseState);
        if (save)
            farWrite8(at, *own);
        else
            *own = farRead8(at);
    }
}

// In: BX = button. Out: AX = button status, BX = presses (or releases) of
// that button since the last call, which sets the count back to 0, CX, DX =
// where the last one happened.
void pressReleaseInfo(bool release)
{
    uint16_t i = regBlock.bx;
    if (i > BUTTON_RIGHT)
        return;
    ButtonState& button = mouseState.button[i];
    regBlock.outAx = buttonStatus();
    if (release) {
        regBlock.outBx = button.releaseCount;
        regBlock.outCx = uint16_t(button.releaseX);
        regBlock.outDx = uint16_t(button.releaseY);
        button.releaseCount = 0;
    } else {
        regBlock.outBx = button.pressCount;
        regBlock.outCx = uint16_t(button.pressX);
        regBlock.outDx = uint16_t(button.pressY);
        button.pressCount = 0;
    }
    regBlock.outMask = OUT_AX | OUT_BX | OUT_CX | OUT_DX;
}

// Show or hide: the indicator byte and cursorShown follow at once, the
// screen only when the drawn state changes.
void showCursor(bool show)
{
    mouseState.cursorShown = show;
    updateIndicator();
    if ((mouseState.cursorDrawn != 0) == show)
        return;
    mouseState.cursorDrawn = show;
    if (mouseState.cursorType != CURSOR_SOFTWARE_TEXT)
        return;
    if (show)
        drawTextCursor();
    else
        eraseTextCursor();
}

} // namespace

uint16_t buttonStatus()
{
    uint16_t status = 0;
    if (mouseState.button[BUTTON_LEFT].pressed)
        status = 1;
    if (mouseState.button[BUTTON_RIGHT].pressed)
        status |= 2;
    return status;
}

// In: -. Out: AX = FFFFh, BX = 2. Resets cursor, bounds, extent, counts and
// handler; leaves pressed, positions, prevX/prevY and the mode block alone.
// A cursor it drew comes off the screen first, where the screen still shows it.
void servReset()
{
    MouseState& m = mouseState;
    if (cursorStillOnScreen())
        showCursor(false);
    screenWidth = 640;
    screenHeight = 200;
    m.curX = int16_t(screenWidth / 2);
    m.curY = int16_t(screenHeight / 2);
    m.cursorShown = 0;
    m.cursorDrawn = 0;
    m.cursorType = CURSOR_SOFTWARE_TEXT;
    m.screenMask = 0xFFFF;
    m.cursorMask = 0x7700;
    m.eventMask = 0;
    m.eventHandler = FarCode{0, 0};
    m.minX = 0;
    m.maxX = int16_t(screenWidth - 1);
    m.minY = 0;
    m.maxY = int16_t(screenHeight - 1);
    m.offActive = 0;
    for (uint16_t b = 0; b < 2; ++b) {
        m.button[b].pressCount = 0;
        m.button[b].releaseCount = 0;
    }
    regBlock.outAx = 0xFFFF;
    regBlock.outBx = 2;
    regBlock.outMask = OUT_AX | OUT_BX;
    updateIndicator();
}

// In: -. Out: none. Shows the cursor; no show/hide counter.
void servShowCursor() { showCursor(true); }

// In: -. Out: none. Hides the cursor, restoring the cell under it.
void servHideCursor() { showCursor(false); }

// In: -. Out: BX = button status, CX = curX, DX = curY.
void servGetPosition()
{
    regBlock.outBx = buttonStatus();
    regBlock.outCx = uint16_t(mouseState.curX);
    regBlock.outDx = uint16_t(mouseState.curY);
    regBlock.outMask = OUT_BX | OUT_CX | OUT_DX;
}

// In: CX = x, DX = y. Out: none. Moves cursor and dwell reference, unclipped,
// without a movement event; a visible cursor stays visible.
void servSetPosition()
{
    // CX, DX to curX, curY and to prevX, prevY, two words each.
    uint8_t* state = reinterpret_cast<uint8_t*>(&mouseState);
    __builtin_memcpy(state + offsetof(MouseState, curX), &regBlock.cx, 4);
    __builtin_memcpy(state + offsetof(MouseState, prevX), &regBlock.cx, 4);
    // Erasing restores the cell saved at drawing, wherever the position is now.
    if (mouseState.cursorShown) {
        servHideCursor();
        servShowCursor();
    }
}

static_assert(offsetof(RegBlock, dx) == offsetof(RegBlock, cx) + 2 &&
                  offsetof(MouseState, curY) == offsetof(MouseState, curX) + 2 &&
                  offsetof(MouseState, prevY) == offsetof(MouseState, prevX) + 2,
              "a position is x, then y");

// In: BX = button 0..1. Out: AX = status, BX = press count, CX/DX = last
// press position; the count restarts. Another BX: nothing.
void servGetPressInfo()
{
    pressReleaseInfo(false);
}

// In: BX = button 0..1. Out: as 05h for releases.
void servGetReleaseInfo()
{
    pressReleaseInfo(true);
}

// In: CX, DX = limits. Out: none. The extent of the touch mapping follows maxX.
void servSetHorizontalBound()
{
    Ordered x = ordered(regBlock.cx, regBlock.dx);
    screenWidth = int32_t(x.high) + 1;
    mouseState.minX = x.low;
    mouseState.maxX = x.high;
}

// In: CX, DX = limits. Out: none. A lower bound below 8 becomes 1.
void servSetVerticalBound()
{
    Ordered y = ordered(regBlock.cx, regBlock.dx);
    screenHeight = int32_t(y.high) + 1;
    mouseState.minY = y.low < MIN_Y_FLOOR ? int16_t(1) : y.low;
    mouseState.maxY = y.high;
}

// In: BX = 0 (software cursor), CX = screen mask, DX = cursor mask. Out: none.
void servSetTextCursor()
{
    if (regBlock.bx == 0) {
        mouseState.cursorType = CURSOR_SOFTWARE_TEXT;
        mouseState.screenMask = regBlock.cx;
        mouseState.cursorMask = regBlock.dx;
    }
}

// In: CX = event mask, ES:DX = handler. Out: none.
void servSetEventHandler()
{
    mouseState.eventMask = regBlock.cx;
    mouseState.eventHandler = FarCode{regBlock.dx, regBlock.es};
}

// In: CX left, DX top, SI right, DI bottom. Out: none. Arms the region.
void servConditionalOff()
{
    Ordered x = ordered(regBlock.cx, regBlock.si);
    mouseState.offLeft = x.low;
    mouseState.offRight = x.high;
    Ordered y = ordered(regBlock.dx, regBlock.di);
    mouseState.offTop = y.low;
    mouseState.offBottom = y.high;
    mouseState.offActive = 1;
}

// In: -. Out: BX = bytes of the save buffer.
void servGetStateSize()
{
    regBlock.outBx = SAVE_BUFFER_SIZE;
    regBlock.outMask = OUT_BX;
}

// In: ES:DX = 83-byte buffer. Out: none. Extent, then the mouse state.
void servSaveState()
{
    moveSaveBuffer(true);
}

// In: ES:DX = buffer. Out: none. The screen is left as it is.
void servRestoreState()
{
    moveSaveBuffer(false);
    updateIndicator();
}

// In: -. Out: AX = FFFFh, BX = 2. As 00h, whose outputs these are.
void servSoftwareReset() { servReset(); }

// In: -. Out: none. Functions a touch panel has nothing to do for.
void servNoOp() {}

// In: -. Out: none. Functions not implemented.
void servNIY() {}

const ServiceRoutine serviceTable[SERVICE_COUNT] = {
    servReset,              // 00h
    servShowCursor,         // 01h
    servHideCursor,         // 02h
    servGetPosition,        // 03h
    servSetPosition,        // 04h
    servGetPressInfo,       // 05h
    servGetReleaseInfo,     // 06h
    servSetHorizontalBound, // 07h
    servSetVerticalBound,   // 08h
    servNoOp,               // 09h graphics cursor shape
    servSetTextCursor,      // 0Ah
    servNoOp,               // 0Bh motion counters
    servSetEventHandler,    // 0Ch
    servNoOp,               // 0Dh light pen on
    servNoOp,               // 0Eh light pen off
    servNoOp,               // 0Fh motion/pixel ratio
    servConditionalOff,     // 10h
    servNIY, servNIY, servNIY, servNIY, // 11h..14h
    servGetStateSize,       // 15h
    servSaveState,          // 16h
    servRestoreState,       // 17h
    servNIY, servNIY, servNIY, servNIY, servNIY, servNIY, servNIY, servNIY, servNIY, // 18h..20h
    servSoftwareReset,      // 21h
};
