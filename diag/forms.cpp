// The numeric form editor over the window kit.
#include "diag/forms.h"

#include "diag/touchdiag.h"
#include "rt/format.h"
#include "winkit/input.h"

namespace {

// Runs a modal form in which values are loaded from their targets, edited in place and copied back
// only on acceptance. editFields owns the loop and the focus index; value changes end in a full
// redraw, while a focus change repaints just the two fields concerned through moveFocus. The mouse
// cells tested in the loop have to agree with the box layout that drawFields and writeBrackets
// produce.
const char LEFT_MARKS[] = {char(17), char(17), 0};  // left-pointing triangles
const char RIGHT_MARKS[] = {char(16), char(16), 0}; // right-pointing triangles

// Window positions are passed on as bytes, so a larger number stops at 255 instead of wrapping:
// 256 would otherwise become 0.
uint8_t cell(uint16_t n) { return uint8_t(n > 255 ? 255 : n); }

// The left pair covers box cells 0 and 1 and the right pair cells 6 and 7, which leaves the four
// characters of the number at cells 2 to 5 untouched.
void writeBrackets(const Window& w, const FieldSpec& f, const char* left, const char* right)
{
    windowWrite(w, cell(f.row), cell(f.valueCol), left);
    windowWrite(w, cell(f.row), cell(f.valueCol + 6), right);
}

// value + delta, kept at the far side of the step's direction only: a value
// loaded outside the range is clamped by the first step that goes past.
int16_t stepped(const FieldSpec& f, int16_t delta)
{
    // The sum is taken in 32 bits so that it cannot overflow before the range test. With a range
    // of 2 to 300, a loaded 500 becomes 300 on a step of +1 but 499 on a step of -1.
    int32_t v = int32_t(f.value) + delta;
    if (delta < 0 && v < f.minValue)
        v = f.minValue;
    if (delta > 0 && v > f.maxValue)
        v = f.maxValue;
    return int16_t(v);
}

void storeTargets(FieldSpec* fields, uint16_t count)
{
    for (uint16_t i = 0; i < count; ++i)
        *fields[i].target = fields[i].value;
}

void redraw(const Window& w, FieldSpec* fields, uint16_t count, uint16_t focus, uint16_t labelWidth)
{
    screenUpdateBegin();
    drawFields(w, fields, count);
    // drawFields paints every box unfocused, so the focus marks have to be put back after it.
    moveFocus(w, fields, focus, focus, labelWidth);
    screenUpdateEnd();
}

} // namespace

void drawFields(const Window& w, const FieldSpec* fields, uint16_t count)
{
    screenUpdateBegin();
    for (uint16_t i = 0; i < count; ++i) {
        const FieldSpec& f = fields[i];
        // Room for four characters: a value that needs more is cut, not
        // written over the bracket.
        char number[5];
        formatTo(number, sizeof number, "%4d", int(f.value));
        char box[VALUE_BOX_CELLS + 1];
        formatTo(box, sizeof box, " [%4s] ", number);
        windowWrite(w, cell(f.row), cell(f.labelCol), f.label);
        windowWrite(w, cell(f.row), cell(f.valueCol), box);
    }
    screenUpdateEnd();
}

void moveFocus(const Window& w, const FieldSpec* fields, uint16_t from, uint16_t to, uint16_t labelWidth)
{
    screenUpdateBegin();
    // The old field is reset first: when from and to are the same field, the marks written last
    // must win.
    writeBrackets(w, fields[from], " [", "] ");
    windowSetAttribute(w, cell(fields[from].row), cell(fields[from].labelCol), cell(labelWidth), GREY_ON_BLUE);
    writeBrackets(w, fields[to], LEFT_MARKS, RIGHT_MARKS);
    windowSetAttribute(w, cell(fields[to].row), cell(fields[to].labelCol), cell(labelWidth), BLUE_ON_GREY);
    screenUpdateEnd();
}

int16_t editFields(const Window& w, FieldSpec* fields, uint16_t count, uint16_t labelWidth)
{
    // With no fields the modulo steps below would divide by zero, so an empty form counts as
    // cancelled.
    if (count == 0)
        return 1;
    for (uint16_t i = 0; i < count; ++i)
        fields[i].value = *fields[i].target;
    uint16_t focus = 0;
    screenUpdateBegin();
    drawFields(w, fields, count);
    moveFocus(w, fields, 0, 0, labelWidth);
    screenUpdateEnd();

    for (;;) {
        uint16_t code = inputWait();
        // Bound anew for each key, since the previous pass may have moved the focus.
        FieldSpec& f = fields[focus];
        int16_t delta = 0;
        switch (code) {
        case KEY_TAB:
        case KEY_DOWN:
        case KEY_PAGE_DOWN: {
            uint16_t next = uint16_t((focus + 1) % count);
            moveFocus(w, fields, focus, next, labelWidth);
            focus = next;
            continue;
        }
        case KEY_SHIFT_TAB:
        case KEY_UP:
        case KEY_PAGE_UP: {
            // Adding count first keeps the sum from going below zero: from field 0 of 3, (0 + 3 -
            // 1) % 3 gives 2.
            uint16_t previous = uint16_t((focus + count - 1) % count);
            moveFocus(w, fields, focus, previous, labelWidth);
            focus = previous;
            continue;
        }
        case KEY_ENTER:
        case KEY_BOTH_BUTTONS:
            storeTargets(fields, count);
            return 0;
        case KEY_ESCAPE:
        case KEY_RIGHT_BUTTON:
            return 1;
        case KEY_HOME:
        case KEY_END: {
            int16_t wanted = code == KEY_HOME ? f.minValue : f.maxValue;
            if (f.value != wanted) {
                f.value = wanted;
                redraw(w, fields, count, focus, labelWidth);
            }
            continue;
        }
        case KEY_RIGHT:
            delta = 1;
            break;
        case KEY_LEFT:
            delta = -1;
            break;
        case KEY_LEFT_BUTTON: {
            Cell at = inputClickCell();
            // The value count stands for "no field hit", and the loop condition uses it to stop at
            // the first match.
            uint16_t hit = count;
            for (uint16_t i = 0; i < count && hit == count; ++i)
                if (w.top + fields[i].row == at.row && w.left + fields[i].labelCol < at.column
                    && at.column < w.left + fields[i].valueCol + 9)
                    hit = i;
            // A click on another field only moves the focus, even when it lands on a bracket cell;
            // changing the value takes a further click.
            if (hit < count && hit != focus) {
                moveFocus(w, fields, focus, hit, labelWidth);
                focus = hit;
                continue;
            }
            if (hit == focus) {
                // The four triangle cells: -10, -1, +1, +10.
                int32_t box = w.left + f.valueCol;
                if (at.column == box)
                    delta = -10;
                else if (at.column == box + 1)
                    delta = -1;
                else if (at.column == box + 6)
                    delta = 1;
                else if (at.column == box + 7)
                    delta = 10;
                // This leaves the switch, not the loop. A click elsewhere in the focused field
                // keeps delta at 0 and changes nothing.
                break;
            }
            // Only clicks that hit no field get this far. With left 25 and right 55, columns 28 to
            // 36 accept and columns 44 to 52 cancel.
            if (at.row == w.bottom) {
                if (at.column >= w.left + 3 && at.column <= w.left + 11) {
                    storeTargets(fields, count);
                    return 0;
                }
                if (at.column + 11 >= w.right && at.column + 3 <= w.right)
                    return 1;
            }
            continue;
        }
        default:
            continue;
        }
        if (delta != 0) {
            f.value = stepped(f, delta);
            redraw(w, fields, count, focus, labelWidth);
        }
    }
}
