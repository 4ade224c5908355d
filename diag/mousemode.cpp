// Mouse mode settings: the Mouse Mode submenu that switches KORIN's mode and
// the parameters dialog, both writing straight into KORIN's block.
#include <stddef.h>

#include "diag/forms.h"
#include "diag/touchdiag.h"
#include "pc/cpu.h"

namespace {

// Lets the user switch the driver's mouse mode or edit its delays and rest window. Work is done on
// modeBlockCopy, which is reloaded from the driver first; a chosen mode goes back when
// runMouseMode ends, while the parameters go back as soon as their dialog is accepted. Real mode
// changes and accepted parameters set settingsChanged, which makes the program write its settings
// file on exit.
enum : uint16_t { MODE_COUNT = 3, MARK_CELL = 1 };

// The first three texts are indexed by the mode numbers, so their order must follow MODE_NORMAL,
// MODE_SELECT and MODE_CLICK. The array is writable because the mark is put into the text itself.
char modeItemText[4][18] = {"  Button Mode    ", "  Drawing Mode   ", "  Click Mode     ", "  parameters...  "};
const MenuItem MODE_ITEMS[] = {{'N', modeItemText[MODE_NORMAL]},
                               {'S', modeItemText[MODE_SELECT]},
                               {'C', modeItemText[MODE_CLICK]},
                               {'M', modeItemText[3]}};
const char* const MODE_MESSAGES[MODE_COUNT] = {"Button mode selected", "Drawing mode selected", "Click mode selected"};

Menu mouseModeMenu = {{5, 12, 10, 31, BORDER_SINGLE, GREY_ON_BLUE, YELLOW_ON_BLUE, {}}, YELLOW_ON_MAGENTA, MODE_ITEMS, 4, 0};

void writeModeField(size_t offset, uint16_t value) { farWrite16(farAdd(modeBlockPtr, uint16_t(offset)), value); }

void loadModeBlock() { farCopyIn(&modeBlockCopy, modeBlockPtr, sizeof modeBlockCopy); }

// The dialog's result: accepted, cancelled, or the window could not open.
enum ParametersResult { PARAMETERS_SAVED = 0, PARAMETERS_CANCELLED = 1, PARAMETERS_NOT_SHOWN = 2 };

ParametersResult runParameters()
{
    // Reloading makes the dialog start from the values the driver holds now, not from those of an
    // earlier visit.
    loadModeBlock();
    Window dialog = {6, 25, 13, 55, BORDER_DOUBLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    if (windowOpen(dialog) != 0)
        return PARAMETERS_NOT_SHOWN;
    screenUpdateBegin();
    windowTitle(dialog, TITLE_TOP, TITLE_CENTRE, " Mouse Mode Parameters ", YELLOW_ON_BLUE);
    windowTitle(dialog, TITLE_BOTTOM, TITLE_LEFT, " [  OK  ] ", GREY_ON_BLUE);
    windowTitle(dialog, TITLE_BOTTOM, TITLE_RIGHT, " [Cancel] ", GREY_ON_BLUE);
    screenUpdateEnd();
    statusSet("Read parameters from driver...OK");

    // The form edits signed 16-bit targets, so the unsigned delays pass through locals and are
    // converted back after acceptance.
    int16_t drawingDelay = int16_t(modeBlockCopy.selectDelay);
    int16_t clickDelay = int16_t(modeBlockCopy.clickDelay);
    int16_t inPlace = modeBlockCopy.inPlaceX;
    // The numbers are row, label column, value column, lowest and highest value, then the working
    // value, which editFields loads from the target.
    FieldSpec fields[] = {
        {"   Drawing Delay:", 2, 2, 20, 2, 300, 0, &drawingDelay},
        {"   Click Delay :", 3, 2, 20, 2, 300, 0, &clickDelay},
        {"   InPlace:    ", 5, 2, 20, 10, 100, 0, &inPlace},
    };
    int16_t result = editFields(dialog, fields, 3, 27);
    windowClose(dialog);
    // On cancel the form has left the locals alone and nothing has been written to the driver, so
    // there is nothing to undo.
    if (result != 0) {
        statusSet("Parameters NOT saved");
        return PARAMETERS_CANCELLED;
    }
    // One InPlace value serves both axes.
    modeBlockCopy.selectDelay = uint16_t(drawingDelay);
    modeBlockCopy.clickDelay = uint16_t(clickDelay);
    modeBlockCopy.inPlaceX = inPlace;
    modeBlockCopy.inPlaceY = inPlace;
    {
        // With interrupts off, no report can be handled with some old and some new parameters. The
        // touch state fields are left out because they belong to the driver, and copying back the
        // whole block would overwrite them with stale values.
        InterruptGuard noInterrupts;
        writeModeField(offsetof(MouseModeBlock, mode), modeBlockCopy.mode);
        writeModeField(offsetof(MouseModeBlock, selectDelay), modeBlockCopy.selectDelay);
        writeModeField(offsetof(MouseModeBlock, clickDelay), modeBlockCopy.clickDelay);
        writeModeField(offsetof(MouseModeBlock, inPlaceX), uint16_t(modeBlockCopy.inPlaceX));
        writeModeField(offsetof(MouseModeBlock, inPlaceY), uint16_t(modeBlockCopy.inPlaceY));
    }
    statusSet("Parameters saved");
    settingsChanged = 1;
    return PARAMETERS_SAVED;
}

} // namespace

bool runMouseMode()
{
    // The pointer is null when the driver handed out no block, and the far reads and writes below
    // would then go to address 0:0.
    if (farIsNull(modeBlockPtr)) {
        beep();
        return false;
    }
    loadModeBlock();
    // The mark shows the mode as it was when the submenu opened.
    if (modeBlockCopy.mode < MODE_COUNT)
        modeItemText[modeBlockCopy.mode][MARK_CELL] = '*';
    int16_t opened = menuOpen(mouseModeMenu);
    // The mark has served its purpose once the menu is open. Clearing all the texts keeps a later
    // opening under another mode from showing two marks.
    for (char* text : modeItemText)
        text[MARK_CELL] = ' ';
    bool runOptionAgain = false;
    while (opened == 0) {
        uint16_t code = menuRun(mouseModeMenu);
        if (code == MENU_CANCEL) {
            runOptionAgain = true;
            break;
        }
        if (code == 'N' || code == 'S' || code == 'C') {
            uint16_t mode = code == 'N' ? MODE_NORMAL : code == 'S' ? MODE_SELECT : MODE_CLICK;
            // Only the copy changes here; the driver gets the mode at the end of the function.
            // Choosing the current mode again does not count as a change of settings.
            if (modeBlockCopy.mode != mode) {
                modeBlockCopy.mode = mode;
                settingsChanged = 1;
            }
            statusSet(MODE_MESSAGES[mode]);
            break;
        }
        // Only a cancelled dialog returns to this submenu; saved parameters, or a window that
        // could not open, close it.
        if (code == 'M' && runParameters() == PARAMETERS_CANCELLED)
            continue;
        break;
    }
    menuClose(mouseModeMenu);
    InterruptGuard noInterrupts;
    // Every path that gets here writes the mode. After a cancel the copy still holds the mode that
    // was loaded, so the same value goes back.
    writeModeField(offsetof(MouseModeBlock, mode), modeBlockCopy.mode);
    return runOptionAgain;
}
