// I/O ports and the interrupt flag.
#pragma once
#include <stdint.h>

uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);

void cli();
void sti();
bool interruptsEnabled();
// Disables interrupts; the answer is what restoreInterrupts needs to put the
// flag back as it was (on DOS the flags word, which popf restores).
uint16_t interruptsOff();
void restoreInterrupts(uint16_t saved);

// Disables interrupts and puts the flag back as it was, so that code called
// from an interrupt routine does not enable interrupts behind its back.
// Inline everywhere: a copy that start-up code left out of line would stay
// in a resident program.
class InterruptGuard {
public:
    __attribute__((always_inline)) InterruptGuard() : saved_(interruptsOff()) {}
    __attribute__((always_inline)) ~InterruptGuard() { restoreInterrupts(saved_); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
private:
    uint16_t saved_;
};

// The interrupted program's x87 state, saved by interrupt code that uses
// floating point (fnsave/frstor; large enough for the 32-bit image).
struct FpuSaveArea {
    uint8_t bytes[108];
};
void fpuSave(FpuSaveArea& area);
void fpuRestore(const FpuSaveArea& area);

#include "pc/target.h"
