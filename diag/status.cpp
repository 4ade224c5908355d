// The status line: a message from column 3 and the port indicator at the
// right end of row 25, white on blue.
#include "diag/touchdiag.h"

#include "api/port_names.h"
#include "pc/dos.h"
#include "rt/format.h"
#include "rt/text.h"

namespace {

enum : uint8_t { STATUS_ROW = 25, STATUS_COLUMN = 3, STATUS_LAST_COLUMN = 73 };
enum : uint8_t { INDICATOR_FIRST_COLUMN = 72, INDICATOR_COLUMN = 74 };

char statusText[STATUS_TEXT_MAX + 1];

} // namespace

void statusSet(const char* text)
{
    copyText(statusText, sizeof statusText, text);
    screenUpdateBegin();
    screenFill(STATUS_ROW, STATUS_COLUMN, STATUS_ROW, STATUS_LAST_COLUMN, ' ', WHITE_ON_BLUE);
    screenWrite(STATUS_ROW, STATUS_COLUMN, statusText, WHITE_ON_BLUE);
    screenUpdateEnd();
}

void statusAppend(const char* text)
{
    appendText(statusText, sizeof statusText, text);
    screenWrite(STATUS_ROW, STATUS_COLUMN, statusText, WHITE_ON_BLUE);
}

void showPortIndicator()
{
    char indicator[8];
    formatTo(indicator, sizeof indicator, "[%4s]", portName(selectionCopy.portId));
    screenUpdateBegin();
    screenFill(STATUS_ROW, INDICATOR_FIRST_COLUMN, STATUS_ROW, SCREEN_COLUMNS, ' ', WHITE_ON_BLUE);
    screenWrite(STATUS_ROW, INDICATOR_COLUMN, indicator, WHITE_ON_BLUE);
    screenUpdateEnd();
}

void beep() { dosWrite(DOS_STDOUT, "\a", 1); }
