// Simulated-PC side of the platform layer's macros: entry stubs are
// descriptors that the simulation registers in its code table, so that a
// FarCode value names both the routine and the program instance it belongs to.
#pragma once
#include <stdint.h>

struct EntryFrame;
typedef void (*EntryHandler)(EntryFrame& frame);
struct FarCode;

// InterruptGuard's save and restore (pc/cpu.h): the flag alone, put back as
// it was even when the code in between changed it, as popf does on DOS.
bool interruptsEnabled();
void cli();
void sti();
inline uint16_t interruptsOff()
{
    uint16_t wasEnabled = interruptsEnabled();
    cli();
    return wasEnabled;
}
inline void restoreInterrupts(uint16_t wasEnabled)
{
    if (wasEnabled)
        sti();
    else
        cli();
}

namespace pcsim {
enum EntryKind : uint8_t { ENTRY_INTERRUPT, ENTRY_FAR };
struct EntryDescriptor {
    const char* name;
    EntryHandler handler;
    EntryKind kind;
    const char* stack; // its private stack, by name: entries naming one share it
};
// The entry's address in the current program instance.
FarCode entryAddressOf(const EntryDescriptor& entry);
} // namespace pcsim

#define PC_ENTRY_STACK(stackName, bytes) static_assert((bytes) % 2 == 0, "stack size must be even")
#define PC_ENTRY_STACK_SHARE(stackName) static_assert(true, "the simulation keeps stacks by name")
// The simulation keeps no stack memory: the point stands for the reserve of
// the stack the code runs on.
#define PC_ENTRY_STACK_POINT(stackName, bytes) uint16_t(bytes)
// A namespace-scope const is local to its file unless PC_ENTRY_DECLARE
// declared it before.
#define PC_INTERRUPT_ENTRY(entryName, handler, stackName) \
    const pcsim::EntryDescriptor entryName = {#entryName, handler, pcsim::ENTRY_INTERRUPT, #stackName}
#define PC_FAR_ENTRY(entryName, handler, stackName) \
    const pcsim::EntryDescriptor entryName = {#entryName, handler, pcsim::ENTRY_FAR, #stackName}
#define PC_ENTRY_DECLARE(entryName) extern const pcsim::EntryDescriptor entryName
#define PC_ENTRY_ADDRESS(entryName) pcsim::entryAddressOf(entryName)

#define PROGRAM_ENTRY(mainFunction)
