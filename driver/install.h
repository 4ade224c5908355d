// Installation: reopen the ports where the probe found a controller, build
// the panel list, load the settings, register the receive callbacks, take
// over INT 33h and terminate resident.
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"

// Memory kept past the end of the static data when going resident.
enum : uint16_t { RESIDENT_MARGIN = 500 };

// Returns only when the driver could not be installed, after its message.
void installDriver(const char* argv0);
void openPanels();
// 0, or -1 when the port could not be opened.
int16_t openPanel(uint16_t portId, uint16_t divisor);
void setReceiveCallbacks();
// Takes privSendFrame's block from the arena (none when it has no room).
void reserveSendFrameBlock();
void hookMouse();
void unhookMouse();
// Paragraphs from the program segment prefix that the resident driver keeps.
uint16_t residentParagraphs();
// An upper memory block of `paragraphs` for the resident part, unless -l
// keeps it low or DOS loaded KORIN there already: 0 when DOS has none that
// large. DOS's allocation strategy and upper memory link are as they were.
uint16_t upperBlock(uint16_t paragraphs);
// The name the driver's upper block carries for MEM /C.
extern const char DRIVER_BLOCK_NAME[];

// The INT 33h vector before hookMouse (0:0 until then).
extern FarCode previousMouseVector;
