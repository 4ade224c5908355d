// touchdiag, the diagnostic utility: the program state its parts share, the
// status line, the menus, and the dialogs behind the menu entries.
#pragma once
#include <stdint.h>

#include "api/korin_api.h"
#include "pc/memory.h"
#include "winkit/menu.h"

int touchdiagMain(int argc, char** argv, char** envp);

// Program state.
extern uint16_t driverPresent;
extern uint16_t exitRequested;
extern uint16_t panelSelected;
extern uint16_t settingsChanged;
extern uint16_t panelCount;
extern FarPtr modeBlockPtr;
extern MouseModeBlock modeBlockCopy;
extern FarPtr panelListPtr;
extern PanelRecord selectionCopy;
extern FarPtr selectedRecord;
extern CursorShape savedCursorShape;

// Colours of the screen.
constexpr uint8_t GREY_ON_BLACK = textAttribute(COLOUR_LIGHT_GREY, COLOUR_BLACK);
constexpr uint8_t GREY_ON_BLUE = textAttribute(COLOUR_LIGHT_GREY, COLOUR_BLUE);
constexpr uint8_t GREY_ON_MAGENTA = textAttribute(COLOUR_LIGHT_GREY, COLOUR_MAGENTA);
constexpr uint8_t YELLOW_ON_BLUE = textAttribute(COLOUR_YELLOW, COLOUR_BLUE);
constexpr uint8_t YELLOW_ON_MAGENTA = textAttribute(COLOUR_YELLOW, COLOUR_MAGENTA);
constexpr uint8_t YELLOW_ON_RED = textAttribute(COLOUR_YELLOW, COLOUR_RED);
constexpr uint8_t WHITE_ON_BLUE = textAttribute(COLOUR_WHITE, COLOUR_BLUE);
constexpr uint8_t WHITE_ON_RED = textAttribute(COLOUR_WHITE, COLOUR_RED);
constexpr uint8_t WHITE_ON_CYAN = textAttribute(COLOUR_WHITE, COLOUR_CYAN);
constexpr uint8_t BLUE_ON_CYAN = textAttribute(COLOUR_BLUE, COLOUR_CYAN);
constexpr uint8_t BLUE_ON_GREY = textAttribute(COLOUR_BLUE, COLOUR_LIGHT_GREY);

constexpr CursorShape HIDDEN_CURSOR = {16, 0};

// The status line, row 25.
enum : uint16_t { STATUS_TEXT_MAX = 70 };
void statusSet(const char* text);
void statusAppend(const char* text);
void showPortIndicator();
// BEL on standard output: the console beeps.
void beep();

// The menus (menus.cpp). Option and Tools come in an active and a grey
// variant that share one remembered item.
extern MenuBar menuBar;
extern Menu fileMenu;
extern Menu portMenu;
extern Menu optionMenu;
extern Menu toolsMenu;
extern Menu helpMenu;
extern char portItemText[PORT_ID_COUNT][6]; // mark cell first
void setMenuColours(Menu& menu, bool active);

// KORIN and the panels (panels.cpp).
void detectDriver();
void showDriverInfo();
int16_t choosePanel(uint16_t portId);
// File > Open; true when the File menu is to run again (left with Escape).
bool runPortChoice();

// Option > Mouse Mode (mousemode.cpp); true when the Option menu is to run
// again (left with Escape).
bool runMouseMode();

// The tool launcher (launcher.cpp): the program's environment, for PATH.
extern char** programEnvironment;
void runTool(const char* message, const char* program);

// Tools > Terminal (terminal.cpp).
void runTerminal();

// The settings file at exit (settings_out.cpp): false, with the old file
// kept, when it could not be written whole.
bool saveSettings(const char* argv0);
