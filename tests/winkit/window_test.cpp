// Framed windows on the simulated PC's text screen: borders and inside at
// exact cells, the background put back byte for byte (also for nested
// windows closed out of order), titles, output at window coordinates, the
// save pool running out, whole-screen saves and the text cursor.
#include <gtest/gtest.h>

#include "tests/winkit/kit_fixture.h"
#include "winkit/input.h"
#include "winkit/window.h"

namespace {

using kit::Screen;

constexpr uint8_t GREY_ON_BLUE = textAttribute(COLOUR_LIGHT_GREY, COLOUR_BLUE);
constexpr uint8_t YELLOW_ON_BLUE = textAttribute(COLOUR_YELLOW, COLOUR_BLUE);
constexpr uint8_t WHITE_ON_RED = textAttribute(COLOUR_WHITE, COLOUR_RED);
constexpr uint8_t BLUE_ON_GREY = textAttribute(COLOUR_BLUE, COLOUR_LIGHT_GREY);

class WindowTest : public ::testing::Test {
protected:
    sim::Machine m;
    Screen screen{m};
};

TEST(TextAttribute, IsBackgroundTimesSixteenPlusForeground)
{
    EXPECT_EQ(textAttribute(COLOUR_YELLOW, COLOUR_BLUE), 0x1E);
    EXPECT_EQ(textAttribute(COLOUR_BLUE, COLOUR_LIGHT_GREY), 0x71);
    EXPECT_EQ(textAttribute(COLOUR_WHITE, COLOUR_RED), 0x4F);
}

TEST_F(WindowTest, BordersAreBoxCharactersAroundAClearedInside)
{
    struct Case {
        BorderStyle style;
        const char corners[5]; // top left, top right, bottom left, bottom right
        char horizontal, vertical;
    };
    const Case cases[] = {
        {BORDER_SINGLE, "\xDA\xBF\xC0\xD9", '\xC4', '\xB3'},
        {BORDER_DOUBLE, "\xC9\xBB\xC8\xBC", '\xCD', '\xBA'},
    };
    for (const Case& c : cases) {
        screen.paint();
        Window w = {};
        w = Window{8, 27, 14, 54, c.style, WHITE_ON_RED, YELLOW_ON_BLUE, {}};
        ASSERT_EQ(windowOpen(w), 0);
        EXPECT_EQ(screen.ch(8, 27), c.corners[0]);
        EXPECT_EQ(screen.ch(8, 54), c.corners[1]);
        EXPECT_EQ(screen.ch(14, 27), c.corners[2]);
        EXPECT_EQ(screen.ch(14, 54), c.corners[3]);
        for (int column = 28; column <= 53; ++column) {
            EXPECT_EQ(screen.ch(8, column), c.horizontal);
            EXPECT_EQ(screen.ch(14, column), c.horizontal);
        }
        for (int row = 9; row <= 13; ++row) {
            EXPECT_EQ(screen.ch(row, 27), c.vertical);
            EXPECT_EQ(screen.ch(row, 54), c.vertical);
            EXPECT_EQ(screen.attr(row, 27), WHITE_ON_RED);
            for (int column = 28; column <= 53; ++column) {
                EXPECT_EQ(screen.ch(row, column), ' ');
                EXPECT_EQ(screen.attr(row, column), YELLOW_ON_BLUE);
            }
        }
        EXPECT_EQ(screen.attr(8, 27), WHITE_ON_RED);
        EXPECT_EQ(screen.attr(14, 54), WHITE_ON_RED);
        windowClose(w);
    }
}

TEST_F(WindowTest, ClosingPutsTheBackgroundBackByteForByte)
{
    screen.paint();
    std::vector<uint8_t> before = screen.bytes();
    Window w = {1, 1, 25, 80, BORDER_DOUBLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    ASSERT_EQ(windowOpen(w), 0);
    EXPECT_TRUE(windowIsOpen(w));
    windowWrite(w, 3, 4, "Driver NOT installed");
    windowClose(w);
    EXPECT_FALSE(windowIsOpen(w));
    EXPECT_EQ(screen.bytes(), before);
    windowClose(w); // a second close changes nothing
    EXPECT_EQ(screen.bytes(), before);
}

TEST_F(WindowTest, NestedWindowsComeOffInOrderWhateverOrderTheyAreClosedIn)
{
    Window outer = {3, 4, 23, 77, BORDER_DOUBLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    Window send = {4, 6, 7, 75, BORDER_SINGLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    Window receive = {9, 6, 22, 75, BORDER_SINGLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    Window popup = {1, 70, 10, 80, BORDER_SINGLE, WHITE_ON_RED, WHITE_ON_RED, {}};
    screen.paint();
    std::vector<uint8_t> desktop = screen.bytes();
    ASSERT_EQ(windowOpen(outer), 0);
    windowWrite(outer, 20, 1, "outer");
    std::vector<uint8_t> withOuter = screen.bytes();
    ASSERT_EQ(windowOpen(send), 0);
    std::vector<uint8_t> withSend = screen.bytes();
    ASSERT_EQ(windowOpen(receive), 0);
    windowWrite(receive, 1, 1, "bytes");
    // One that overlaps the outer frame's border and the desktop.
    ASSERT_EQ(windowOpen(popup), 0);
    windowClose(popup);
    windowClose(receive);
    EXPECT_EQ(screen.bytes(), withSend);
    windowClose(send);
    EXPECT_EQ(screen.bytes(), withOuter);
    ASSERT_EQ(windowOpen(send), 0);
    ASSERT_EQ(windowOpen(receive), 0);
    // The outer frame first: the boxes above it come off with it.
    windowClose(outer);
    EXPECT_EQ(screen.bytes(), desktop);
    EXPECT_FALSE(windowIsOpen(send));
    EXPECT_FALSE(windowIsOpen(receive));
    windowClose(receive);
    windowClose(send);
    EXPECT_EQ(screen.bytes(), desktop);
}

TEST_F(WindowTest, TitlesSitAtTheEndsOrCentredEachInItsOwnColour)
{
    Window box = {9, 6, 22, 75, BORDER_SINGLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    ASSERT_EQ(windowOpen(box), 0);
    windowTitle(box, TITLE_TOP, TITLE_LEFT, " [Raw] ", BLUE_ON_GREY);
    windowTitle(box, TITLE_TOP, TITLE_CENTRE, " Hex ", GREY_ON_BLUE);
    windowTitle(box, TITLE_TOP, TITLE_RIGHT, " Lumora ", YELLOW_ON_BLUE);
    windowTitle(box, TITLE_BOTTOM, TITLE_CENTRE, " [Close Terminal] ", WHITE_ON_RED);
    EXPECT_EQ(screen.text(9, 6, 70),
              "\xDA\xC4 [Raw] " + std::string(23, '\xC4') + " Hex " + std::string(23, '\xC4') + " Lumora \xC4\xBF");
    EXPECT_EQ(screen.attr(9, 8), BLUE_ON_GREY);
    EXPECT_EQ(screen.attr(9, 14), BLUE_ON_GREY);
    EXPECT_EQ(screen.attr(9, 15), GREY_ON_BLUE);
    EXPECT_EQ(screen.attr(9, 66), YELLOW_ON_BLUE);
    EXPECT_EQ(screen.attr(9, 73), YELLOW_ON_BLUE);
    EXPECT_EQ(screen.attr(9, 74), GREY_ON_BLUE);
    EXPECT_EQ(screen.text(22, 31, 18), " [Close Terminal] ");
    EXPECT_EQ(screen.ch(22, 30), '\xC4');
    EXPECT_EQ(screen.attr(22, 31), WHITE_ON_RED);
    EXPECT_EQ(screen.attr(22, 48), WHITE_ON_RED);
    EXPECT_EQ(screen.attr(22, 49), GREY_ON_BLUE);

    // A button pair on a dialog's bottom border, and a title longer than
    // the border: it stays between the corners.
    Window dialog = {6, 25, 13, 55, BORDER_DOUBLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    ASSERT_EQ(windowOpen(dialog), 0);
    windowTitle(dialog, TITLE_BOTTOM, TITLE_LEFT, " [  OK  ] ", GREY_ON_BLUE);
    windowTitle(dialog, TITLE_BOTTOM, TITLE_RIGHT, " [Cancel] ", GREY_ON_BLUE);
    EXPECT_EQ(screen.text(13, 25, 31), "\xC8\xCD [  OK  ] \xCD\xCD\xCD\xCD\xCD\xCD\xCD [Cancel] \xCD\xBC");
    windowTitle(dialog, TITLE_TOP, TITLE_CENTRE, std::string(40, 'x').c_str(), GREY_ON_BLUE);
    EXPECT_EQ(screen.text(6, 25, 31), "\xC9" + std::string(29, 'x') + "\xBB");
}

TEST_F(WindowTest, OutputLandsAtWindowCoordinatesAndStaysInside)
{
    Window w = {8, 28, 14, 53, BORDER_DOUBLE, WHITE_ON_RED, textAttribute(COLOUR_BLUE, COLOUR_CYAN), {}};
    const uint8_t inside = w.insideAttribute;
    ASSERT_EQ(windowOpen(w), 0);
    windowWrite(w, 2, 4, "Panel(s) found at");
    EXPECT_EQ(screen.text(10, 32, 17), "Panel(s) found at");
    EXPECT_EQ(screen.attr(10, 32), inside);
    windowPut(w, 4, 10, '*', YELLOW_ON_BLUE);
    EXPECT_EQ(screen.ch(12, 38), '*');
    EXPECT_EQ(screen.attr(12, 38), YELLOW_ON_BLUE);

    // Clipped at the inside's right edge; rows and columns outside do nothing.
    windowWriteIn(w, 1, 20, "0123456789", YELLOW_ON_BLUE);
    EXPECT_EQ(screen.text(9, 48, 6), "01234\xBA");
    windowWrite(w, 6, 1, "off");
    windowWrite(w, 0, 1, "off");
    windowPut(w, 1, 0, 'x', inside);
    windowPut(w, 1, 25, 'x', inside);
    EXPECT_EQ(screen.text(14, 28, 4), "\xC8\xCD\xCD\xCD");
    EXPECT_EQ(screen.text(8, 28, 4), "\xC9\xCD\xCD\xCD");
    EXPECT_EQ(screen.ch(9, 28), '\xBA');
    EXPECT_EQ(screen.ch(9, 53), '\xBA');

    windowFill(w, 3, 2, 2, 30, '\xB1', BLUE_ON_GREY);
    EXPECT_EQ(screen.text(11, 30, 24), std::string(23, '\xB1') + "\xBA");
    EXPECT_EQ(screen.attr(12, 52), BLUE_ON_GREY);
    EXPECT_EQ(screen.ch(13, 30), ' ');
    windowSetAttribute(w, 2, 1, 27, GREY_ON_BLUE);
    EXPECT_EQ(screen.text(10, 32, 4), "Pane");
    EXPECT_EQ(screen.attr(10, 29), GREY_ON_BLUE);
    EXPECT_EQ(screen.attr(10, 52), GREY_ON_BLUE);
    EXPECT_EQ(screen.attr(10, 53), WHITE_ON_RED);

    windowClear(w);
    for (int row = 9; row <= 13; ++row)
        EXPECT_EQ(screen.text(row, 29, 24), std::string(24, ' '));
}

TEST_F(WindowTest, ScrollingMovesTheInsideUpAndClearsTheBottomRow)
{
    Window w = {9, 6, 13, 20, BORDER_SINGLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    ASSERT_EQ(windowOpen(w), 0);
    windowWrite(w, 1, 1, "first");
    windowWriteIn(w, 2, 3, "second", YELLOW_ON_BLUE);
    windowWrite(w, 3, 1, "third row text");
    windowScrollUp(w);
    EXPECT_EQ(screen.text(10, 7, 13), "  second     ");
    EXPECT_EQ(screen.attr(10, 9), YELLOW_ON_BLUE);
    EXPECT_EQ(screen.text(11, 7, 13), "third row tex");
    EXPECT_EQ(screen.text(12, 7, 13), std::string(13, ' '));
    EXPECT_EQ(screen.attr(12, 7), GREY_ON_BLUE);
    EXPECT_EQ(screen.ch(10, 6), '\xB3');
    EXPECT_EQ(screen.ch(12, 20), '\xB3');
    EXPECT_EQ(screen.ch(13, 7), '\xC4');
}

TEST_F(WindowTest, NoRoomForTheBackgroundIsReportedAndDrawsNothing)
{
    // Whole-screen windows: two fit the pool, the third does not.
    Window full[3] = {};
    for (Window& w : full)
        w = Window{1, 1, 25, 80, BORDER_SINGLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    ASSERT_EQ(windowOpen(full[0]), 0);
    ASSERT_EQ(windowOpen(full[1]), 0);
    screen.paint();
    std::vector<uint8_t> painted = screen.bytes();
    EXPECT_EQ(windowOpen(full[2]), -1);
    EXPECT_FALSE(windowIsOpen(full[2]));
    EXPECT_EQ(screen.bytes(), painted);
    SavedArea whole = {};
    EXPECT_EQ(screenSave(whole), -1);
    windowClose(full[1]);
    EXPECT_EQ(windowOpen(full[2]), 0);
    windowClose(full[0]);

    // The stack of saved areas has a depth too.
    Window small[SAVE_STACK_DEPTH + 1] = {};
    for (int i = 0; i <= SAVE_STACK_DEPTH; ++i)
        small[i] = Window{uint8_t(1 + i), 1, uint8_t(2 + i), 2, BORDER_SINGLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    for (int i = 0; i < SAVE_STACK_DEPTH; ++i)
        ASSERT_EQ(windowOpen(small[i]), 0) << i;
    EXPECT_EQ(windowOpen(small[SAVE_STACK_DEPTH]), -1);
    windowClose(small[0]);
    EXPECT_EQ(windowOpen(small[SAVE_STACK_DEPTH]), 0);
    windowClose(small[SAVE_STACK_DEPTH]);
}

TEST_F(WindowTest, RectanglesOffTheScreenOrWithoutRoomForABorderAreRefused)
{
    const Window bad[] = {
        {0, 1, 5, 10, BORDER_SINGLE, 0, 0, {}},   {1, 0, 5, 10, BORDER_SINGLE, 0, 0, {}},
        {20, 1, 26, 10, BORDER_SINGLE, 0, 0, {}}, {1, 70, 5, 81, BORDER_SINGLE, 0, 0, {}},
        {5, 1, 5, 10, BORDER_SINGLE, 0, 0, {}},   {5, 10, 9, 10, BORDER_SINGLE, 0, 0, {}},
        {9, 1, 5, 10, BORDER_SINGLE, 0, 0, {}},   {1, 255, 5, 10, BORDER_SINGLE, 0, 0, {}},
    };
    screen.paint();
    std::vector<uint8_t> painted = screen.bytes();
    Window w = {};
    for (const Window& b : bad) {
        w = b;
        EXPECT_EQ(windowOpen(w), -1) << int(b.top) << "," << int(b.left) << "-" << int(b.bottom) << "," << int(b.right);
    }
    EXPECT_EQ(screen.bytes(), painted);
    // The smallest window is its border alone.
    w = Window{24, 79, 25, 80, BORDER_DOUBLE, WHITE_ON_RED, WHITE_ON_RED, {}};
    ASSERT_EQ(windowOpen(w), 0);
    EXPECT_EQ(screen.text(24, 79, 2), "\xC9\xBB");
    EXPECT_EQ(screen.text(25, 79, 2), "\xC8\xBC");
    windowClose(w);
    EXPECT_EQ(screen.bytes(), painted);
}

TEST_F(WindowTest, TheWholeScreenIsSavedAndPutBack)
{
    screen.paint();
    std::vector<uint8_t> before = screen.bytes();
    SavedArea whole = {};
    ASSERT_EQ(screenSave(whole), 0);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            screen.put(row, column, 'X', 0x07);
    screenRestore(whole);
    EXPECT_EQ(screen.bytes(), before);
    // The copy is released: the pool takes two more whole screens.
    SavedArea again[2] = {};
    EXPECT_EQ(screenSave(again[0]), 0);
    EXPECT_EQ(screenSave(again[1]), 0);
    areaDiscard(again[0]);
    EXPECT_FALSE(again[1].saved);
    EXPECT_EQ(screen.bytes(), before);
}

TEST_F(WindowTest, TheTextCursorShapeIsReadSetAndTheCursorPlaced)
{
    cursorSetShape(CursorShape{11, 12});
    EXPECT_EQ(m.cursorShape(), 0x0B0C);
    CursorShape saved = cursorShape();
    EXPECT_EQ(saved.startLine, 11);
    EXPECT_EQ(saved.endLine, 12);
    cursorSetShape(CursorShape{16, 0});
    EXPECT_EQ(m.cursorShape(), 0x1000);
    cursorSetShape(saved);
    EXPECT_EQ(m.cursorShape(), 0x0B0C);

    cursorPlace(25, 80);
    EXPECT_EQ(m.cursorPosition(), 0x184F);
    Window send = {4, 6, 7, 75, BORDER_SINGLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    ASSERT_EQ(windowOpen(send), 0);
    windowPlaceCursor(send, 1, 1);
    EXPECT_EQ(m.cursorPosition(), (4 << 8) | 6); // screen row 5, column 7
    cursorPlace(26, 1);
    EXPECT_EQ(m.cursorPosition(), (4 << 8) | 6);
}

TEST_F(WindowTest, TheMouseCursorIsHiddenAroundEveryChange)
{
    // The mouse cursor stands on a cell the window covers: any cell written
    // or saved while it shows would come out inverted.
    kit::FakeMouse mouse(m, 10, 30);
    screen.paint();
    std::vector<uint8_t> before = screen.bytes();
    ASSERT_TRUE(mouseReset());
    mouseShow();
    ASSERT_TRUE(mouse.visible());

    Window w = {8, 27, 14, 54, BORDER_DOUBLE, WHITE_ON_RED, YELLOW_ON_BLUE, {}};
    ASSERT_EQ(windowOpen(w), 0);
    EXPECT_TRUE(mouse.visible());
    windowTitle(w, TITLE_TOP, TITLE_CENTRE, " Fatal Error ", YELLOW_ON_BLUE);
    windowWrite(w, 2, 1, "Driver NOT installed");
    windowFill(w, 1, 1, 3, 26, '\xB1', BLUE_ON_GREY);
    windowScrollUp(w);
    EXPECT_TRUE(mouse.visible());
    mouseHide();
    EXPECT_EQ(screen.ch(10, 30), '\xB1');
    EXPECT_EQ(screen.attr(10, 30), BLUE_ON_GREY);
    EXPECT_EQ(screen.attr(13, 30), YELLOW_ON_BLUE);
    mouseShow();

    windowClose(w);
    EXPECT_TRUE(mouse.visible());
    mouseHide();
    EXPECT_EQ(screen.bytes(), before);

    // One bracket around a sequence: one hide and one show in all.
    mouseShow();
    mouse.calls.clear();
    screenUpdateBegin();
    ASSERT_EQ(windowOpen(w), 0);
    windowWrite(w, 1, 1, "x");
    windowClose(w);
    screenUpdateEnd();
    EXPECT_EQ(mouse.calls, (std::vector<uint16_t>{2, 1}));
}

TEST(WindowWithoutMouse, NoDriverMeansNoMouseCallsAtAll)
{
    sim::Config config;
    config.mouseDriverPresent = false; // the vector is 0:0: a call would crash
    sim::Machine m(config);
    Screen screen{m};
    EXPECT_FALSE(mouseReset());
    EXPECT_FALSE(mousePresent());
    Window w = {2, 2, 6, 20, BORDER_SINGLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    ASSERT_EQ(windowOpen(w), 0);
    windowWrite(w, 1, 1, "no mouse");
    EXPECT_EQ(screen.text(3, 3, 8), "no mouse");
    windowClose(w);
    m.typeKey(kit::BIOS_ESCAPE);
    EXPECT_EQ(inputWait(), KEY_ESCAPE);
}

} // namespace
