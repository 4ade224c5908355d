// The menu bar and the pull-downs: rectangles, colours, item texts and hot keys.
#include "diag/touchdiag.h"

namespace {

// Supplies the tables behind the menus: each item pairs a code with its text, and the run
// functions compare the code that menuRun returns with these letters and digits. A changed code
// therefore has to be changed there too.
const BarItem BAR_ITEMS[] = {{'F', "File", 2}, {'O', "Option", 10}, {'T', "Tools", 20}, {'H', "Help", 74}};

// Character 16, a right-pointing triangle, marks an item that opens a submenu.
const MenuItem FILE_ITEMS[] = {{'C', " Open    \x10"}, {'E', " Exit     "}};

// Each code is '0' plus the port id, which runPortChoice undoes: '2' - '0' gives PORT_ID_PS2.
const MenuItem PORT_ITEMS[] = {{'0', portItemText[PORT_ID_COM1]}, {'1', portItemText[PORT_ID_COM2]},
                               {'2', portItemText[PORT_ID_PS2]}};

const MenuItem OPTION_ITEMS[] = {{'M', " Mouse Mode        \x10"}, {'P', " Panel Mapping...   "}};

const MenuItem TOOLS_ITEMS[] = {{'C', " 5pt Calibration     "},
                                {'L', " 25pt Linearization  "},
                                {'D', " Draw Test           "},
                                {'T', " Terminal            "}};

const MenuItem HELP_ITEMS[] = {{'A', " About...  "}};

constexpr Window pullDown(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right)
{
    return Window{top, left, bottom, right, BORDER_SINGLE, GREY_ON_BLUE, YELLOW_ON_BLUE, {}};
}

} // namespace

// Writable because markPort replaces the leading blank with a star for a port that has a panel.
char portItemText[PORT_ID_COUNT][6] = {" COM1", " COM2", " PS2"};

MenuBar menuBar = {{1, 1, 3, 80, BORDER_SINGLE, GREY_ON_BLUE, YELLOW_ON_BLUE, {}}, YELLOW_ON_MAGENTA, BAR_ITEMS, 4, 0};
// The count must match the item table, and the frame needs one row per item: two items fill rows 4
// and 5 between the borders at 3 and 6.
Menu fileMenu = {pullDown(3, 2, 6, 14), YELLOW_ON_MAGENTA, FILE_ITEMS, 2, 0};
Menu portMenu = {pullDown(5, 4, 9, 12), YELLOW_ON_MAGENTA, PORT_ITEMS, 3, 0};
Menu optionMenu = {pullDown(3, 10, 6, 32), YELLOW_ON_MAGENTA, OPTION_ITEMS, 2, 0};
Menu toolsMenu = {pullDown(3, 19, 8, 42), YELLOW_ON_MAGENTA, TOOLS_ITEMS, 4, 0};
Menu helpMenu = {pullDown(3, 67, 5, 80), YELLOW_ON_MAGENTA, HELP_ITEMS, 1, 0};

void setMenuColours(Menu& menu, bool active)
{
    menu.window.insideAttribute = active ? YELLOW_ON_BLUE : GREY_ON_BLUE;
    menu.highlightAttribute = active ? YELLOW_ON_MAGENTA : GREY_ON_MAGENTA;
}
