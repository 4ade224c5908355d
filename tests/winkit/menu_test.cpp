// Pull-down menus and the menu bar: drawing, navigation by keys and by
// clicks, hot keys, the codes a run returns, and the highlighted item kept
// between openings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/winkit/kit_fixture.h"
#include "winkit/input.h"
#include "winkit/menu.h"

namespace {

using namespace kit;

constexpr uint8_t GREY_ON_BLUE = textAttribute(COLOUR_LIGHT_GREY, COLOUR_BLUE);
constexpr uint8_t YELLOW_ON_BLUE = textAttribute(COLOUR_YELLOW, COLOUR_BLUE);
constexpr uint8_t YELLOW_ON_MAGENTA = textAttribute(COLOUR_YELLOW, COLOUR_MAGENTA);

const MenuItem TOOLS_ITEMS[] = {
    {'C', " 5pt Calibration     "},
    {'L', " 25pt Linearization  "},
    {'D', " Draw Test           "},
    {'T', " Terminal            "},
};
char portMarks[3][6] = {" COM1", " COM2", " PS2"};
const MenuItem PORT_ITEMS[] = {{'0', portMarks[0]}, {'1', portMarks[1]}, {'2', portMarks[2]}};

Menu toolsMenu()
{
    return Menu{{3, 19, 8, 42, BORDER_SINGLE, GREY_ON_BLUE, YELLOW_ON_BLUE, {}}, YELLOW_ON_MAGENTA, TOOLS_ITEMS, 4, 0};
}

class MenuTest : public ::testing::Test {
protected:
    MenuTest() { mouseReset(); }
    // The inside row of an item as the screen shows it, and whether it
    // carries the highlight across the whole inside width.
    bool highlighted(const Menu& menu, int item)
    {
        const Window& w = menu.window;
        for (int column = w.left + 1; column < w.right; ++column)
            if (screen.attr(w.top + 1 + item, column) != menu.highlightAttribute)
                return false;
        return true;
    }
    int highlightedItem(const Menu& menu)
    {
        int found = -1;
        for (int i = 0; i < menu.itemCount; ++i) {
            if (highlighted(menu, i)) {
                EXPECT_EQ(found, -1) << "two items highlighted";
                found = i;
            }
        }
        return found;
    }
    void type(std::initializer_list<uint16_t> keys)
    {
        for (uint16_t k : keys)
            m.typeKey(k);
    }
    sim::Machine m;
    FakeMouse mouse{m, 25, 1};
    Screen screen{m};
};

TEST_F(MenuTest, APullDownShowsItsItemsCentredWithTheRememberedOneHighlighted)
{
    Menu tools = toolsMenu();
    ASSERT_EQ(menuOpen(tools), 0);
    EXPECT_EQ(screen.text(3, 19, 24), "\xDA" + std::string(22, '\xC4') + "\xBF");
    EXPECT_EQ(screen.attr(3, 19), GREY_ON_BLUE);
    EXPECT_EQ(screen.text(4, 19, 24), "\xB3 5pt Calibration      \xB3");
    EXPECT_EQ(screen.text(7, 20, 22), " Terminal             ");
    EXPECT_EQ(screen.text(8, 19, 24), "\xC0" + std::string(22, '\xC4') + "\xD9");
    EXPECT_EQ(highlightedItem(tools), 0);
    EXPECT_EQ(screen.attr(5, 20), YELLOW_ON_BLUE);

    // Narrower texts are centred in the inside row.
    Menu ports{{5, 4, 9, 12, BORDER_SINGLE, GREY_ON_BLUE, YELLOW_ON_BLUE, {}}, YELLOW_ON_MAGENTA, PORT_ITEMS, 3, 0};
    ASSERT_EQ(menuOpen(ports), 0);
    EXPECT_EQ(screen.text(6, 5, 7), "  COM1 ");
    EXPECT_EQ(screen.text(8, 5, 7), "  PS2  ");
    menuClose(ports);
    menuClose(tools);
}

TEST_F(MenuTest, KeysMoveTheHighlightAndChooseAnItem)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        uint16_t code;
        int highlight;
    };
    const Case cases[] = {
        {"enter on the first", {BIOS_ENTER}, 'C', 0},
        {"down twice", {BIOS_DOWN, BIOS_DOWN, BIOS_ENTER}, 'D', 2},
        {"down wraps", {BIOS_DOWN, BIOS_DOWN, BIOS_DOWN, BIOS_DOWN, BIOS_ENTER}, 'C', 0},
        {"up wraps to the last", {BIOS_UP, BIOS_ENTER}, 'T', 3},
        {"tab and shift-tab", {BIOS_TAB, BIOS_TAB, BIOS_SHIFT_TAB, BIOS_ENTER}, 'L', 1},
        {"page keys", {BIOS_PAGE_DOWN, BIOS_PAGE_DOWN, BIOS_PAGE_UP, BIOS_ENTER}, 'L', 1},
        {"hot key", {biosChar('D')}, 'D', 2},
        {"hot key in lower case", {biosChar('t')}, 'T', 3},
        {"other keys are ignored", {biosChar('x'), biosChar('5'), 0x3B00, BIOS_DOWN, BIOS_ENTER}, 'L', 1},
        {"escape", {BIOS_DOWN, BIOS_ESCAPE}, MENU_CANCEL, 1},
        {"left arrow", {BIOS_LEFT}, KEY_LEFT, 0},
        {"right arrow", {BIOS_RIGHT}, KEY_RIGHT, 0},
    };
    for (const Case& c : cases) {
        Menu tools = toolsMenu();
        ASSERT_EQ(menuOpen(tools), 0);
        for (uint16_t k : c.keys)
            m.typeKey(k);
        EXPECT_EQ(menuRun(tools), c.code) << c.name;
        EXPECT_EQ(tools.current, c.highlight) << c.name;
        EXPECT_EQ(highlightedItem(tools), c.highlight) << c.name;
        menuClose(tools);
    }
}

