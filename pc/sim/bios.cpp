// Platform layer over the simulated PC: BIOS services.
#include "pc/bios.h"

#include "pc/interrupts.h"
#include "sim/machine.h"

static sim::Machine& machine() { return sim::Machine::current(); }

bool biosKeyAvailable()
{
    Regs r{};
    r.ax = 0x0100;
    int86(0x16, r);
    return !(r.flags & FLAG_ZERO);
}

uint16_t biosReadKey()
{
    Regs r{};
    int86(0x16, r);
    return r.ax;
}

uint8_t biosVideoMode()
{
    machine().platformCall();
    return *machine().physical(0x449);
}

void biosSetCursorShape(uint8_t startLine, uint8_t endLine)
{
    Regs r{};
    r.ax = 0x0100;
    r.cx = uint16_t(startLine << 8 | endLine);
    int86(0x10, r);
}

uint16_t biosCursorShape()
{
    Regs r{};
    r.ax = 0x0300;
    int86(0x10, r);
    return r.cx;
}

void biosSetCursorPosition(uint8_t row, uint8_t column)
{
    Regs r{};
    r.ax = 0x0200;
    r.dx = uint16_t(row << 8 | column);
    int86(0x10, r);
}

uint32_t biosTicks()
{
    machine().platformCall();
    const uint8_t* t = machine().physical(0x46C);
    return uint32_t(t[0]) | uint32_t(t[1]) << 8 | uint32_t(t[2]) << 16 | uint32_t(t[3]) << 24;
}

void biosWaitMs(uint16_t ms)
{
    // As the BIOS wait service does, the wait runs with interrupts enabled.
    sim::FlagSet enabled(machine(), true);
    machine().wait(sim::Time(ms) * sim::MS);
}
