// I/O ports and the interrupt flag.
#pragma once
#include <stdint.h>

uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);

void cli();
void sti();
bool interruptsEnabled();

// Disables interrupts and puts the flag back as it was, so that code called
// from an interrupt routine does not enable interrupts behind its back.
class InterruptGuard {
public:
    InterruptGuard() : wasEnabled_(interruptsEnabled()) { cli(); }
    ~InterruptGuard() { if (wasEnabled_) sti(); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
private:
    bool wasEnabled_;
};

// The interrupted program's x87 state, saved by interrupt code that uses
// floating point (fnsave/frstor; large enough for the 32-bit image).
struct FpuSaveArea {
    uint8_t bytes[108];
};
void fpuSave(FpuSaveArea& area);
void fpuRestore(const FpuSaveArea& area);

#include "pc/target.h"
