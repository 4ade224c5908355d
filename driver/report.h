// Touch processing: the receive callback that assembles reports per panel,
// and the mapping of one report to a screen position, button events and
// cursor movement.
#pragma once
#include <stdint.h>

#include "driver/buttons.h"
#include "driver/state.h"

// Receive callback of every panel port (PORT_SET_CALLBACK with the handle as
// argument), called with interrupts disabled and returning so. Takes at most
// RECEIVE_BUFFER_SIZE bytes per call; a call while one is running returns at
// once and leaves the bytes queued. Answers the bytes the panel's report
// still lacks, so that the port interrupts that bring the others call
// nothing: no report is complete with fewer, so each one is processed as its
// last byte comes. 0 (call at every interrupt) when bytes may still wait.
uint16_t onPanelData(uint16_t handle);

// Once per timer tick: takes what waits in each panel's queue, so that bytes
// the port holds back until a report could be complete (a reply, noise)
// reach the capture within a tick.
void takeWaitingBytes();

// Orientation, mapping and scaling of the report in panel.packet onto the
// virtual screen (screenWidth x screenHeight), y growing downwards. Saves
// and restores the interrupted program's FPU state around the arithmetic.
ScreenPoint mapReport(const PanelRecord& panel);

// One axis of mapReport: raw (0..RAW_MAX) through the mapping values lower
// and upper (a panel's llX and urX, or llY and urY) onto 0..screenWidth, or
// if fromBottom onto screenHeight..0, truncated toward zero. Floating point,
// so only between fpuSave and fpuRestore.
int16_t mapAxis(int raw, int16_t lower, int16_t upper, bool fromBottom);
