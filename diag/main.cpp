// touchdiag: start-up, the main screen and menu loop, the Fatal Error and
// About windows, and shut-down with the settings file.
#include "diag/touchdiag.h"

#include "api/port_names.h"
#include "pc/program.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "rt/dos_guard.h"
#include "rt/text.h"
#include "winkit/input.h"

// Holds the state shared by the program's screens and runs it from start to finish. touchdiagMain
// registers the ports, looks for the driver, draws the desktop and then hands each menu bar choice
// to a run function until exitRequested is set. The menu functions keep their pull-down open while
// a submenu, window or tool runs on top of it. Without a driver only the error window appears, and
// both paths end in shutDown.
uint16_t driverPresent;
uint16_t exitRequested;
uint16_t panelSelected;
uint16_t settingsChanged;
uint16_t panelCount;
// Stays 0:0 when the driver hands out no block; runMouseMode tests for that before using it.
FarPtr modeBlockPtr;
MouseModeBlock modeBlockCopy;
FarPtr panelListPtr;
// A snapshot from the moment of selection, while selectedRecord keeps the address of the driver's
// own record.
PanelRecord selectionCopy;
FarPtr selectedRecord;
CursorShape savedCursorShape;

namespace {

const char DESKTOP_CHAR = char(177); // a medium shade block

void clearScreen()
{
    screenFill(1, 1, SCREEN_ROWS, SCREEN_COLUMNS, ' ', GREY_ON_BLACK);
    cursorPlace(1, 1);
}

void showFatalError()
{
    Window fatal = {8, 27, 14, 54, BORDER_DOUBLE, WHITE_ON_RED, YELLOW_ON_RED, {}};
    if (windowOpen(fatal) != 0)
        return;
    windowTitle(fatal, TITLE_TOP, TITLE_CENTRE, " Fatal Error ", YELLOW_ON_RED);
    windowWrite(fatal, 3, 4, "Driver NOT installed");
    inputAcknowledge();
    windowClose(fatal);
}

void showAbout()
{
    static const char* const LINES[] = {
        "Touch Screen Diagnostic Utility", "", "Version 3.0.1.05.00", "",
        "Copyright (C) 2026", "", "Touch Suite Developers",
    };
    Window about = {7, 20, 17, 60, BORDER_DOUBLE, WHITE_ON_CYAN, BLUE_ON_CYAN, {}};
    if (windowOpen(about) != 0)
        return;
    screenUpdateBegin();
    windowTitle(about, TITLE_TOP, TITLE_CENTRE, " Lumora ", WHITE_ON_CYAN);
    uint8_t row = 2;
    for (const char* line : LINES) {
        // Half of the spare room goes to the left of the text. With 39 inside columns, an
        // 18-character line leaves 21, so it starts at column 1 + 10 = 11; a line that is too long
        // starts at column 1.
        int16_t room = int16_t(windowInsideColumns(about) - textLength(line));
        windowWrite(about, row++, uint8_t(1 + (room > 0 ? room / 2 : 0)), line);
    }
    screenUpdateEnd();
    inputAcknowledge();
    windowClose(about);
}

void runFileMenu()
{
    if (menuOpen(fileMenu) != 0)
        return;
    for (;;) {
        uint16_t code = menuRun(fileMenu);
        // True means that no port was chosen, so the File menu, still open, runs again. After a
        // successful choice the code is not 'E', and the menu just closes.
        if (code == 'C' && runPortChoice())
            continue;
        if (code == 'E')
            exitRequested = 1;
        break;
    }
    menuClose(fileMenu);
}

void runOptionMenu()
{
    // The selection can change between two openings, so the colours are set anew before the menu
    // is drawn.
    setMenuColours(optionMenu, panelSelected != 0);
    if (menuOpen(optionMenu) != 0)
        return;
    for (;;) {
        uint16_t code = menuRun(optionMenu);
        // Without a panel the menu can still be opened and read, but whatever is chosen only
        // closes it.
        if (!panelSelected)
            break;
        if (code == 'M' && runMouseMode())
            continue;
        if (code == 'P')
            runTool("Call 2-point calibration...", "NOLDA.EXE");
        break;
    }
    menuClose(optionMenu);
}

void runToolsMenu()
{
    setMenuColours(toolsMenu, panelSelected != 0);
    if (menuOpen(toolsMenu) != 0)
        return;
    uint16_t code = menuRun(toolsMenu);
    if (panelSelected) {
        if (code == 'C')
            runTool("Call 5-point calibration...", "PERIX.EXE");
        else if (code == 'L')
            runTool("Call 25-point linearization...", "GRUVEN.EXE");
        else if (code == 'D')
            runTool("Call full-screen draw...", "SKETO.EXE");
        else if (code == 'T')
            runTerminal();
    }
    menuClose(toolsMenu);
}

void runHelpMenu()
{
    if (menuOpen(helpMenu) != 0)
        return;
    if (menuRun(helpMenu) == 'A')
        showAbout();
    menuClose(helpMenu);
}

void announceSelection()
{
    if (!panelSelected) {
        statusSet("No panel connected");
        return;
    }
    statusSet("Connect to ");
    statusAppend(portName(selectionCopy.portId));
    statusAppend(" automatically");
    showPortIndicator();
}

// The settings go first, while the status line can still say that they
// could not be saved.
void shutDown(const char* argv0)
{
    if (settingsChanged && !saveSettings(argv0)) {
        statusSet("Can not write korin.ini: settings NOT saved");
        beep();
        inputAcknowledge();
    }
    mouseReset();
    menuBarClose(menuBar);
    clearScreen();
    cursorSetShape(savedCursorShape);
}

} // namespace

int touchdiagMain(int argc, char** argv, char** envp)
{
    if (comRegister(envp) != 0 || ps2Register() != 0)
        return 0;
    // KORIN writes into touchdiag's memory while the terminal captures:
    // DOS must never end touchdiag, so a break is ignored and a disk that
    // fails a write or a search answers Fail.
    catchBreaks();
    failCriticalErrors();
    programEnvironment = envp;
    detectDriver();
    clearScreen();
    savedCursorShape = cursorShape();
    cursorSetShape(HIDDEN_CURSOR);
    screenFill(4, 1, 24, SCREEN_COLUMNS, DESKTOP_CHAR, BLUE_ON_GREY);
    screenFill(25, 1, 25, SCREEN_COLUMNS, ' ', WHITE_ON_BLUE);
    if (mouseReset())
        mouseShow();
    menuBarOpen(menuBar);
    if (driverPresent) {
        showDriverInfo();
        announceSelection();
        while (!exitRequested) {
            switch (menuBarRun(menuBar)) {
            case 'F': runFileMenu(); break;
            case 'O': runOptionMenu(); break;
            case 'T': runToolsMenu(); break;
            case 'H': runHelpMenu(); break;
            default: break;
            }
        }
    } else {
        showFatalError();
    }
    shutDown(argc > 0 && argv[0] ? argv[0] : "");
    releaseCriticalErrors();
    releaseBreaks();
    return 0;
}

PROGRAM_ENTRY(touchdiagMain)
