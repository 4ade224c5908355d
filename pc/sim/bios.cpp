// Platform layer over the simulated PC: BIOS services.
#include "pc/bios.h"

#include "pc/interrupts.h"
#include "sim/machine.h"

static sim::Machine& machine() { return sim::Machine::current(); }

uint8_t biosVideoMode()
{
    machine().platformCall();
    return *machine().physical(0x449);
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
