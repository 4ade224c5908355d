// BIOS services: keyboard, video mode byte, text cursor, tick count, waits.
#pragma once
#include <stdint.h>

bool biosKeyAvailable();
uint16_t biosReadKey(); // scan code in the high byte, ASCII in the low byte
// The next key without taking it; false when none waits.
bool biosPeekKey(uint16_t& key);

// Ctrl-Break: the keyboard interrupt calls INT 1Bh (DOS's handler notes it
// for INT 23h) and leaves BIOS_BREAK_KEY in the buffer. Ctrl-C is a key
// like others, with ASCII 03h, until DOS reads it.
enum : uint8_t { BIOS_BREAK_VECTOR = 0x1B, ASCII_CTRL_C = 0x03 };
enum : uint16_t { BIOS_BREAK_KEY = 0x0000 };
// The Esc key's character code, the low byte of its key word.
enum : uint8_t { KEY_ESCAPE = 0x1B };

uint8_t biosVideoMode(); // 0040:0049
void biosSetCursorShape(uint8_t startLine, uint8_t endLine);
// Page 0's cursor shape: start scan line in the high byte, end in the low one.
uint16_t biosCursorShape();
// Page 0's text cursor, row and column counted from 0.
void biosSetCursorPosition(uint8_t row, uint8_t column);

enum : uint32_t { BIOS_TICKS_PER_DAY = 0x1800B0 };
// The BIOS's timer interrupt (IRQ 0, vector 08h) calls this vector at every
// tick, before it acknowledges the timer at the interrupt controller.
enum : uint8_t { USER_TIMER_TICK_VECTOR = 0x1C };
uint32_t biosTicks(); // 0040:006C, 18.2 per second
// Ticks since a reading of biosTicks, across the midnight where the count
// goes back to 0.
inline uint32_t biosTicksSince(uint32_t start)
{
    uint32_t now = biosTicks();
    return now >= start ? now - start : now + BIOS_TICKS_PER_DAY - start;
}

// Busy waits that let interrupts run (the clock is virtual in the simulation).
void biosWaitMs(uint16_t ms);
