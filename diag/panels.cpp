// KORIN and its panels: finding the driver, the Driver Info window shown at
// start-up, and selecting a panel (automatically or through File > Open).
#include "diag/touchdiag.h"

#include "api/korin_client.h"
#include "api/port_names.h"
#include "rt/format.h"
#include "winkit/input.h"

namespace {

enum : uint8_t { MARK = '*' };

void select(FarPtr at, const PanelRecord& record)
{
    selectionCopy = record;
    selectedRecord = at;
    panelSelected = 1;
}

void markPort(uint16_t portId)
{
    // The id comes from the driver's memory and indexes a three-entry table, so one outside it is
    // ignored.
    if (portId < PORT_ID_COUNT)
        portItemText[portId][0] = MARK;
}

} // namespace

void detectDriver()
{
    driverPresent = korinIdentify() ? 1 : 0;
    if (!driverPresent)
        return;
    if (korinModeBlock(modeBlockPtr))
        farCopyIn(&modeBlockCopy, modeBlockPtr, sizeof modeBlockCopy);
    korinPanelList(panelListPtr);
    panelCount = 0;
    for (PanelListWalk walk(panelListPtr); walk.next();)
        ++panelCount;
}

void showDriverInfo()
{
    Window info = {8, 28, uint8_t(13 + panelCount), 53, BORDER_DOUBLE, WHITE_ON_CYAN, BLUE_ON_CYAN, {}};
    if (windowOpen(info) != 0)
        return;
    screenUpdateBegin();
    windowTitle(info, TITLE_TOP, TITLE_CENTRE, " Driver Info ", WHITE_ON_CYAN);
    windowWrite(info, 2, 4, "Panel(s) found at");
    // The list bottom-up: the first record lowest, the last one on row 4,
    // marked and selected.
    PanelListWalk walk(panelListPtr);
    for (uint16_t k = panelCount; k-- > 0 && walk.next();) {
        markPort(walk.record.portId);
        char line[PORT_NAME_SIZE + 2];
        formatTo(line, sizeof line, "%s:", portName(walk.record.portId));
        windowWrite(info, uint8_t(k + 4), 11, line);
        if (k == 0) {
            windowWrite(info, 4, 10, "*");
            select(walk.at, walk.record);
        }
    }
    screenUpdateEnd();
    inputAcknowledge();
    windowClose(info);
}

int16_t choosePanel(uint16_t portId)
{
    PanelListWalk walk(panelListPtr);
    while (walk.next()) {
        if (walk.record.portId == portId) {
            statusSet("Connect to ");
            statusAppend(portName(portId));
            select(walk.at, walk.record);
            // The same line once more after the selection, on purpose: the
            // design writes it on both sides of it. Not a slip to tidy away.
            statusSet("Connect to ");
            statusAppend(portName(portId));
            showPortIndicator();
            return 1;
        }
    }
    beep();
    return 0;
}

// The result tells the File menu whether to run again: true after a cancel or when this menu could
// not open, false once a panel is selected.
bool runPortChoice()
{
    bool runFileAgain = false;
    if (menuOpen(portMenu) != 0)
        return true;
    for (;;) {
        uint16_t code = menuRun(portMenu);
        if (code == MENU_CANCEL) {
            runFileAgain = true;
            break;
        }
        // A port without a panel has only beeped, so the menu stays open for another choice.
        if (choosePanel(uint16_t(code - '0')) == 1)
            break;
    }
    menuClose(portMenu);
    return runFileAgain;
}
