// The numeric form editor on its own: the value boxes and focus marks, the
// keys, clamping at the side a step goes, clicks on the triangles and the
// bottom-border buttons, and targets written only on acceptance.
#include <gtest/gtest.h>

#include "diag/forms.h"
#include "tests/winkit/kit_fixture.h"
#include "winkit/input.h"

namespace {

using namespace kit;

constexpr uint8_t GREY_BLUE = 0x17, BLUE_GREY = 0x71;

// The parameters dialog's window and fields: columns 25-55, rows 6-13.
class FormTest : public ::testing::Test {
protected:
    FormTest()
    {
        mouseReset();
        EXPECT_EQ(windowOpen(w), 0);
    }
    int16_t run(std::initializer_list<uint16_t> keys)
    {
        for (uint16_t k : keys)
            m.typeKey(k);
        return editFields(w, fields, 3, 27);
    }
    // A click on a screen cell, taken by the form after the keys before it.
    void clickLater(sim::Time delay, int row, int column)
    {
        mouse.clickLater(delay, MOUSE_LEFT, int16_t((column - 1) * 8), int16_t((row - 1) * 8));
    }
    void typeLater(sim::Time delay, uint16_t key)
    {
        m.clock().schedule(m.clock().now() + delay, [this, key] { m.typeKey(key); });
    }

    sim::Machine m;
    FakeMouse mouse{m, 25, 80};
    Screen screen{m};
    Window w = {6, 25, 13, 55, BORDER_DOUBLE, GREY_BLUE, GREY_BLUE, {}};
    int16_t drawing = 32, click = 297, inPlace = 8;
    FieldSpec fields[3] = {
        {"   Drawing Delay:", 2, 2, 20, 2, 300, 0, &drawing},
        {"   Click Delay :", 3, 2, 20, 2, 300, 0, &click},
        {"   InPlace:    ", 5, 2, 20, 10, 100, 0, &inPlace},
    };
};

TEST_F(FormTest, BoxesShowTheValuesAndTheFocusedFieldCarriesTrianglesAndTheHighlight)
{
    typeLater(10 * sim::MS, BIOS_ESCAPE);
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(screen.text(8, 27, 26), "   Drawing Delay: \x11\x11  32\x10\x10");
    EXPECT_EQ(screen.text(9, 27, 26), "   Click Delay :   [ 297] ");
    EXPECT_EQ(screen.text(11, 27, 26), "   InPlace:        [   8] ");
    for (int column = 27; column <= 53; ++column) {
        EXPECT_EQ(screen.attr(8, column), BLUE_GREY) << column;
        EXPECT_EQ(screen.attr(9, column), GREY_BLUE) << column;
    }
    EXPECT_EQ(screen.attr(8, 54), GREY_BLUE);
}

// Values another program wrote, wider than four digits and outside the
// range: shown whole, the number ending where a four-digit one ends, over the
// cells of the bracket and marks before it.
TEST_F(FormTest, AWideValueShowsWholeInItsBox)
{
    drawing = 12345, click = -32768, inPlace = -1234;
    std::string focusedOnSecond[3];
    typeLater(10 * sim::MS, BIOS_TAB);
    m.clock().schedule(m.clock().now() + 15 * sim::MS, [&] {
        for (int i = 0; i < 3; ++i)
            focusedOnSecond[i] = screen.text(i == 2 ? 11 : 8 + i, 45, 8);
    });
    typeLater(20 * sim::MS, BIOS_ESCAPE);
    std::string first[3];
    m.clock().schedule(m.clock().now() + 5 * sim::MS, [&] {
        for (int i = 0; i < 3; ++i)
            first[i] = screen.text(i == 2 ? 11 : 8 + i, 45, 8);
    });
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(first[0], "\x11" "12345\x10\x10");
    EXPECT_EQ(first[1], "-32768] ");
    EXPECT_EQ(first[2], "[-1234] ");
    EXPECT_EQ(focusedOnSecond[0], "[12345] ");
    EXPECT_EQ(focusedOnSecond[1], "-32768\x10\x10");
    EXPECT_EQ(screen.text(8, 27, 18), "   Drawing Delay: ") << "the label is left alone";
    EXPECT_EQ(drawing, 12345);
}

TEST_F(FormTest, KeysMoveTheFocusAndChangeTheValueWithinItsRange)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        int16_t result, drawing, click, inPlace;
    };
    const uint16_t HOME = 0x4700, END = 0x4F00;
    const Case cases[] = {
        {"enter writes every target", {BIOS_ENTER}, 0, 32, 297, 8},
        {"right and left", {BIOS_RIGHT, BIOS_RIGHT, BIOS_LEFT, BIOS_ENTER}, 0, 33, 297, 8},
        {"end, then right stays at the maximum", {BIOS_DOWN, END, BIOS_RIGHT, BIOS_ENTER}, 0, 32, 300, 8},
        {"home reaches the minimum", {HOME, BIOS_LEFT, BIOS_ENTER}, 0, 2, 297, 8},
        {"below the minimum: left clamps", {BIOS_UP, BIOS_LEFT, BIOS_ENTER}, 0, 32, 297, 10},
        {"below the minimum: right steps up", {BIOS_SHIFT_TAB, BIOS_RIGHT, BIOS_ENTER}, 0, 32, 297, 9},
        {"tab from the last is the first", {BIOS_TAB, BIOS_TAB, BIOS_TAB, BIOS_RIGHT, BIOS_ENTER}, 0, 33, 297, 8},
        {"page keys", {BIOS_PAGE_DOWN, BIOS_PAGE_DOWN, BIOS_PAGE_UP, BIOS_LEFT, BIOS_ENTER}, 0, 32, 296, 8},
        {"escape writes nothing", {BIOS_RIGHT, BIOS_DOWN, HOME, BIOS_ESCAPE}, 1, 32, 297, 8},
        {"other keys are ignored", {kit::biosChar('5'), 0x3B00, BIOS_ENTER}, 0, 32, 297, 8},
    };
    for (const Case& c : cases) {
        drawing = 32, click = 297, inPlace = 8;
        for (uint16_t k : c.keys)
            m.typeKey(k);
        EXPECT_EQ(editFields(w, fields, 3, 27), c.result) << c.name;
        EXPECT_EQ(drawing, c.drawing) << c.name;
        EXPECT_EQ(click, c.click) << c.name;
        EXPECT_EQ(inPlace, c.inPlace) << c.name;
    }
}

