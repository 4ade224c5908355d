// A serial port's rate for the DOS-side measurement aids: the emulator
// answers the driver's probe at the first rate tried, so a run that wants
// the line faster sets the divisor of the port the driver holds itself.
#pragma once
#include <stdint.h>

#include "pc/cpu.h"
#include "pc/hw/uart8250.h"

enum : uint16_t { UART_DIVISOR_19200 = 6, UART_DIVISOR_9600 = 12 };

inline void setUartDivisor(uint16_t base, uint16_t divisor)
{
    InterruptGuard guard;
    uint8_t lcr = inb(uint16_t(base + UART_LCR));
    outb(uint16_t(base + UART_LCR), uint8_t(lcr | UART_LCR_DLAB));
    outb(uint16_t(base + UART_DLL), uint8_t(divisor));
    outb(uint16_t(base + UART_DLM), uint8_t(divisor >> 8));
    outb(uint16_t(base + UART_LCR), lcr);
}
