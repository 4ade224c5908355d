// Platform layer over the simulated PC: ports, interrupt flag, FPU.
#include "pc/cpu.h"

#include "sim/machine.h"

static sim::Machine& machine() { return sim::Machine::current(); }

uint8_t inb(uint16_t port)
{
    uint8_t value = machine().in(port);
    machine().platformCall();
    return value;
}

void outb(uint16_t port, uint8_t value)
{
    machine().out(port, value);
    machine().platformCall();
}

void cli() { machine().setInterruptFlag(false); }
void sti() { machine().setInterruptFlag(true); }
bool interruptsEnabled() { return machine().interruptFlag(); }

// The simulated CPU has no x87 state of its own to protect.
void fpuSave(FpuSaveArea&) {}
void fpuRestore(const FpuSaveArea&) {}
