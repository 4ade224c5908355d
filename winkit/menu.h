// The menu bar and pull-down menus. Both keep their highlighted item between
// runs and openings; the caller owns the item tables and may change an
// item's text (a mark cell) between openings.
#pragma once
#include <stdint.h>

#include "pc/bios.h"
#include "winkit/window.h"

// A pull-down left with Escape, the right button or a click outside: Escape's code.
enum : uint16_t { MENU_CANCEL = KEY_ESCAPE };

// A pull-down: one item per inside row (item 1 on row 1), each text centred
// in its row, the highlight bar across the whole inside width.
struct MenuItem {
    char hotKey; // upper case for letters; either case selects it
    const char* text;
};

struct Menu {
    Window window; // rectangle, border and inside colours
    uint8_t highlightAttribute;
    const MenuItem* items;
    uint8_t itemCount;
    uint8_t current; // highlighted item, from 0; kept between openings
};

// Draws the menu with its remembered item highlighted; -1 when the window
// cannot be opened.
int16_t menuOpen(Menu& menu);
// Runs until an item is chosen (its hot key), the menu is left (MENU_CANCEL)
// or Left or Right arrow is pressed (KEY_LEFT, KEY_RIGHT).
//   Tab, Down, PgDn / Shift-Tab, Up, PgUp: next / previous item, wrapping
//   Enter, both buttons: the highlighted item
//   a letter or digit that is an item's hot key: that item
//   left click on an item's row inside the border: that item
//   left click outside the inside, Escape, right button: MENU_CANCEL
uint16_t menuRun(Menu& menu);
void menuClose(Menu& menu);

// The menu bar: items on the first inside row at their own window columns.
struct BarItem {
    char hotKey;
    const char* text;
    uint8_t column; // window column of the text's first cell
};

struct MenuBar {
    Window window;
    uint8_t highlightAttribute; // the highlighted item's text
    const BarItem* items;
    uint8_t itemCount;
    uint8_t current;
};

int16_t menuBarOpen(MenuBar& bar);
// Runs until an item is chosen and returns its hot key: by its hot key
// (either case), by Enter or both buttons on the highlighted item, or by a
// left click on an item's text. Left and Right arrows, Tab and Shift-Tab
// move the highlight, wrapping; Escape and other input do nothing.
uint16_t menuBarRun(MenuBar& bar);
void menuBarClose(MenuBar& bar);
