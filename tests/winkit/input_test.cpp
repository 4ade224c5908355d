// Key codes from BIOS key words, mouse button codes and the cell of a
// click, virtual mouse units to cells, and the acknowledgement wait.
#include <gtest/gtest.h>

#include "tests/winkit/kit_fixture.h"
#include "winkit/input.h"
#include "winkit/screen.h"

namespace {

using namespace kit;

TEST(KeyCodes, OrdinaryKeysAreCharactersExtendedKeysScanCodesTimes256EnterIsTen)
{
    sim::Machine m;
    struct Case {
        const char* name;
        uint16_t bios;
        uint16_t code;
    };
    const Case cases[] = {
        {"letter", 0x1E61, 'a'},
        {"digit", 0x0B30, '0'},
        {"escape", 0x011B, KEY_ESCAPE},
        {"backspace", 0x0E08, KEY_BACKSPACE},
        {"tab", 0x0F09, KEY_TAB},
        {"enter", 0x1C0D, KEY_ENTER},
        {"keypad enter", 0xE00D, KEY_ENTER},
        {"shift-tab", 0x0F00, KEY_SHIFT_TAB},
        {"F1", 0x3B00, 0x3B00},
        {"up", 0x4800, KEY_UP},
        {"grey up", 0x48E0, KEY_UP},
        {"grey home", 0x47E0, KEY_HOME},
        {"end", 0x4F00, KEY_END},
        {"page down", 0x5100, KEY_PAGE_DOWN},
        {"alt-224, a character", 0x00E0, 0xE0},
        {"a graphics character", 0x00B1, 0xB1},
    };
    for (const Case& c : cases) {
        m.typeKey(c.bios);
        EXPECT_EQ(inputPoll(), c.code) << c.name;
    }
    EXPECT_EQ(inputPoll(), KEY_NONE);
    // keyRead leaves Enter as the keyboard gives it.
    m.typeKey(0x1C0D);
    EXPECT_EQ(keyRead(), KEY_RETURN);
    EXPECT_EQ(keyCode(0x4B00), KEY_LEFT);
}

TEST(MouseCells, VirtualUnitsOfEightMakeACellAndStayOnTheScreen)
{
    struct Case {
        int16_t x, y;
        uint8_t row, column;
    };
    const Case cases[] = {
        {0, 0, 1, 1},       {7, 7, 1, 1},         {8, 8, 2, 2},         {320, 100, 13, 41},
        {639, 199, 25, 80}, {640, 200, 25, 80},   {-5, -1, 1, 1},       {32767, 32767, 25, 80},
        {-32768, 50, 7, 1}, {15, 192, 25, 2},
    };
    for (const Case& c : cases) {
        Cell cell = mouseCell(c.x, c.y);
        EXPECT_EQ(cell.row, c.row) << c.x << "," << c.y;
        EXPECT_EQ(cell.column, c.column) << c.x << "," << c.y;
    }
}

class MouseInput : public ::testing::Test {
protected:
    MouseInput() { EXPECT_TRUE(mouseReset()); }
    sim::Machine m;
    FakeMouse mouse{m};
};

TEST_F(MouseInput, ButtonsGiveTheirCodesWithTheCellOfThePress)
{
    mouse.press(MOUSE_LEFT, 160, 96);
    mouse.release(MOUSE_LEFT);
    EXPECT_EQ(inputPoll(), KEY_LEFT_BUTTON);
    EXPECT_EQ(inputClickCell().row, 13);
    EXPECT_EQ(inputClickCell().column, 21);
    EXPECT_EQ(inputPoll(), KEY_NONE); // the press was taken

    mouse.press(MOUSE_RIGHT, 8, 0);
    mouse.release(MOUSE_RIGHT);
    EXPECT_EQ(inputPoll(), KEY_RIGHT_BUTTON);
    EXPECT_EQ(inputClickCell().row, 1);
    EXPECT_EQ(inputClickCell().column, 2);

    // Both pressed since the last look, or one pressed while the other is held.
    mouse.press(MOUSE_LEFT, 16, 16);
    mouse.press(MOUSE_RIGHT, 24, 16);
    EXPECT_EQ(inputPoll(), KEY_BOTH_BUTTONS);
    EXPECT_EQ(inputClickCell().column, 3);
    mouse.release(MOUSE_LEFT);
    mouse.press(MOUSE_LEFT, 32, 16);
    EXPECT_EQ(inputPoll(), KEY_BOTH_BUTTONS);
    mouse.release(MOUSE_LEFT);
    mouse.release(MOUSE_RIGHT);

    // A pending key comes before a press; the press waits for the next look.
    mouse.press(MOUSE_LEFT, 0, 0);
    mouse.release(MOUSE_LEFT);
    m.typeKey(0x011B);
    EXPECT_EQ(inputPoll(), KEY_ESCAPE);
    EXPECT_EQ(inputPoll(), KEY_LEFT_BUTTON);
    EXPECT_EQ(inputPoll(), KEY_NONE);
}

TEST_F(MouseInput, WaitingTakesTheFirstInputThatComes)
{
    mouse.clickLater(30 * sim::MS, MOUSE_LEFT, 632, 192);
    sim::Time start = m.clock().now();
    EXPECT_EQ(inputWait(), KEY_LEFT_BUTTON);
    EXPECT_GE(m.clock().now() - start, 30 * sim::MS);
    EXPECT_EQ(inputClickCell().row, 25);
    EXPECT_EQ(inputClickCell().column, 80);
}

TEST_F(MouseInput, AcknowledgementWaitsThenDiscardsEveryPendingKeyAndPress)
{
    m.clock().schedule(m.clock().now() + 20 * sim::MS, [this] {
        m.typeKey(0x1E61);
        m.typeKey(0x1C0D);
        mouse.press(MOUSE_LEFT, 0, 0);
        mouse.press(MOUSE_RIGHT, 0, 0);
        mouse.release(MOUSE_LEFT);
        mouse.release(MOUSE_RIGHT);
    });
    inputAcknowledge();
    EXPECT_GE(m.clock().now(), 20 * sim::MS);
    EXPECT_EQ(inputPoll(), KEY_NONE);

    mouse.clickLater(10 * sim::MS, MOUSE_RIGHT, 0, 0);
    inputAcknowledge();
    EXPECT_EQ(inputPoll(), KEY_NONE);
}

TEST(MouseReset, ADriverThatDoesNotAnswerIsNoMouse)
{
    sim::Machine m;
    // A vector that points at a routine leaving AX alone: no driver there.
    int calls = 0;
    m.setVectorOf(MOUSE_VECTOR, m.systemRoutine("iret", [&calls](Regs&) { ++calls; }));
    EXPECT_FALSE(mouseReset());
    EXPECT_EQ(calls, 1);
    screenPut(1, 1, 'x', 0x07);
    mouseShow();
    Cell at;
    EXPECT_FALSE(mousePressed(MOUSE_LEFT, at));
    EXPECT_EQ(calls, 1);
}

} // namespace
