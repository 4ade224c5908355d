// For the timing aids that hook INT 33h in front of the resident driver:
// hands a call on to the driver's entry, which the aid keeps in a user
// vector, and the driver's answer back to the caller.
#pragma once
#include <stdint.h>

#include "pc/interrupts.h"

inline void forwardMouseCall(EntryFrame& frame, uint8_t driverVector)
{
    Regs r = {};
    r.ax = frame.ax();
    r.bx = frame.bx();
    r.cx = frame.cx();
    r.dx = frame.dx();
    r.si = frame.si();
    r.di = frame.di();
    r.bp = uint16_t(frame.ebp);
    r.ds = frame.ds;
    r.es = frame.es;
    int86(driverVector, r);
    frame.setAx(r.ax);
    frame.setBx(r.bx);
    frame.setCx(r.cx);
    frame.setDx(r.dx);
    frame.setSi(r.si);
    frame.setDi(r.di);
    frame.es = r.es;
}
