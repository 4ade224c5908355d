// The standard INT 33h mouse services 00h..21h, the table the INT 33h entry
// selects them from, and the software text cursor.
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"

typedef void (*ServiceRoutine)();

enum : uint16_t { SERVICE_COUNT = 34 };

extern const ServiceRoutine serviceTable[SERVICE_COUNT];

void servReset();
void servShowCursor();
void servHideCursor();
void servGetPosition();
void servSetPosition();
void servGetPressInfo();
void servGetReleaseInfo();
void servSetHorizontalBound();
void servSetVerticalBound();
void servSetTextCursor();
void servSetEventHandler();
void servConditionalOff();
void servGetStateSize();
void servSaveState();
void servRestoreState();
void servSoftwareReset();
void servNoOp();
void servNIY();

// Bit 0 left pressed, bit 1 right pressed.
uint16_t buttonStatus();