TEST_F(MenuTest, DigitHotKeysChooseAndTheHighlightIsKeptAcrossOpenings)
{
    Menu ports{{5, 4, 9, 12, BORDER_SINGLE, GREY_ON_BLUE, YELLOW_ON_BLUE, {}}, YELLOW_ON_MAGENTA, PORT_ITEMS, 3, 0};
    std::vector<uint8_t> below = screen.bytes();
    ASSERT_EQ(menuOpen(ports), 0);
    type({biosChar('2')});
    EXPECT_EQ(menuRun(ports), '2');
    type({BIOS_UP, BIOS_ESCAPE});
    EXPECT_EQ(menuRun(ports), MENU_CANCEL);
    menuClose(ports);
    EXPECT_EQ(screen.bytes(), below);

    // A mark put into an item's text before opening shows; one taken out
    // after opening stays on the screen until the next opening.
    portMarks[1][0] = '*';
    ASSERT_EQ(menuOpen(ports), 0);
    portMarks[1][0] = ' ';
    EXPECT_EQ(highlightedItem(ports), 1);
    EXPECT_EQ(screen.text(7, 5, 7), " *COM2 ");
    type({BIOS_DOWN, BIOS_UP});
    type({BIOS_ENTER});
    EXPECT_EQ(menuRun(ports), '1');
    EXPECT_EQ(screen.text(7, 5, 7), " *COM2 ");
    menuClose(ports);
}

TEST_F(MenuTest, ClicksAndButtonsInAPullDown)
{
    // Tools: rows 3-8, columns 19-42; virtual x = (column - 1) * 8, y = (row - 1) * 8.
    auto at = [](int row, int column) { return std::pair<int16_t, int16_t>(int16_t((column - 1) * 8 + 3), int16_t((row - 1) * 8 + 4)); };
    struct Case {
        const char* name;
        int button; // -1 both
        int row, column;
        uint16_t code;
        int highlight;
    };
    const Case cases[] = {
        {"left on the third item", MOUSE_LEFT, 6, 30, 'D', 2},
        {"left on an item's first inside cell", MOUSE_LEFT, 7, 20, 'T', 3},
        {"left on the last inside cell", MOUSE_LEFT, 5, 41, 'L', 1},
        {"left on the left border", MOUSE_LEFT, 6, 19, MENU_CANCEL, 0},
        {"left on the top border", MOUSE_LEFT, 3, 30, MENU_CANCEL, 0},
        {"left outside", MOUSE_LEFT, 12, 60, MENU_CANCEL, 0},
        {"right anywhere", MOUSE_RIGHT, 6, 30, MENU_CANCEL, 0},
        {"both buttons", -1, 20, 70, 'C', 0},
    };
    for (const Case& c : cases) {
        Menu tools = toolsMenu();
        ASSERT_EQ(menuOpen(tools), 0);
        auto [x, y] = at(c.row, c.column);
        if (c.button < 0) {
            mouse.press(MOUSE_LEFT, x, y);
            mouse.press(MOUSE_RIGHT, x, y);
        } else {
            mouse.press(c.button, x, y);
        }
        EXPECT_EQ(menuRun(tools), c.code) << c.name;
        EXPECT_EQ(highlightedItem(tools), c.highlight) << c.name;
        mouse.release(MOUSE_LEFT);
        mouse.release(MOUSE_RIGHT);
        menuClose(tools);
    }
}

