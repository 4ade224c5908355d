// Pull-down menus and the menu bar over framed windows and the kit's input.
#include "winkit/menu.h"

#include "rt/text.h"
#include "winkit/input.h"

namespace {

bool isLetterOrDigit(uint16_t code)
{
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

bool sameHotKey(uint16_t code, char hotKey)
{
    return isLetterOrDigit(code) && charToUpper(char(code)) == charToUpper(hotKey);
}

uint16_t hotKeyCode(char hotKey) { return uint8_t(hotKey); }

// Items beyond the inside rows are not shown and cannot be reached.
uint8_t shownItems(const Menu& menu)
{
    uint8_t rows = windowInsideRows(menu.window);
    return menu.itemCount < rows ? menu.itemCount : rows;
}

void highlightItem(const Menu& menu, uint8_t item, bool on)
{
    const Window& w = menu.window;
    windowSetAttribute(w, uint8_t(item + 1), 1, windowInsideColumns(w),
                       on ? menu.highlightAttribute : w.insideAttribute);
}

void moveHighlight(Menu& menu, uint8_t item)
{
    screenUpdateBegin();
    highlightItem(menu, menu.current, false);
    menu.current = item;
    highlightItem(menu, item, true);
    screenUpdateEnd();
}

uint8_t barTextLength(const BarItem& item) { return uint8_t(textLength(item.text)); }

void highlightBarItem(const MenuBar& bar, uint8_t item, bool on)
{
    const BarItem& it = bar.items[item];
    windowSetAttribute(bar.window, 1, it.column, barTextLength(it),
                       on ? bar.highlightAttribute : bar.window.insideAttribute);
}

void moveBarHighlight(MenuBar& bar, uint8_t item)
{
    screenUpdateBegin();
    highlightBarItem(bar, bar.current, false);
    bar.current = item;
    highlightBarItem(bar, item, true);
    screenUpdateEnd();
}

} // namespace

int16_t menuOpen(Menu& menu)
{
    uint8_t count = shownItems(menu);
    if (menu.current >= count)
        menu.current = 0;
    if (windowOpen(menu.window) != 0)
        return -1;
    const Window& w = menu.window;
    screenUpdateBegin();
    for (uint8_t i = 0; i < count; ++i) {
        int16_t room = int16_t(windowInsideColumns(w) - textLength(menu.items[i].text));
        windowWrite(w, uint8_t(i + 1), uint8_t(1 + (room > 0 ? room / 2 : 0)), menu.items[i].text);
    }
    if (count > 0)
        highlightItem(menu, menu.current, true);
    screenUpdateEnd();
    return 0;
}

uint16_t menuRun(Menu& menu)
{
    uint8_t count = shownItems(menu);
    if (count == 0 || !windowIsOpen(menu.window))
        return MENU_CANCEL;
    const Window& w = menu.window;
    for (;;) {
        uint16_t code = inputWait();
        switch (code) {
        case KEY_TAB:
        case KEY_DOWN:
        case KEY_PAGE_DOWN:
            moveHighlight(menu, uint8_t((menu.current + 1) % count));
            continue;
        case KEY_SHIFT_TAB:
        case KEY_UP:
        case KEY_PAGE_UP:
            moveHighlight(menu, uint8_t((menu.current + count - 1) % count));
            continue;
        case KEY_ENTER:
        case KEY_BOTH_BUTTONS:
            return hotKeyCode(menu.items[menu.current].hotKey);
        case KEY_ESCAPE:
        case KEY_RIGHT_BUTTON:
            return MENU_CANCEL;
        case KEY_LEFT:
        case KEY_RIGHT:
            return code;
        case KEY_LEFT_BUTTON: {
            Cell at = inputClickCell();
            if (at.row <= w.top || at.row >= w.bottom || at.column <= w.left || at.column >= w.right)
                return MENU_CANCEL;
            uint8_t item = uint8_t(at.row - w.top - 1);
            if (item < count) {
                moveHighlight(menu, item);
                return hotKeyCode(menu.items[item].hotKey);
            }
            continue;
        }
        default:
            for (uint8_t i = 0; i < count; ++i) {
                if (sameHotKey(code, menu.items[i].hotKey)) {
                    moveHighlight(menu, i);
                    return hotKeyCode(menu.items[i].hotKey);
                }
            }
            continue;
        }
    }
}

void menuClose(Menu& menu) { windowClose(menu.window); }

int16_t menuBarOpen(MenuBar& bar)
{
    if (bar.current >= bar.itemCount)
        bar.current = 0;
    if (windowOpen(bar.window) != 0)
        return -1;
    screenUpdateBegin();
    for (uint8_t i = 0; i < bar.itemCount; ++i)
        windowWrite(bar.window, 1, bar.items[i].column, bar.items[i].text);
    if (bar.itemCount > 0)
        highlightBarItem(bar, bar.current, true);
    screenUpdateEnd();
    return 0;
}

uint16_t menuBarRun(MenuBar& bar)
{
    uint8_t count = bar.itemCount;
    if (count == 0 || !windowIsOpen(bar.window))
        return MENU_CANCEL;
    const Window& w = bar.window;
    for (;;) {
        uint16_t code = inputWait();
        switch (code) {
        case KEY_RIGHT:
        case KEY_TAB:
            moveBarHighlight(bar, uint8_t((bar.current + 1) % count));
            continue;
        case KEY_LEFT:
        case KEY_SHIFT_TAB:
            moveBarHighlight(bar, uint8_t((bar.current + count - 1) % count));
            continue;
        case KEY_ENTER:
        case KEY_BOTH_BUTTONS:
            return hotKeyCode(bar.items[bar.current].hotKey);
        case KEY_LEFT_BUTTON: {
            Cell at = inputClickCell();
            for (uint8_t i = 0; i < count; ++i) {
                uint8_t first = uint8_t(w.left + bar.items[i].column);
                if (at.row == w.top + 1 && at.column >= first && at.column < first + barTextLength(bar.items[i])) {
                    moveBarHighlight(bar, i);
                    return hotKeyCode(bar.items[i].hotKey);
                }
            }
            continue;
        }
        default:
            for (uint8_t i = 0; i < count; ++i) {
                if (sameHotKey(code, bar.items[i].hotKey)) {
                    moveBarHighlight(bar, i);
                    return hotKeyCode(bar.items[i].hotKey);
                }
            }
            continue;
        }
    }
}

void menuBarClose(MenuBar& bar) { windowClose(bar.window); }
