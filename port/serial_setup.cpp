// The serial driver's registration, open, close and ioctl: open saves what it
// changes in the UART, the interrupt controllers and the vector, close puts
// it all back, so a port borrowed from a resident program is handed back
// intact. A resident program calls these only before it goes resident. A
// 16550A's FIFO is on while the port is open.
#include "port/serial.h"

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/hw/pic8259.h"
#include "pc/hw/uart8250.h"
#include "pc/interrupts.h"
#include "port/arena.h"
#include "port/com_slots.h"
#include "port/entries.h"
#include "rt/scan.h"
#include "rt/text.h"

using namespace com;

namespace {

const uint8_t MCR_OPEN = UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2;
// A trigger of one byte raises the interrupt for each byte as without a
// FIFO, so touches come no later; the FIFO only holds what arrives while
// interrupts are off.
const uint8_t FCR_FIFO_ON = UART_FCR_ENABLE_FIFO | UART_FCR_TRIGGER_1;

// A slot's settings and what open saved, beside its ComSlot.
struct ComSlotSetup {
    uint16_t base;
    uint16_t irq;
    uint16_t vector;
    UartSaveArea save;
    // What close writes into FCR: the FIFO on or off as open found it. FCR
    // cannot be read back, so a FIFO found on gets this driver's trigger.
    uint8_t fcr;
};

ComSlotSetup setups[COM_SLOTS] = {
    {0x3F8, 4, 0x0C, {}, 0},
    {0x2F8, 3, 0x0B, {}, 0},
};

uint8_t bit(uint16_t n) { return uint8_t(1u << n); }

// The interrupt controller mask bits that gate an IRQ: its own on the master,
// or the cascade line on the master and its own on the slave.
struct IrqMask {
    uint8_t master, slave;
};
IrqMask irqMask(uint16_t irq)
{
    return irq < 8 ? IrqMask{bit(irq), 0} : IrqMask{bit(PIC_CASCADE_IRQ), bit(irq - 8)};
}

// Puts a saved mask bit back: set if it was set before open, else clear.
void restoreMaskBit(uint16_t port, uint8_t mask, uint8_t saved)
{
    uint8_t m = inb(port);
    m = saved ? uint8_t(m | mask) : uint8_t(m & ~mask);
    outb(port, m);
}

// The existence test of 8250 drivers: the interrupt enable register takes 0
// and 0Fh and gives them back; where no UART is, the bus reads FFh. (The
// scratch register is no proof: the first 8250 has none.) The register is
// left as it was.
bool uartAnswers(uint16_t base)
{
    InterruptGuard guard;
    uint8_t saved = inb(base + UART_IER);
    outb(base + UART_IER, 0);
    bool answers = (inb(base + UART_IER) & 0x0F) == 0;
    outb(base + UART_IER, 0x0F);
    answers = answers && (inb(base + UART_IER) & 0x0F) == 0x0F;
    outb(base + UART_IER, saved);
    return answers;
}

int16_t comOpen(const char* name, uint16_t mode, PortRecord* record)
{
    int16_t slotNumber = int16_t(portNameNumber(name) - 1);
    // One slot holds one save area: a second open of a port already open in
    // this program would save the state of the first and lose the original.
    if (slotNumber < 0 || slotNumber >= COM_SLOTS || slots[slotNumber].current) {
        portErrno = PORT_ERR_REFUSED;
        return -1;
    }
    ComSlot& slot = slots[slotNumber];
    ComSlotSetup& setup = setups[slotNumber];
    UartRecord* uart = static_cast<UartRecord*>(arenaAlloc(sizeof(UartRecord)));
    if (!uart) {
        portErrno = PORT_ERR_OPEN;
        return -1;
    }
    uart->base = setup.base;
    uart->irq = setup.irq;
    uart->vector = setup.vector;
    uart->owner = Near<PortRecord>::of(record);
    record->driverData = nearOffsetOf(uart);
    slot.current = Near<UartRecord>::of(uart);
    slot.callbackDue = 0;

    uint16_t base = setup.base;
    IrqMask mask = irqMask(setup.irq);
    InterruptGuard guard;
    UartSaveArea& save = setup.save;
    save.masterMask = inb(PIC_MASTER_DATA) & mask.master;
    save.slaveMask = mask.slave ? inb(PIC_SLAVE_DATA) & mask.slave : 0;
    save.lcr = inb(base + UART_LCR);
    save.mcr = inb(base + UART_MCR);
    outb(base + UART_LCR, UART_LCR_DLAB);
    save.dll = inb(base + UART_DLL);
    save.dlm = inb(base + UART_DLM);
    outb(base + UART_LCR, save.lcr);
    save.ier = inb(base + UART_IER);
    // Either FIFO bit set: the previous owner had the FIFO on.
    setup.fcr = (inb(base + UART_IIR) & UART_IIR_FIFO_MASK) ? FCR_FIFO_ON : 0;

    if (farCodeIsNull(slot.savedVector)) {
        slot.savedVector = getVector(uint8_t(setup.vector));
        setVector(uint8_t(setup.vector), comEntryAddress(uint16_t(slotNumber)));
    }
    // Only a 16550A answers both FIFO bits once its FIFO is on; an 8250 or a
    // 16450 ignores the write, a 16550's FIFO does not work and goes off. The
    // reset drops what came for the port's previous owner.
    outb(base + UART_FCR, FCR_FIFO_ON | UART_FCR_CLEAR_RCVR);
    if ((inb(base + UART_IIR) & UART_IIR_FIFO_MASK) != UART_IIR_FIFO_16550A)
        outb(base + UART_FCR, 0);
    inb(base + UART_RX);
    outb(base + UART_MCR, MCR_OPEN);
    outb(base + UART_LCR, UART_LCR_WLEN8);
    outb(base + UART_IER, UART_IER_RDI);
    inb(base + UART_LSR);
    outb(PIC_MASTER_DATA, inb(PIC_MASTER_DATA) & uint8_t(~mask.master));
    if (mask.slave)
        outb(PIC_SLAVE_DATA, inb(PIC_SLAVE_DATA) & uint8_t(~mask.slave));
    return 0;
}

int16_t comClose(PortRecord* record)
{
    ComSlot* slot = nullptr;
    const ComSlotSetup* setup = nullptr;
    for (uint16_t i = 0; i < COM_SLOTS; i++) {
        if (slots[i].current && slots[i].current.offset == record->driverData) {
            slot = &slots[i];
            setup = &setups[i];
        }
    }
    if (!slot) {
        portErrno = PORT_ERR_NO_RECORD;
        return -1;
    }
    UartRecord* uart = slot->current.get();
    uint16_t base = uart->base;
    IrqMask mask = irqMask(uart->irq);
    {
        InterruptGuard guard;
        setVector(uint8_t(uart->vector), slot->savedVector);
        slot->savedVector = FarCode{0, 0};
        const UartSaveArea& save = setup->save;
        restoreMaskBit(PIC_MASTER_DATA, mask.master, save.masterMask);
        if (mask.slave)
            restoreMaskBit(PIC_SLAVE_DATA, mask.slave, save.slaveMask);
        outb(base + UART_LCR, UART_LCR_DLAB);
        outb(base + UART_DLL, save.dll);
        outb(base + UART_DLM, save.dlm);
        outb(base + UART_LCR, save.lcr);
        outb(base + UART_MCR, save.mcr);
        outb(base + UART_FCR, setup->fcr);
        outb(base + UART_IER, save.ier);
        // Only once the vector is back can no interrupt reach this record.
        slot->current = Near<UartRecord>{0};
    }
    arenaFree(uart);
    return 0;
}

int16_t comIoctl(PortRecord* record, uint16_t code, uint16_t a, uint16_t b)
{
    UartRecord* uart = static_cast<UartRecord*>(nearPointerAt(record->driverData));
    uint16_t base = uart->base;
    if (code == PORT_SET_DIVISOR) {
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
        for (ComSlot& slot : slots)
            if (slot.current.offset == record->driverData)
                slot.callbackDue = 0;
        return 0;
    }
    if (code == PORT_HARDWARE_PRESENT)
        return uartAnswers(base) ? 1 : 0;
    if (code == PORT_OUTPUT_PENDING) {
        InterruptGuard guard;
        uint16_t pending = queueCount(nearRef(record->txQueue));
        if (!(inb(base + UART_LSR) & UART_LSR_TEMT))
            ++pending;
        return int16_t(pending);
    }
    return -1;
}

const PortOps comOps = {comOpen, comClose, comWrite, comIoctl};

// "COM1=" or "COM2=" followed by "%x%d", irq 0-15; anything else is ignored.
void applyOverride(const char* entry)
{
    uint16_t slotNumber;
    if (compareTextIgnoreCaseN(entry, "com1=", 5) == 0)
        slotNumber = 0;
    else if (compareTextIgnoreCaseN(entry, "com2=", 5) == 0)
        slotNumber = 1;
    else
        return;
    unsigned int base = 0;
    int irq = -1;
    if (scanText(entry + 5, "%x%d", &base, &irq) != 2 || irq < 0 || irq >= 16)
        return;
    ComSlotSetup& setup = setups[slotNumber];
    setup.base = uint16_t(base);
    setup.irq = uint16_t(irq);
    setup.vector = irqVector(uint16_t(irq));
}

} // namespace

int16_t comRegister(char** envp)
{
    if (portRegister("COM??", &comOps) < 0)
        dosExit(0);
    if (!envp)
        return 0;
    for (char** e = envp; *e; e++)
        applyOverride(*e);
    return 0;
}

ComSlotSettings comSlotSettings(uint16_t slot)
{
    if (slot >= COM_SLOTS)
        return ComSlotSettings{0, 0, 0};
    return ComSlotSettings{setups[slot].base, setups[slot].irq, setups[slot].vector};
}