class MenuBarTest : public MenuTest {
protected:
    const BarItem items[4] = {{'F', "File", 2}, {'O', "Option", 10}, {'T', "Tools", 20}, {'H', "Help", 74}};
    MenuBar bar{{1, 1, 3, 80, BORDER_SINGLE, GREY_ON_BLUE, YELLOW_ON_BLUE, {}}, YELLOW_ON_MAGENTA, items, 4, 0};
    int barHighlight()
    {
        int found = -1;
        for (int i = 0; i < 4; ++i) {
            int column = 1 + items[i].column;
            if (screen.attr(2, column) == YELLOW_ON_MAGENTA) {
                EXPECT_EQ(found, -1);
                found = i;
            }
        }
        return found;
    }
};

TEST_F(MenuBarTest, ItemsSitAtTheirColumnsWithTheHighlightOnTheText)
{
    ASSERT_EQ(menuBarOpen(bar), 0);
    EXPECT_EQ(screen.text(2, 1, 12), "\xB3 File    Op");
    EXPECT_EQ(screen.text(2, 75, 6), "Help \xB3");
    EXPECT_EQ(screen.text(2, 21, 5), "Tools");
    for (int column = 3; column <= 6; ++column)
        EXPECT_EQ(screen.attr(2, column), YELLOW_ON_MAGENTA);
    EXPECT_EQ(screen.attr(2, 2), YELLOW_ON_BLUE);
    EXPECT_EQ(screen.attr(2, 7), YELLOW_ON_BLUE);
    EXPECT_EQ(screen.text(1, 1, 3), "\xDA\xC4\xC4");
    EXPECT_EQ(screen.text(3, 79, 2), "\xC4\xD9");
}

TEST_F(MenuBarTest, KeysAndClicksChooseEscapeDoesNothing)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> keys;
        std::vector<int> clickColumns; // left clicks on row 2, before the keys
        uint16_t code;
        int highlight;
    };
    const Case cases[] = {
        {"hot key", {biosChar('t')}, {}, 'T', 2},
        {"enter", {BIOS_ENTER}, {}, 'F', 0},
        {"escape is ignored", {BIOS_ESCAPE, BIOS_ESCAPE, biosChar('h')}, {}, 'H', 3},
        {"left wraps", {BIOS_LEFT, BIOS_ENTER}, {}, 'H', 3},
        {"right and tab", {BIOS_RIGHT, BIOS_TAB, BIOS_ENTER}, {}, 'T', 2},
        {"right wraps", {BIOS_RIGHT, BIOS_RIGHT, BIOS_RIGHT, BIOS_RIGHT, BIOS_SHIFT_TAB, BIOS_ENTER}, {}, 'H', 3},
        {"other keys", {biosChar('x'), BIOS_DOWN, BIOS_ENTER}, {}, 'F', 0},
        {"click on Option", {}, {11}, 'O', 1},
        {"click on Option's last letter", {}, {16}, 'O', 1},
        {"click beside the texts, then enter", {BIOS_ENTER}, {17, 7, 1}, 'F', 0},
    };
    for (const Case& c : cases) {
        MenuBar fresh = bar;
        ASSERT_EQ(menuBarOpen(fresh), 0);
        sim::Time later = 0;
        for (int column : c.clickColumns)
            mouse.clickLater(later += 5 * sim::MS, MOUSE_LEFT, int16_t((column - 1) * 8), 8);
        m.clock().schedule(m.clock().now() + later + 5 * sim::MS, [this, &c] {
            for (uint16_t k : c.keys)
                m.typeKey(k);
        });
        EXPECT_EQ(menuBarRun(fresh), c.code) << c.name;
        EXPECT_EQ(fresh.current, c.highlight) << c.name;
        EXPECT_EQ(barHighlight(), c.highlight) << c.name;
        menuBarClose(fresh);
    }
}

} // namespace
