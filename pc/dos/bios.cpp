// The BIOS video mode byte, read by resident code (the text cursor), apart
// from the other BIOS services that a resident program uses only at start-up.
#include "pc/bios.h"

#include "pc/memory.h"

uint8_t biosVideoMode() { return farRead8(biosDataArea(0x49)); }
