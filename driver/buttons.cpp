// The button stage of touch processing. Runs in the port interrupt with
// interrupts enabled, and in the timer tick for a touch whose reports
// stopped; the client's handler and arm callback are far-called from here
// and may call INT 33h.
#include "driver/buttons.h"

#include "driver/services.h"
#include "driver/state.h"
#include "pc/cpu.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace {

// The controller reports every 1/rate while touched, and no faster than one
// report per 50 bit times: every 20.8 ms at 2400 baud, the slowest line.
// Reports that stop for this many ticks (the first may come just after the
// last report: 165 to 220 ms, eight report times and more at 2400 baud)
// mean a lost lift-off, not a slow line.
enum : uint8_t { SILENT_TICKS_LIFT = 4 };

ScreenPoint lastReportAt;
uint8_t silentTicks;       // ticks since the last report, counted while touchDown
uint8_t silenceEndedTouch; // until the next touched report: lift-off reports are late

// The touch's button, taken at the moment of use: a client may rewrite the
// mode block between reports.
ButtonState& touchState() { return mouseState.button[modeBlock.touchButton ? BUTTON_RIGHT : BUTTON_LEFT]; }

// -w < a - b < w, in 16 bits: a difference that does not fit them lies
// outside any window, and -w fits them whenever the window is not empty.
bool inPlace(int16_t a, int16_t b, int16_t w)
{
    int16_t d;
    if (__builtin_sub_overflow(a, b, &d))
        return false;
    return d < w && d > int16_t(-w);
}

bool inHotArea(ScreenPoint at)
{
    return at.x >= HOT_LEFT && at.x <= HOT_RIGHT && at.y >= HOT_TOP && at.y <= HOT_BOTTOM;
}

void writeLetter(uint8_t letter)
{
    if (indicatorLink.enabled)
        farWrite8(indicatorLink.letterByte, letter);
}

// Far-calls a client routine, unless null, with interrupts enabled: the
// event handler with AX = event, BX = button status, CX/DX = cursor, or
// (event 0) the arm callback with no arguments. Every other register is 0.
void callClient(FarCode routine, uint16_t event)
{
    if (farCodeIsNull(routine))
        return;
    Regs regs{};
    if (event) {
        regs.ax = event;
        regs.bx = buttonStatus();
        regs.cx = uint16_t(mouseState.curX);
        regs.dx = uint16_t(mouseState.curY);
    }
    // The routine runs with interrupts enabled; the flag goes back as it was.
    bool wasEnabled = interruptsEnabled();
    sti();
    farCall(routine, regs);
    if (!wasEnabled)
        cli();
}

// Cleared before the call, so a callback that arms again keeps its new one.
void endArmedTouch()
{
    modeBlock.rightArmState = ARM_IDLE;
    writeLetter(LETTER_LEFT);
    FarCode callback = modeBlock.armCallback;
    modeBlock.armCallback = FarCode{0, 0};
    callClient(callback, 0);
}

void lift(ScreenPoint at)
{
    if (modeBlock.rightArmState == ARM_IN_TOUCH)
        endArmedTouch();
    // In select mode before the dwell fired this touch pressed nothing: no
    // release event without a press. A button still down (the mode was
    // switched during the touch) is released all the same.
    uint16_t mode = modeBlock.mode;
    if (mode != MODE_CLICK && (mode != MODE_SELECT || selected || touchState().pressed))
        releaseButton(at);
    modeBlock.touchButton = 0;
    modeBlock.touchDown = 0;
    dwellCount = 0;
    selected = 0;
}

// Every report restarts the silence; false for a lift-off report that comes
// after the silence ended its touch. Apart, so that the stage's paths do not
// each get a copy.
__attribute__((noinline)) bool takeReport(ScreenPoint at, bool touching)
{
    if (silenceEndedTouch) {
        if (!touching)
            return false;
        silenceEndedTouch = 0;
    }
    lastReportAt = at;
    silentTicks = 0;
    return true;
}

} // namespace

void notifyEvent(uint16_t event)
{
    if (event & mouseState.eventMask)
        callClient(mouseState.eventHandler, event);
}

void pressButton(ScreenPoint at)
{
    ButtonState& s = touchState();
    if (s.pressed)
        return;
    s.pressed = 1;
    s.pressCount++;
    s.pressX = at.x;
    s.pressY = at.y;
    notifyEvent(modeBlock.touchButton ? EVENT_RIGHT_PRESSED : EVENT_LEFT_PRESSED);
    if (indicatorLink.enabled && farRead8(indicatorLink.visibleByte) != 0 && inHotArea(at)) {
        modeBlock.rightArmState = ARM_ARMED;
        modeBlock.nextTouchButton = TOUCH_BUTTON_RIGHT;
        farWrite8(indicatorLink.letterByte, LETTER_RIGHT);
    }
}

void releaseButton(ScreenPoint at)
{
    ButtonState& s = touchState();
    s.pressed = 0;
    s.releaseCount++;
    s.releaseX = at.x;
    s.releaseY = at.y;
    notifyEvent(modeBlock.touchButton ? EVENT_RIGHT_RELEASED : EVENT_LEFT_RELEASED);
}

void silenceTick()
{
    if (!modeBlock.touchDown || panelBusy || ++silentTicks < SILENT_TICKS_LIFT)
        return;
    // The BIOS holds the port interrupts back until the tick ends. Should a
    // program's own timer handler have acknowledged the timer early, a port
    // interrupt meanwhile leaves its bytes queued, as a nested callback does.
    panelBusy = 1;
    buttonStage(lastReportAt, false);
    silenceEndedTouch = 1;
    panelBusy = 0;
}

void buttonStage(ScreenPoint at, bool touching)
{
    if (!takeReport(at, touching))
        return;

    if (pendingClickRelease) {
        releaseButton(at);
        pendingClickRelease = 0;
    }

    if (touching) {
        if (!modeBlock.touchDown) {
            if (modeBlock.rightArmState == ARM_ARMED)
                modeBlock.rightArmState = ARM_IN_TOUCH;
            modeBlock.touchButton = modeBlock.nextTouchButton;
            modeBlock.nextTouchButton = TOUCH_BUTTON_LEFT;
            if (modeBlock.mode == MODE_NORMAL)
                pressButton(at);
        }
        modeBlock.touchDown = 1;
    } else {
        lift(at);
    }

    // Also on a lift report, so the count it leaves (0 or 1) carries into
    // the next touch.
    if (modeBlock.mode != MODE_NORMAL && !selected) {
        // Inside the open window -w < d < w; empty for w <= 0.
        if (inPlace(at.x, mouseState.prevX, modeBlock.inPlaceX) &&
            inPlace(at.y, mouseState.prevY, modeBlock.inPlaceY))
            dwellCount++;
        else
            dwellCount = 0;
    }

    // A click's release is due on the next report, even if the button was
    // already down (the flag was cleared above). Both taken before the
    // press: the client's handler may switch the mode.
    bool click = modeBlock.mode == MODE_CLICK;
    if (click ? dwellCount == modeBlock.clickDelay
              : modeBlock.mode == MODE_SELECT && dwellCount == modeBlock.selectDelay) {
        selected = 1;
        dwellCount = 0;
        pendingClickRelease = click;
        pressButton(at);
    }
}
