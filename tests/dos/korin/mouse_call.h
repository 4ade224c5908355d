// INT 33h with the four registers (and ES) the DOS-side clients pass.
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"

inline Regs mouse(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0)
{
    Regs r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = es;
    int86(0x33, r);
    return r;
}
