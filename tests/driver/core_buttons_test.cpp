// The button stage: each mode's presses and releases, the dwell window,
// right-button arming through the hot area and the indicator link, and what
// the client's event handler is told.
#include <gtest/gtest.h>

#include "driver/buttons.h"
#include "driver/report.h"
#include "tests/driver/core_fixture.h"

namespace {

using core::DriverFixture;
using core::events;

class ButtonsTest : public DriverFixture {
protected:
    void SetUp() override
    {
        com1 = addPanel(PORT_ID_COM1);
        watchEvents(0x1F);
    }
    // Raw coordinates that land on (sx, sy) with the identity mapping.
    static std::pair<uint16_t, uint16_t> rawFor(int16_t sx, int16_t sy)
    {
        auto rx = uint16_t((int32_t(sx) * 2047 + 639) / 640);
        auto ry = uint16_t((int32_t(200 - sy) * 2047 - 199) / 200);
        return {rx, ry};
    }
    void touchAt(int16_t sx, int16_t sy, bool touching = true)
    {
        auto raw = rawFor(sx, sy);
        receive(com1, core::report(touching, raw.first, raw.second));
        ASSERT_TRUE(sx > 639 || sy > 199 || (mouseState.curX == sx && mouseState.curY == sy)) << sx << "," << sy;
    }
    void liftAt(int16_t sx, int16_t sy) { touchAt(sx, sy, false); }
    void setMode(uint16_t mode) { modeBlock.mode = mode; }
    void enableIndicator(uint8_t visible)
    {
        poke(visibleByte, visible);
        poke(letterByte, '-');
        mouse(PRIV_SET_INDICATOR, visibleByte.offset, letterByte.offset, visibleByte.segment);
    }
    uint16_t presses(uint16_t b) const { return mouseState.button[b].pressCount; }
    uint16_t releases(uint16_t b) const { return mouseState.button[b].releaseCount; }

