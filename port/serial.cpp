// The serial driver "COM" on an open port: the interrupt service and write.
// Open, which saves what it changes in the UART, the interrupt controllers
// and the vector, close, which puts it all back, and ioctl are in
// serial_setup.cpp.
#include "port/serial.h"

#include "pc/cpu.h"
#include "pc/hw/pic8259.h"
#include "pc/hw/uart8250.h"
#include "pc/interrupts.h"
#include "port/com_slots.h"
#include "port/entries.h"

namespace com {

ComSlot slots[COM_SLOTS];

int16_t comWrite(PortRecord* record, const uint8_t* bytes, uint16_t count)
{
    UartRecord* uart = static_cast<UartRecord*>(nearPointerAt(record->driverData));
    ByteQueue* tx = nearRef(record->txQueue);
    InterruptGuard guard;
    bool wasEmpty = queueEmpty(tx);
    uint16_t queued = queueBytes(tx, bytes, count);
    // While bytes wait the transmitter interrupt is on; the service routine
    // switches it off after the last one.
    if (wasEmpty && queued > 0)
        outb(uart->base + UART_IER, inb(uart->base + UART_IER) | UART_IER_THRI);
    return int16_t(queued);
}

} // namespace com

using namespace com;

namespace {

// The interrupt service of one UART: serves every pending cause, calls the
// owner's callback once it has received the bytes the callback asked for,
// and sends the end of interrupt. Returns 1 when the UART had nothing
// pending (the caller passes the interrupt on), else 0.
int16_t uartService(ComSlot& slot, UartRecord* uart)
{
    uint16_t base = uart->base;
    PortRecord* owner = nearRef(uart->owner);
    bool served = false;
    for (;;) {
        uint8_t iir = inb(base + UART_IIR);
        if (iir & UART_IIR_NO_INT)
            break;
        served = true;
        switch (iir & UART_IIR_ID) {
        case UART_IIR_RDI:
            // On an error the byte stays: reading LSR cleared the error bits,
            // so the next pass reads it.
            if (!(inb(base + UART_LSR) & UART_LSR_ERRORS)) {
                queuePut(nearRef(owner->rxQueue), inb(base + UART_RX));
                if (slot.callbackDue)
                    --slot.callbackDue;
            }
            break;
        case UART_IIR_THRI: {
            // The queue is looked up again after the take: one register less.
            int16_t byte = queueTake(nearRef(owner->txQueue));
            if (byte >= 0)
                outb(base + UART_TX, uint8_t(byte));
            if (queueEmpty(nearRef(owner->txQueue)))
                outb(base + UART_IER, inb(base + UART_IER) & uint8_t(~UART_IER_THRI));
            break;
        }
        default: // modem and line status interrupts are never enabled
            break;
        }
    }
    if (!served)
        return 1;
    // Its line is in service until the end of interrupt below, so no
    // interrupt of this slot comes in while the callback runs.
    if (owner->callback && !slot.callbackDue)
        slot.callbackDue = callNear(owner->callback, owner->callbackArg);
    outb(PIC_MASTER_COMMAND, PIC_EOI);
    if (uart->irq >= 8)
        outb(PIC_SLAVE_COMMAND, PIC_EOI);
    return 0;
}

} // namespace

void comInterrupt(ComSlot& slot)
{
    UartRecord* uart = slot.current.get();
    // Not ours (or no port open behind the vector): the previous handler
    // serves and ends it.
    if ((!uart || uartService(slot, uart)) && !farCodeIsNull(slot.savedVector))
        callAsInterrupt(slot.savedVector);
}
