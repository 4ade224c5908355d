// 8250-family UART register offsets and bits (8250, 16450, 16550A), by their
// datasheet names; shared by the serial driver and the simulated chip.
#pragma once
#include <stdint.h>

enum : uint16_t {
    UART_RX = 0,  // receive buffer (read, DLAB = 0)
    UART_TX = 0,  // transmit holding (write, DLAB = 0)
    UART_DLL = 0, // divisor latch low (DLAB = 1)
    UART_IER = 1, // interrupt enable (DLAB = 0)
    UART_DLM = 1, // divisor latch high (DLAB = 1)
    UART_IIR = 2, // interrupt identification (read)
    UART_FCR = 2, // FIFO control (write; 16550 and later, an 8250 ignores it)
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
    // Bits 1-2. The 16550's character time-out adds bit 3 to received data,
    // so under this mask it reads as received data.
    UART_IIR_ID = 0x06,
    UART_IIR_MSI = 0x00,
    UART_IIR_THRI = 0x02,
    UART_IIR_RDI = 0x04,
    UART_IIR_RLSI = 0x06,
    UART_IIR_RX_TIMEOUT = 0x0C, // FIFO mode: bytes below the trigger level, 4 character times idle
    // Bits 6-7, "FIFOs enabled", as the chip answers while FCR bit 0 is set;
    // an 8250 or a 16450 reads 00 there.
    UART_IIR_FIFO_MASK = 0xC0,
    UART_IIR_FIFO_16550A = 0xC0, // a FIFO that works
    UART_IIR_FIFO_16550 = 0x80,  // the first 16550's, which does not

    UART_FCR_ENABLE_FIFO = 0x01, // the other bits take effect only with this one
    UART_FCR_CLEAR_RCVR = 0x02,  // empties the receive FIFO (the bit clears itself)
    UART_FCR_CLEAR_XMIT = 0x04,  // empties the transmit FIFO (the bit clears itself)
    UART_FCR_TRIGGER_MASK = 0xC0, // receive FIFO level that raises the interrupt:
    UART_FCR_TRIGGER_1 = 0x00,
    UART_FCR_TRIGGER_4 = 0x40,
    UART_FCR_TRIGGER_8 = 0x80,
    UART_FCR_TRIGGER_14 = 0xC0,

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
    UART_LSR_FIFOE = 0x80, // FIFO mode: a byte with an error waits in the receive FIFO
    UART_LSR_ERRORS = UART_LSR_OE | UART_LSR_PE | UART_LSR_FE,
};

// The UART's input clock divided by 16: divisor = UART_BAUD_BASE / baud.
enum : uint32_t { UART_BAUD_BASE = 115200 };

// The 16550A's receive FIFO holds this many bytes.
enum : uint16_t { UART_RX_FIFO_SIZE = 16 };
