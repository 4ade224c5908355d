// The two 8259 interrupt controllers of a PC/AT: ports, commands, vectors.
#pragma once
#include <stdint.h>

enum : uint16_t {
    PIC_MASTER_COMMAND = 0x20,
    PIC_MASTER_DATA = 0x21, // interrupt mask register (OCW1)
    PIC_SLAVE_COMMAND = 0xA0,
    PIC_SLAVE_DATA = 0xA1,
};

enum : uint8_t {
    PIC_EOI = 0x20,          // non-specific end of interrupt (OCW2)
    PIC_READ_IRR = 0x0A,     // OCW3: next command-port read returns IRR
    PIC_READ_ISR = 0x0B,     // OCW3: next command-port read returns ISR
    PIC_ICW1_INIT = 0x10,
    PIC_CASCADE_IRQ = 2,     // the slave's output enters the master here
    PIC_MASTER_VECTOR_BASE = 0x08,
    PIC_SLAVE_VECTOR_BASE = 0x70,
};

// The vector the BIOS set up for an interrupt request line 0..15.
inline uint8_t irqVector(uint16_t irq)
{
    return uint8_t(irq < 8 ? PIC_MASTER_VECTOR_BASE + irq : PIC_SLAVE_VECTOR_BASE + (irq - 8));
}
