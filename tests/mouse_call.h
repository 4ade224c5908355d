// INT 33h with the registers a mouse client passes, for the DOS-side test
// clients and the host tests alike.
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"

inline Regs mouse(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0, uint16_t es = 0, uint16_t si = 0,
                  uint16_t di = 0)
{
    Regs r{};
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.es = es;
    r.si = si;
    r.di = di;
    int86(MOUSE_VECTOR, r);
    return r;
}
