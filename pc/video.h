// Video adapter services: the video BIOS calls that set and identify modes,
// the BIOS font, the Hercules check and the graphics memory windows.
#pragma once
#include <stdint.h>
#include "pc/memory.h"

uint8_t videoMode();                // INT 10h AH=0Fh, without the keep-memory bit
void videoSetMode(uint8_t mode);    // INT 10h AH=00h

bool videoVgaPresent();  // INT 10h AX=1A00h answers 1Ah with a VGA as the active display
bool videoEgaPresent();  // INT 10h AH=12h BL=10h changes BL
// The status port's retrace bit changes within a few frames (an MDA's does
// not, and nothing answers on a machine without a monochrome adapter).
// Watches for up to three BIOS ticks; interrupts must be enabled.
bool videoHerculesPresent();

// The 8x8 font of characters 0..127: from the EGA/VGA BIOS (INT 10h
// AX=1130h BH=03h), else the PC BIOS's own copy at F000:FA6E.
FarPtr videoFont8x8();
// Characters 128..255 of the 8x8 font: the table the INT 1Fh vector names
// (the EGA/VGA BIOS's, or a program's own code page), else the EGA/VGA
// BIOS's (INT 10h AX=1130h BH=04h); null when neither has one, as on a PC
// BIOS without EGA or VGA, which leaves the vector at 0:0.
FarPtr videoFont8x8Upper();

FarPtr egaVgaVideoMemory();   // A000:0000
FarPtr herculesVideoMemory(); // B000:0000