    PanelRecord* com1 = nullptr;
    FarPtr visibleByte = client(0x10), letterByte = client(0x11);
};

TEST_F(ButtonsTest, NormalModePressesOnTouchAndReleasesAtTheLiftPosition)
{
    touchAt(100, 50);
    touchAt(120, 60);
    liftAt(130, 70);
    ASSERT_EQ(eventCodes(), (std::vector<uint16_t>{EVENT_LEFT_PRESSED, EVENT_MOVED, EVENT_MOVED, EVENT_LEFT_RELEASED,
                                                    EVENT_MOVED}));
    // Button events come before the cursor moves: CX, DX are the old position.
    EXPECT_EQ(events[0].bx, 1);
    EXPECT_EQ(events[0].cx, 320);
    EXPECT_EQ(events[0].dx, 100);
    EXPECT_EQ(events[1].bx, 1);
    EXPECT_EQ(events[1].cx, 100);
    EXPECT_EQ(events[1].dx, 50);
    EXPECT_EQ(events[3].bx, 0);
    EXPECT_EQ(events[3].cx, 120);
    for (const core::Event& e : events) {
        EXPECT_EQ(e.si, 0);
        EXPECT_EQ(e.di, 0);
    }
    ButtonState left = mouseState.button[BUTTON_LEFT]; // a copy: MouseState is packed
    EXPECT_EQ(left.pressX, 100);
    EXPECT_EQ(left.pressY, 50);
    EXPECT_EQ(left.releaseX, 130);
    EXPECT_EQ(left.releaseY, 70);
}

TEST_F(ButtonsTest, EventsOutsideTheMaskAreRecordedButNotDelivered)
{
    watchEvents(EVENT_LEFT_RELEASED);
    touchAt(100, 50);
    liftAt(100, 50);
    EXPECT_EQ(eventCodes(), std::vector<uint16_t>{EVENT_LEFT_RELEASED});
    EXPECT_EQ(presses(BUTTON_LEFT), 1);
}

// The dwell, driven through the stage with a fixed reference point.
struct DwellCase {
    int16_t dx, dy;
    bool fires;
};

TEST_F(ButtonsTest, SelectModeFiresOnceAfterTheDelayInsideAStrictWindow)
{
    const DwellCase cases[] = {{0, 0, true}, {7, -7, true}, {-7, 7, true}, {8, 0, false}, {0, -8, false}};
    setMode(MODE_SELECT);
    for (const DwellCase& c : cases) {
        mouseState.prevX = 300;
        mouseState.prevY = 100;
        dwellCount = 0;
        int16_t sx = int16_t(300 + c.dx), sy = int16_t(100 + c.dy);
        uint16_t before = presses(BUTTON_LEFT);
        for (int i = 1; i <= 31; ++i)
            stage(sx, sy, true);
        EXPECT_EQ(presses(BUTTON_LEFT), before) << c.dx << "," << c.dy;
        stage(sx, sy, true); // the 32nd in-place report
        EXPECT_EQ(presses(BUTTON_LEFT), before + (c.fires ? 1 : 0)) << c.dx << "," << c.dy;
        for (int i = 0; i < 40; ++i)
            stage(sx, sy, true);
        EXPECT_EQ(presses(BUTTON_LEFT), before + (c.fires ? 1 : 0)) << c.dx << "," << c.dy;
        stage(sx, sy, false);
        EXPECT_EQ(mouseState.button[BUTTON_LEFT].pressed, 0);
        // The lift report counts too, after the counters were cleared.
        EXPECT_EQ(dwellCount, c.fires ? 1 : 0);
    }
}

TEST_F(ButtonsTest, SelectModeCountsFromTheCursorBeforeTheLastReport)
{
    setMode(MODE_SELECT);
    // The first report compares with the old reference, the second with the
    // reset position, so the dwell starts counting at the third.
    for (int i = 0; i < 33; ++i)
        touchAt(100, 50);
    EXPECT_EQ(presses(BUTTON_LEFT), 0);
    touchAt(100, 50);
    EXPECT_EQ(presses(BUTTON_LEFT), 1);
    liftAt(100, 50);
    EXPECT_EQ(releases(BUTTON_LEFT), 1);
    EXPECT_EQ(eventCodes(), (std::vector<uint16_t>{EVENT_MOVED, EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED}));
}

TEST_F(ButtonsTest, ASelectTouchLiftedBeforeTheDwellReportsNoRelease)
{
    setMode(MODE_SELECT);
    touchAt(100, 50);
    touchAt(200, 50);
    liftAt(200, 50);
    EXPECT_EQ(releases(BUTTON_LEFT), 0);
    EXPECT_EQ(eventCodes(), (std::vector<uint16_t>{EVENT_MOVED, EVENT_MOVED}));

    // A button pressed before the mode changed is still released.
    setMode(MODE_NORMAL);
    touchAt(100, 50);
    setMode(MODE_SELECT);
    liftAt(100, 50);
    EXPECT_EQ(mouseState.button[BUTTON_LEFT].pressed, 0);
    EXPECT_EQ(releases(BUTTON_LEFT), 1);
}

TEST_F(ButtonsTest, ClickModeClicksOnceAndTheLiftReleasesNothingMore)
{
    setMode(MODE_CLICK);
    modeBlock.clickDelay = 5;
    mouseState.prevX = 300;
    mouseState.prevY = 100;
    for (int i = 0; i < 4; ++i)
        stage(300, 100, true);
    EXPECT_EQ(presses(BUTTON_LEFT), 0);
    stage(300, 100, true);
    EXPECT_EQ(mouseState.button[BUTTON_LEFT].pressed, 1);
    stage(302, 100, true);
    EXPECT_EQ(mouseState.button[BUTTON_LEFT].pressed, 0);
    EXPECT_EQ(mouseState.button[BUTTON_LEFT].releaseX, 302);
    for (int i = 0; i < 10; ++i)
        stage(300, 100, true);
    stage(300, 100, false);
    EXPECT_EQ(presses(BUTTON_LEFT), 1);
    EXPECT_EQ(releases(BUTTON_LEFT), 1);
    EXPECT_EQ(eventCodes(), (std::vector<uint16_t>{EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED}));
}

TEST_F(ButtonsTest, AnUnknownModeCountsButNeverFiresAndStillReleasesOnLift)
{
    setMode(7);
    modeBlock.selectDelay = modeBlock.clickDelay = 2;
    mouseState.prevX = 300;
    mouseState.prevY = 100;
    for (int i = 0; i < 5; ++i)
        stage(300, 100, true);
    EXPECT_EQ(dwellCount, 5);
    EXPECT_EQ(presses(BUTTON_LEFT), 0);
    stage(300, 100, false);
    EXPECT_EQ(releases(BUTTON_LEFT), 1);
}

TEST_F(ButtonsTest, AHotAreaPressArmsTheRightButtonForTheNextTouch)
{
    enableIndicator(1);
    touchAt(610, 170);
    EXPECT_EQ(peek(letterByte), 'R');
    EXPECT_EQ(modeBlock.rightArmState, 1);
    liftAt(610, 170);
    FarCode cb = core::armCallbackAddress();
    mouse(PRIV_ARM_RIGHT_BUTTON, cb.offset, 0, cb.segment);
    touchAt(100, 50);
    EXPECT_EQ(modeBlock.rightArmState, 2);
    liftAt(100, 50);
    EXPECT_EQ(peek(letterByte), 'L');
    EXPECT_EQ(core::armCalls, 1);
    EXPECT_EQ(modeBlock.rightArmState, 0);
    touchAt(100, 50);
    liftAt(100, 50);
    EXPECT_EQ(core::armCalls, 1);
    std::vector<uint16_t> buttons;
    for (uint16_t code : eventCodes())
        if (code != EVENT_MOVED)
            buttons.push_back(code);
    EXPECT_EQ(buttons, (std::vector<uint16_t>{EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED, EVENT_RIGHT_PRESSED,
                                              EVENT_RIGHT_RELEASED, EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED}));
}

TEST_F(ButtonsTest, TheHotAreaArmsOnlyWithTheIndicatorEnabledAndVisibleAndInsideItsEdges)
{
    struct Case {
        bool enabled;
        uint8_t visible;
        int16_t sx, sy;
        bool arms;
    };
    const Case cases[] = {
        {true, 1, 600, 168, true}, {true, 1, 632, 184, true}, {true, 1, 599, 170, false},
        {true, 1, 633, 170, false}, {true, 1, 610, 167, false}, {true, 1, 610, 185, false},
        {true, 0, 610, 170, false}, {false, 1, 610, 170, false},
    };
    for (const Case& c : cases) {
        indicatorLink.enabled = 0;
        modeBlock.rightArmState = 0;
        modeBlock.nextTouchButton = 0;
        if (c.enabled)
            enableIndicator(c.visible);
        else
            poke(letterByte, '-');
        stage(c.sx, c.sy, true);
        stage(c.sx, c.sy, false);
        EXPECT_EQ(modeBlock.nextTouchButton, c.arms ? 2 : 0) << c.sx << "," << c.sy << " v" << int(c.visible);
        EXPECT_EQ(peek(letterByte), c.arms ? 'R' : '-') << c.sx << "," << c.sy;
    }
}

TEST_F(ButtonsTest, ArmingByTheClientAloneGivesOneRightTouchAndNoCallback)
{
    enableIndicator(1);
    FarCode none{0, 0};
    EXPECT_EQ(mouse(PRIV_ARM_RIGHT_BUTTON, none.offset, 0, none.segment).ax, ANS_ARMED);
    EXPECT_TRUE(farCodeIsNull(modeBlock.armCallback));
    touchAt(100, 50);
    liftAt(100, 50);
    touchAt(100, 50);
    liftAt(100, 50);
    EXPECT_EQ(presses(BUTTON_RIGHT), 1);
    EXPECT_EQ(presses(BUTTON_LEFT), 1);
    EXPECT_EQ(peek(letterByte), '-');
    EXPECT_EQ(modeBlock.rightArmState, 0);
}

TEST_F(ButtonsTest, ASecondPressOfAPressedButtonIsIgnoredEntirely)
{
    pressAt(BUTTON_LEFT, 100, 50);
    enableIndicator(1);
    pressAt(BUTTON_LEFT, 610, 170);
    EXPECT_EQ(presses(BUTTON_LEFT), 1);
    EXPECT_EQ(mouseState.button[BUTTON_LEFT].pressX, 100);
    EXPECT_EQ(eventCodes(), std::vector<uint16_t>{EVENT_LEFT_PRESSED});
    EXPECT_EQ(peek(letterByte), '-');
}

TEST_F(ButtonsTest, TheEventHandlerMayCallTheMouseServices)
{
    std::vector<Regs> seen;
    core::handlerAction = [&] {
        Regs r{};
        r.ax = 3;
        int86(MOUSE_VECTOR, r);
        seen.push_back(r);
    };
    touchAt(100, 50);
    ASSERT_EQ(seen.size(), 2u); // press, then movement
    EXPECT_EQ(seen[0].bx, 1);
    EXPECT_EQ(seen[0].cx, 320);
    EXPECT_EQ(seen[1].cx, 100);
}

// A touch whose lift-off report was lost on the line: the controller reports
// while the finger is down, so once reports stop for the silence of several
// report times (165 to 220 ms on the timer tick) the touch ends at the last
// report's position as that lift-off would have ended it.
class LostLiftTest : public ButtonsTest {
protected:
    void wait(int ms) { m.wait(sim::Time(ms) * sim::MS); }
    std::vector<uint16_t> buttonEvents() const
    {
        std::vector<uint16_t> codes;
        for (uint16_t code : eventCodes())
            if (code != EVENT_MOVED)
                codes.push_back(code);
        return codes;
    }
};

TEST_F(LostLiftTest, TheSilenceEndsTheTouchInEveryModeAsItsLiftOffWould)
{
    struct Case {
        const char* what;
        uint16_t mode;
        int reports; // at 100, 50, after one at 90, 40: the dwell fires at the 34th
        std::vector<uint16_t> buttons;
    };
    const Case cases[] = {
        {"normal", MODE_NORMAL, 3, {EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED}},
        {"select after the dwell", MODE_SELECT, 40, {EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED}},
        {"select before the dwell", MODE_SELECT, 5, {}},
        {"click, its release still due", MODE_CLICK, 34, {EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setMode(c.mode);
        core::events.clear();
        touchAt(90, 40);
        for (int i = 0; i < c.reports; ++i)
            touchAt(100, 50);
        uint16_t releasesBefore = releases(BUTTON_LEFT);
        wait(160);
        EXPECT_EQ(modeBlock.touchDown, 1) << "three ticks may pass without a report";
        wait(60);
        EXPECT_EQ(modeBlock.touchDown, 0);
        EXPECT_EQ(mouseState.button[BUTTON_LEFT].pressed, 0);
        EXPECT_EQ(buttonEvents(), c.buttons);
        bool released = !c.buttons.empty();
        EXPECT_EQ(releases(BUTTON_LEFT), releasesBefore + (released ? 1 : 0));
        if (released) {
            EXPECT_EQ(mouseState.button[BUTTON_LEFT].releaseX, 100);
            EXPECT_EQ(mouseState.button[BUTTON_LEFT].releaseY, 50);
            EXPECT_EQ(core::events.back().bx, 0);
        }
        wait(1000);
        EXPECT_EQ(buttonEvents(), c.buttons) << "one end per touch";
    }
}

TEST_F(LostLiftTest, ALateLiftOffChangesNothingMoreAndTheNextTouchIsANewOne)
{
    touchAt(100, 50);
    wait(250);
    ASSERT_EQ(buttonEvents(), (std::vector<uint16_t>{EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED}));
    liftAt(104, 52); // the cursor follows the late report, the buttons do not
    liftAt(104, 52);
    EXPECT_EQ(buttonEvents(), (std::vector<uint16_t>{EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED}));
    EXPECT_EQ(presses(BUTTON_LEFT), 1);
    EXPECT_EQ(releases(BUTTON_LEFT), 1);
    EXPECT_EQ(mouseState.button[BUTTON_LEFT].releaseX, 100);

    touchAt(200, 80);
    liftAt(200, 80);
    EXPECT_EQ(buttonEvents(), (std::vector<uint16_t>{EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED, EVENT_LEFT_PRESSED,
                                                      EVENT_LEFT_RELEASED}));
    EXPECT_EQ(releases(BUTTON_LEFT), 2);
    EXPECT_EQ(mouseState.button[BUTTON_LEFT].releaseX, 200);
}

TEST_F(LostLiftTest, ReportsComingSlowerThanTheSilenceKeepTheTouch)
{
    for (int i = 0; i < 10; ++i) {
        touchAt(100, 50);
        wait(160);
    }
    EXPECT_EQ(mouseState.button[BUTTON_LEFT].pressed, 1);
    liftAt(100, 50);
    EXPECT_EQ(buttonEvents(), (std::vector<uint16_t>{EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED}));
}

// The handler of the ending may call INT 33h, as it may from a report; an
// armed right-button touch ends with its letter and its callback.
TEST_F(LostLiftTest, TheEndingTellsTheClientAsALiftOffDoes)
{
    enableIndicator(1);
    touchAt(610, 170);
    liftAt(610, 170);
    FarCode cb = core::armCallbackAddress();
    mouse(PRIV_ARM_RIGHT_BUTTON, cb.offset, 0, cb.segment);
    std::vector<Regs> releaseInfo;
    core::handlerAction = [&] {
        if (core::events.back().ax == EVENT_RIGHT_RELEASED)
            releaseInfo.push_back(mouse(6, 1));
    };
    touchAt(300, 100);
    wait(250);
    EXPECT_EQ(peek(letterByte), 'L');
    EXPECT_EQ(core::armCalls, 1);
    EXPECT_EQ(modeBlock.rightArmState, 0);
    ASSERT_EQ(releaseInfo.size(), 1u);
    EXPECT_EQ(releaseInfo[0].ax, 0); // no button down
    EXPECT_EQ(releaseInfo[0].bx, 1);
    EXPECT_EQ(releaseInfo[0].cx, 300);
    EXPECT_EQ(releaseInfo[0].dx, 100);
}

// Ticks that come while a report is being processed (its handler running
// with interrupts enabled) are no silence.
TEST_F(LostLiftTest, NoTickEndsATouchWhileItsReportIsProcessed)
{
    core::handlerAction = [&] {
        if (core::events.back().ax == EVENT_LEFT_PRESSED)
            wait(400);
    };
    touchAt(100, 50);
    EXPECT_EQ(mouseState.button[BUTTON_LEFT].pressed, 1);
    EXPECT_EQ(buttonEvents(), std::vector<uint16_t>{EVENT_LEFT_PRESSED});
    wait(250);
    EXPECT_EQ(buttonEvents(), (std::vector<uint16_t>{EVENT_LEFT_PRESSED, EVENT_LEFT_RELEASED}));
}

} // namespace
