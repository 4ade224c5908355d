// The numeric form editor: bounded integer fields in an open window, changed
// by keyboard or mouse and stored into their targets only on acceptance.
#pragma once
#include <stdint.h>

#include "winkit/window.h"

struct FieldSpec {
    const char* label; // drawn unchanged
    uint16_t row;      // window row
    uint16_t labelCol; // window column of the label
    uint16_t valueCol; // window column of the 8-cell value box
    int16_t minValue;
    int16_t maxValue;
    int16_t value;     // working value while the form runs
    int16_t* target;   // loaded at the start, written on acceptance
};

enum : uint16_t { VALUE_BOX_CELLS = 8 };

// 0 when accepted (every target written), 1 when cancelled (none written).
// The window's bottom border carries " [  OK  ] " at the left and
// " [Cancel] " at the right; a click there accepts or cancels.
int16_t editFields(const Window& window, FieldSpec* fields, uint16_t count, uint16_t labelWidth);
// Every label and every value box, unfocused, in the window's colours.
void drawFields(const Window& window, const FieldSpec* fields, uint16_t count);
// The focus marks and highlight from field `from` to field `to` (may be equal).
void moveFocus(const Window& window, const FieldSpec* fields, uint16_t from, uint16_t to, uint16_t labelWidth);
