// Platform layer over the simulated PC: vectors, INT calls, far calls and
// entry stubs, resolved through the machine's code table.
#include "pc/interrupts.h"

#include "sim/machine.h"

static sim::Machine& machine() { return sim::Machine::current(); }

FarCode getVector(uint8_t vector)
{
    machine().platformCall();
    return machine().getVectorOf(vector);
}

void setVector(uint8_t vector, FarCode handler)
{
    machine().setVectorOf(vector, handler);
    machine().platformCall();
}

void int86(uint8_t vector, Regs& regs)
{
    machine().platformCall();
    machine().callInterrupt(vector, regs);
}

void callAsInterrupt(FarCode handler)
{
    Regs regs{};
    bool enabled = machine().interruptFlag();
    machine().setInterruptFlag(false);
    sim::CallOut out(machine());
    machine().callFar(handler, regs, true);
    machine().setInterruptFlag(enabled);
}

void farCall(FarCode routine, const Regs& regs)
{
    Regs copy = regs;
    machine().platformCall();
    sim::CallOut out(machine());
    machine().callFar(routine, copy, false);
}

uint16_t openEntryReserve(uint16_t)
{
    machine().openEntryReserve();
    return 0;
}

void closeEntryReserve(uint16_t) { machine().closeEntryReserve(); }

uint16_t nearCodeOf(NearFunction fn) { return machine().nearCode(fn); }
uint16_t callNear(uint16_t code, uint16_t arg) { return machine().callNearCode(code, arg); }

FarCode pcsim::entryAddressOf(const EntryDescriptor& entry) { return machine().codeAddress(entry); }
