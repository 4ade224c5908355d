// The kit on a resident KORIN: a touch on the emulated panel travels the
// serial interrupt and KORIN's touch processing to the kit's input as a
// left click in the touched cell, and windows drawn under KORIN's text
// cursor come out right.
#include <gtest/gtest.h>

#include "tests/driver/startup_helpers.h"
#include "tests/winkit/kit_fixture.h"
#include "winkit/input.h"
#include "winkit/window.h"

namespace {

TEST(KorinMouse, ATouchIsALeftClickInTheTouchedCell)
{
    startup::Pc pc;
    sim::ControllerLink& com1 = pc.serial(0);
    ASSERT_TRUE(pc.run("KORIN").resident);
    ASSERT_TRUE(mouseReset());

    // Raw 256, 1024 of 2048 is virtual 80, 99: column 11, row 13.
    com1.play(startup::script("wait 20ms\nraw 256 1024\nwait 100ms\nlift\n"));
    EXPECT_EQ(inputWait(), KEY_LEFT_BUTTON);
    EXPECT_EQ(inputClickCell().row, 13);
    EXPECT_EQ(inputClickCell().column, 11);
    pc.m.wait(300 * sim::MS);
    EXPECT_EQ(inputPoll(), KEY_NONE); // the lift-off is no press
}

TEST(KorinMouse, WindowsUnderTheVisibleTextCursorComeOutRight)
{
    startup::Pc pc;
    pc.serial(0);
    ASSERT_TRUE(pc.run("KORIN").resident);
    kit::Screen screen{pc.m};
    screen.paint();
    std::vector<uint8_t> before = screen.bytes();
    // After the reset KORIN's cursor stands at 320, 100: row 13, column 41.
    ASSERT_TRUE(mouseReset());
    mouseShow();
    EXPECT_NE(screen.bytes(), before);

    const uint8_t inside = textAttribute(COLOUR_BLUE, COLOUR_CYAN);
    Window w = {8, 28, 16, 53, BORDER_DOUBLE, textAttribute(COLOUR_WHITE, COLOUR_CYAN), inside, {}};
    ASSERT_EQ(windowOpen(w), 0);
    windowWrite(w, 5, 13, "COM1:");
    mouseHide();
    EXPECT_EQ(screen.text(13, 41, 5), "COM1:");
    EXPECT_EQ(screen.attr(13, 41), inside);
    mouseShow();
    windowClose(w);
    mouseHide();
    EXPECT_EQ(screen.bytes(), before);
}

TEST(KorinMouse, TheCursorStaysAsTheProgramWantsItAcrossUpdates)
{
    // KORIN keeps no hide counter: a show after an update must come only
    // when the program wants the cursor.
    startup::Pc pc;
    pc.serial(0);
    ASSERT_TRUE(pc.run("KORIN").resident);
    kit::Screen screen{pc.m};
    screen.paint();
    std::vector<uint8_t> before = screen.bytes();
    ASSERT_TRUE(mouseReset());
    Window w = {12, 30, 14, 50, BORDER_SINGLE, 0x17, 0x17, {}};
    ASSERT_EQ(windowOpen(w), 0);
    windowClose(w);
    EXPECT_EQ(screen.bytes(), before); // still hidden

    mouseShow();
    screenUpdateBegin();
    mouseHide();
    screenPut(1, 1, 'x', 0x07);
    screenUpdateEnd();
    screenPut(1, 1, char(before[0]), before[1]);
    EXPECT_EQ(screen.bytes(), before);
    screenUpdateBegin();
    mouseShow();
    EXPECT_EQ(screen.bytes(), before); // shown only when the update ends
    screenUpdateEnd();
    EXPECT_NE(screen.attr(13, 41), before[(12 * 80 + 40) * 2 + 1]);
}

} // namespace
