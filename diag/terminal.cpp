// The terminal: KORIN copies the selected panel's received bytes into a
// capture buffer here, touchdiag shows them as Raw characters, Hex or
// decoded reports, and sends typed commands through KORIN.
#include <stddef.h>

#include "api/korin_client.h"
#include "diag/touchdiag.h"
#include "link/link.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "rt/format.h"
#include "rt/text.h"
#include "winkit/input.h"

namespace {

enum : uint16_t { TERM_RAW = 0, TERM_HEX = 1, TERM_LUMORA = 2 };
enum : uint8_t { BOX_ROWS = 12, BOX_COLUMNS = 68 };
enum : uint16_t { COMMAND_MAX = 2 * BOX_COLUMNS }; // what the send box shows

struct CaptureBuffer {
    volatile uint16_t count; // raised by KORIN's port interrupt
    uint8_t data[CAPTURE_CAPACITY];
};
static_assert(offsetof(CaptureBuffer, data) == CAPTURE_DATA_OFFSET, "KORIN appends after the count");

struct CommandLine {
    uint16_t length;
    char text[COMMAND_MAX + 1];
};

CaptureBuffer captureBuffer;
uint8_t takenBytes[CAPTURE_CAPACITY]; // shown with interrupts enabled
uint16_t termMode;
uint16_t outRow, outCol;
ReportAssembler decodedReport; // the decoded view's report being collected
uint16_t penDownSeen;
CommandLine commandLine;
uint8_t frame[COMMAND_MAX + 2];
const char HEX_DIGITS[] = "0123456789ABCDEF";

Window outerFrame, sendBox, receiveBox;

uint16_t selectedField(size_t offset) { return farRead16(farAdd(selectedRecord, uint16_t(offset))); }

void privateCall(uint16_t function, uint16_t cx, FarPtr buffer)
{
    Regs r = {};
    r.ax = function;
    r.cx = cx;
    r.dx = buffer.segment;
    r.bx = buffer.offset;
    korinCall(r);
}

void captureOn()
{
    privateCall(PRIV_CAPTURE_ON, selectedField(offsetof(PanelRecord, portId)), farAddressOf(&captureBuffer));
}

void captureOff() { privateCall(PRIV_CAPTURE_OFF, selectedField(offsetof(PanelRecord, portId)), FarPtr{}); }

void drawModeTitles()
{
    static const char* const TITLES[] = {" [Raw] ", " Hex ", " Lumora "};
    static const TitlePlace PLACES[] = {TITLE_LEFT, TITLE_CENTRE, TITLE_RIGHT};
    screenUpdateBegin();
    for (uint16_t mode = TERM_RAW; mode <= TERM_LUMORA; ++mode)
        windowTitle(receiveBox, TITLE_TOP, PLACES[mode], TITLES[mode], mode == termMode ? BLUE_ON_GREY : GREY_ON_BLUE);
    screenUpdateEnd();
}

void redrawCommandLine()
{
    screenUpdateBegin();
    windowClear(sendBox);
    char row[BOX_COLUMNS + 1];
    uint16_t first = commandLine.length < BOX_COLUMNS ? commandLine.length : uint16_t(BOX_COLUMNS);
    copyText(row, uint16_t(first + 1), commandLine.text);
    windowWrite(sendBox, 1, 1, row);
    windowWrite(sendBox, 2, 1, commandLine.text + first);
    screenUpdateEnd();
    // Right after the last character, or the first cell of the next row.
    uint16_t length = commandLine.length;
    windowPlaceCursor(sendBox, uint8_t(length / BOX_COLUMNS + 1), uint8_t(length % BOX_COLUMNS + 1));
}

void emptyCommandLine()
{
    commandLine.length = 0;
    commandLine.text[0] = '\0';
}

// SOH, the command letter, CR, then the rest of the line.
void sendCommandLine()
{
    uint16_t n = 0;
    frame[n++] = SOH;
    frame[n++] = uint8_t(commandLine.text[0]);
    frame[n++] = CR;
    for (uint16_t i = 1; i < commandLine.length; ++i)
        frame[n++] = uint8_t(commandLine.text[i]);
    Regs r = {};
    r.ax = PRIV_SEND_FRAME;
    r.cx = uint16_t((selectedField(offsetof(PanelRecord, handle)) & 0xFF) << 8 | n);
    FarPtr at = farAddressOf(frame);
    r.dx = at.segment;
    r.bx = at.offset;
    korinCall(r);
}

void newLine()
{
    outCol = 1;
    if (outRow == BOX_ROWS)
        windowScrollUp(receiveBox);
    else
        ++outRow;
}

void writeAtOutput(const char* text) { windowWrite(receiveBox, uint8_t(outRow), uint8_t(outCol), text); }

void writeCharacter(uint8_t b)
{
    windowPut(receiveBox, uint8_t(outRow), uint8_t(outCol), char(b), receiveBox.insideAttribute);
    if (++outCol > BOX_COLUMNS)
        newLine();
}

void showDecodedReport(const uint8_t* report)
{
    // "D" marks the first report of each touch: a lift-off ends the touch.
    char status = 'U';
    if (reportTouched(report)) {
        status = penDownSeen ? ' ' : 'D';
        penDownSeen = 1;
    } else {
        penDownSeen = 0;
    }
    char text[16];
    formatTo(text, sizeof text, "%c %4d %4d", status, int(reportX(report)), int(reportY(report)));
    if (outCol > 58)
        newLine();
    writeAtOutput(text);
    newLine();
}

void showByte(uint8_t b)
{
    if (termMode == TERM_RAW) {
        writeCharacter(b);
    } else if (termMode == TERM_HEX) {
        const char hex[] = {HEX_DIGITS[b >> 4], HEX_DIGITS[b & 0x0F], ' ', 0};
        writeAtOutput(hex);
        outCol = uint16_t(outCol + 3);
        if (outCol > 65)
            newLine();
    } else if ((b & REPORT_SYNC) || decodedReport.count > 0) {
        // A sync byte drops a report still being collected.
        if (decodedReport.add(b))
            showDecodedReport(decodedReport.packet);
    } else if (b == SOH) {
        writeAtOutput("SOH ");
        outCol = uint16_t(outCol + 4);
    } else if (b == CR) {
        if (outCol > 66)
            newLine();
        writeAtOutput(" CR");
        newLine();
    } else {
        writeCharacter(b);
    }
}

uint16_t capturedCount()
{
    uint16_t count = captureBuffer.count;
    return count < CAPTURE_CAPACITY ? count : uint16_t(CAPTURE_CAPACITY);
}

// KORIN appends behind the count and leaves the bytes before it alone, so
// they are copied out with interrupts enabled, as far memory that another
// program writes. Interrupts are disabled only to move down what arrived
// meanwhile and lower the count, so that no byte is lost in between: the
// drawing, a scroll of the box included, would keep the port's interrupt
// waiting long enough for a UART without a FIFO to overrun, and a full
// buffer's copy alone takes longer than a byte at 19200 baud on a slow PC.
uint16_t takeCaptured()
{
    uint16_t taken = capturedCount();
    farCopyIn(takenBytes, farAddressOf(captureBuffer.data), taken);
    InterruptGuard noInterrupts;
    uint16_t count = capturedCount();
    uint16_t arrived = count > taken ? uint16_t(count - taken) : 0;
    __builtin_memmove(captureBuffer.data, captureBuffer.data + taken, arrived);
    captureBuffer.count = arrived;
    return taken;
}

void showCaptured()
{
    uint16_t count = takeCaptured();
    screenUpdateBegin();
    for (uint16_t i = 0; i < count; ++i)
        showByte(takenBytes[i]);
    screenUpdateEnd();
}

// A pending key (its character, or scan code * 256), else a left or a right
// press since the last poll, else KEY_NONE.
uint16_t pollInput(Cell& at)
{
    if (keyPending())
        return keyRead();
    if (mousePressed(MOUSE_LEFT, at))
        return KEY_LEFT_BUTTON;
    if (mousePressed(MOUSE_RIGHT, at))
        return KEY_RIGHT_BUTTON;
    return KEY_NONE;
}

// True when the click ends the terminal.
bool clickAt(Cell at)
{
    if (at.row == sendBox.bottom && at.column >= 32 && at.column <= 45) {
        if (commandLine.length > 0) {
            sendCommandLine();
            emptyCommandLine();
            redrawCommandLine();
        }
        return false;
    }
    if (at.row == receiveBox.bottom && at.column >= 31 && at.column <= 46)
        return true;
    if (at.row == receiveBox.top) {
        if (at.column >= 8 && at.column <= 10)
            termMode = TERM_RAW;
        else if (at.column >= 38 && at.column <= 40)
            termMode = TERM_HEX;
        else if (at.column >= 66 && at.column <= 71)
            termMode = TERM_LUMORA;
        drawModeTitles();
    }
    return false;
}

void terminalLoop()
{
    emptyCommandLine();
    captureOn();
    windowClear(receiveBox);
    outRow = outCol = 1;
    cursorSetShape(savedCursorShape);
    windowPlaceCursor(sendBox, 1, 1);
    for (;;) {
        if (captureBuffer.count != 0)
            showCaptured();
        Cell at = {};
        uint16_t code = pollInput(at);
        if (code == KEY_NONE) {
            dosIdle();
            continue;
        }
        bool lineEmpty = commandLine.length == 0;
        if (code == KEY_BACKSPACE || code == KEY_TAB || code == KEY_RETURN || code == KEY_ESCAPE) {
            if (lineEmpty) {
                if (code == KEY_ESCAPE)
                    break;
                continue;
            }
            if (code == KEY_BACKSPACE)
                commandLine.text[--commandLine.length] = '\0';
            else if (code == KEY_RETURN)
                sendCommandLine();
            if (code != KEY_BACKSPACE)
                emptyCommandLine();
            redrawCommandLine();
        } else if (code == KEY_LEFT_BUTTON) {
            if (clickAt(at))
                break;
        } else if (code >= 32 && code <= 126 && commandLine.length < COMMAND_MAX) {
            commandLine.text[commandLine.length++] = char(code);
            commandLine.text[commandLine.length] = '\0';
            redrawCommandLine();
        } else {
            beep();
        }
    }
    cursorSetShape(HIDDEN_CURSOR);
    captureOff();
}

} // namespace

void runTerminal()
{
    outerFrame = Window{3, 4, 23, 77, BORDER_DOUBLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    sendBox = Window{4, 6, 7, 75, BORDER_SINGLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    receiveBox = Window{9, 6, 22, 75, BORDER_SINGLE, GREY_ON_BLUE, GREY_ON_BLUE, {}};
    screenUpdateBegin();
    bool opened = windowOpen(outerFrame) == 0 && windowOpen(sendBox) == 0 && windowOpen(receiveBox) == 0;
    if (opened) {
        windowTitle(outerFrame, TITLE_TOP, TITLE_CENTRE, " Terminal ", YELLOW_ON_BLUE);
        windowTitle(sendBox, TITLE_BOTTOM, TITLE_CENTRE, " [Send Command] ", GREY_ON_BLUE);
        windowTitle(receiveBox, TITLE_BOTTOM, TITLE_CENTRE, " [Close Terminal] ", GREY_ON_BLUE);
        drawModeTitles();
    }
    screenUpdateEnd();
    if (opened)
        terminalLoop();
    // Closing the outer frame takes the boxes on it off first.
    windowClose(outerFrame);
    windowClose(receiveBox);
    windowClose(sendBox);
}
