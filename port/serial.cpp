// The serial driver "COM" on an open port: the interrupt service, write and
// ioctl. Open, which saves what it changes in the UART, the interrupt
// controllers and the vector, and close, which puts it all back, are in
// serial_setup.cpp.
#include "port/serial.h"

#include "pc/cpu.h"
#include "pc/hw/pic8259.h"
#include "pc/hw/uart8250.h"
#include "pc/interrupts.h"
#include "port/com_slots.h"
#include "port/entries.h"

namespace com {

ComSlot slots[COM_SLOTS] = {
    {0x3F8, 4, 0x0C, {0, 0}, {0}, {}},
    {0x2F8, 3, 0x0B, {0, 0}, {0}, {}},
};

int16_t comWrite(PortRecord* record, const uint8_t* bytes, uint16_t count)
{
    UartRecord* uart = static_cast<UartRecord*>(nearPointerAt(record->driverData));
    ByteQueue* tx = record->txQueue.get();
    InterruptGuard guard;
    bool wasEmpty = queueEmpty(tx);
    uint16_t queued = 0;
    while (queued < count && !queueFull(tx))
        queuePut(tx, bytes[queued++]);
    // While bytes wait the transmitter interrupt is on; the service routine
    // switches it off after the last one.
    if (wasEmpty && queued > 0)
        outb(uart->base + UART_IER, inb(uart->base + UART_IER) | UART_IER_THRI);
    return int16_t(queued);
}

int16_t comIoctl(PortRecord* record, uint16_t code, uint16_t a, uint16_t b)
{
    if (code == PORT_SET_DIVISOR) {
        UartRecord* uart = static_cast<UartRecord*>(nearPointerAt(record->driverData));
        uint16_t base = uart->base;
        // With the divisor latch selected the interrupt routine would read
        // the latch instead of the receive buffer.
        InterruptGuard guard;
        uint8_t lcr = inb(base + UART_LCR);
        outb(base + UART_LCR, lcr | UART_LCR_DLAB);
        outb(base + UART_DLL, uint8_t(a));
        outb(base + UART_DLM, uint8_t(a >> 8));
        outb(base + UART_LCR, lcr);
        return 0;
    }
    if (code == PORT_SET_CALLBACK) {
        InterruptGuard guard;
        record->callback = a;
        record->callbackArg = b;
        return 0;
    }
    return -1;
}

} // namespace com

using namespace com;

int16_t uartService(UartRecord* uart)
{
    uint16_t base = uart->base;
    PortRecord* owner = uart->owner.get();
    uint16_t causes = 0;
    uint8_t iir = inb(base + UART_IIR);
    while (!(iir & UART_IIR_NO_INT)) {
        causes++;
        switch (iir & UART_IIR_ID) {
        case UART_IIR_RDI:
            // On an error the byte stays: reading LSR cleared the error bits,
            // so the next pass reads it.
            if (!(inb(base + UART_LSR) & UART_LSR_ERRORS))
                queuePut(owner->rxQueue.get(), inb(base + UART_RX));
            break;
        case UART_IIR_THRI: {
            ByteQueue* tx = owner->txQueue.get();
            if (!queueEmpty(tx))
                outb(base + UART_TX, uint8_t(queueGet(tx)));
            if (queueEmpty(tx))
                outb(base + UART_IER, inb(base + UART_IER) & uint8_t(~UART_IER_THRI));
            break;
        }
        default: // modem and line status interrupts are never enabled
            break;
        }
        iir = inb(base + UART_IIR);
    }
    if (causes == 0)
        return 1;
    if (owner->callback)
        callNear(owner->callback, owner->callbackArg);
    outb(PIC_MASTER_COMMAND, PIC_EOI);
    if (uart->irq >= 8)
        outb(PIC_SLAVE_COMMAND, PIC_EOI);
    return 0;
}

void comInterrupt(uint16_t slotNumber)
{
    ComSlot& slot = slots[slotNumber];
    UartRecord* uart = slot.current.get();
    // Not ours (or no port open behind the vector): the previous handler
    // serves and ends it.
    if ((!uart || uartService(uart)) && !farCodeIsNull(slot.savedVector))
        callAsInterrupt(slot.savedVector);
}
