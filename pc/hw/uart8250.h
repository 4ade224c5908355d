// 8250 UART register offsets and bits, by their datasheet names; shared by
// the serial driver and the simulated chip.
#pragma once
#include <stdint.h>

enum : uint16_t {
    UART_RX = 0,  // receive buffer (read, DLAB = 0)
    UART_TX = 0,  // transmit holding (write, DLAB = 0)
    UART_DLL = 0, // divisor latch low (DLAB = 1)
    UART_IER = 1, // interrupt enable (DLAB = 0)
    UART_DLM = 1, // divisor latch high (DLAB = 1)
    UART_IIR = 2, // interrupt identification (read)
    UART_LCR = 3,
    UART_MCR = 4,
    UART_LSR = 5,
    UART_MSR = 6,
    UART_SCR = 7,
};

enum : uint8_t {
    UART_IER_RDI = 0x01,  // received data available
    UART_IER_THRI = 0x02, // transmit holding register empty
    UART_IER_RLSI = 0x04, // receiver line status
    UART_IER_MSI = 0x08,  // modem status

    UART_IIR_NO_INT = 0x01, // no interrupt pending
    UART_IIR_ID = 0x06,
    UART_IIR_MSI = 0x00,
    UART_IIR_THRI = 0x02,
    UART_IIR_RDI = 0x04,
    UART_IIR_RLSI = 0x06,

    UART_LCR_WLEN8 = 0x03, // 8 data bits, no parity, 1 stop bit
    UART_LCR_DLAB = 0x80,  // divisor latch access

    UART_MCR_DTR = 0x01,
    UART_MCR_RTS = 0x02,
    UART_MCR_OUT1 = 0x04,
    UART_MCR_OUT2 = 0x08, // gates the interrupt line to the PIC on a PC
    UART_MCR_LOOP = 0x10,

    UART_LSR_DR = 0x01,   // data ready
    UART_LSR_OE = 0x02,   // overrun error
    UART_LSR_PE = 0x04,   // parity error
    UART_LSR_FE = 0x08,   // framing error
    UART_LSR_BI = 0x10,   // break
    UART_LSR_THRE = 0x20, // transmit holding register empty
    UART_LSR_TEMT = 0x40, // transmitter empty
    UART_LSR_ERRORS = UART_LSR_OE | UART_LSR_PE | UART_LSR_FE,
};

// The UART's input clock divided by 16: divisor = UART_BAUD_BASE / baud.
enum : uint32_t { UART_BAUD_BASE = 115200 };