TEST_F(FormTest, HomeOnTheMinimumDrawsNothing)
{
    drawing = 2;
    m.clock().schedule(m.clock().now() + 10 * sim::MS, [this] {
        mouse.calls.clear();
        m.typeKey(0x4700);
    });
    typeLater(20 * sim::MS, BIOS_ESCAPE);
    EXPECT_EQ(run({}), 1);
    EXPECT_EQ(std::count(mouse.calls.begin(), mouse.calls.end(), 2), 0); // no hide: no drawing
}

TEST_F(FormTest, TheTrianglesStepByTenAndOneAndClicksElsewhereMoveTheFocus)
{
    // The box of row 2 starts at column 25 + 20 = 45: triangles at 45, 46, 51, 52.
    clickLater(10 * sim::MS, 8, 52); // +10
    clickLater(20 * sim::MS, 8, 45); // -10
    clickLater(30 * sim::MS, 8, 45); // -10
    clickLater(40 * sim::MS, 8, 46); // -1
    clickLater(50 * sim::MS, 8, 50); // a digit: nothing
    clickLater(60 * sim::MS, 9, 51); // the other field: focus only
    clickLater(70 * sim::MS, 9, 52); // +10, clamped at 300
    clickLater(80 * sim::MS, 11, 28); // InPlace's label: focus
    clickLater(90 * sim::MS, 11, 51); // +1
    clickLater(100 * sim::MS, 8, 27); // the label's first cell is not the field
    typeLater(110 * sim::MS, BIOS_ENTER);
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(drawing, 21);
    EXPECT_EQ(click, 300);
    EXPECT_EQ(inPlace, 9);
}

TEST_F(FormTest, TheButtonsOnTheBottomBorderAcceptAndCancel)
{
    struct Case {
        int column; // on row 13
        int16_t result; // -1: nothing, Escape ends the form
    };
    // " [  OK  ] " covers 27-36, " [Cancel] " 44-53.
    const Case cases[] = {{27, -1}, {28, 0}, {36, 0}, {37, -1}, {44, 1}, {52, 1}, {53, -1}, {40, -1}};
    for (const Case& c : cases) {
        drawing = 32;
        m.typeKey(BIOS_RIGHT);
        clickLater(10 * sim::MS, 13, c.column);
        typeLater(20 * sim::MS, BIOS_ESCAPE);
        int16_t result = editFields(w, fields, 3, 27);
        EXPECT_EQ(result, c.result < 0 ? 1 : c.result) << c.column;
        EXPECT_EQ(drawing, c.result == 0 ? 33 : 32) << c.column;
        m.wait(30 * sim::MS);
        while (inputPoll() != KEY_NONE) {
        }
    }
    // The right button cancels, both buttons accept.
    drawing = 32;
    m.typeKey(BIOS_RIGHT);
    mouse.clickLater(10 * sim::MS, MOUSE_RIGHT, 0, 0);
    EXPECT_EQ(editFields(w, fields, 3, 27), 1);
    EXPECT_EQ(drawing, 32);
    m.typeKey(BIOS_RIGHT);
    m.clock().schedule(m.clock().now() + 10 * sim::MS, [this] {
        mouse.press(MOUSE_LEFT, 0, 0);
        mouse.press(MOUSE_RIGHT, 0, 0);
    });
    EXPECT_EQ(editFields(w, fields, 3, 27), 0);
    EXPECT_EQ(drawing, 33);
}

} // namespace
