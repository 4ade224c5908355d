// The PS/2 driver "PS2": bytes to the device go one at a time through the
// 8042, each after the device acknowledged the previous one.
#include "port/ps2.h"

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/hw/kbc8042.h"
#include "pc/hw/pic8259.h"
#include "pc/interrupts.h"
#include "port/arena.h"
#include "port/entries.h"

namespace {

Near<Ps2Record> current;
FarCode savedAuxVector;
FarCode savedKeyboardVector;
uint16_t sending;  // a byte went to the device and its answer is awaited
uint16_t lastSent;

// Bounds every wait on the 8042, so a controller that never takes a byte
// cannot hang the program (a working one takes it within microseconds).
const uint16_t KBC_WAIT_LIMIT = 0xFFFF;
const uint16_t KBC_SERVE_LIMIT = 10000;

bool ps2DevicePresent()
{
    Regs regs = {};
    regs.ax = 0xC204;
    {
        InterruptGuard guard;
        int86(0x15, regs);
    }
    return !(regs.flags & FLAG_CARRY);
}

// Waits until the 8042 has taken the last byte written, serving the bytes it
// holds for the PC meanwhile so none is lost.
void kbcWaitInputEmpty()
{
    uint8_t status = inb(KBC_STATUS);
    for (uint16_t wait = 0; (status & KBC_STAT_IBF) && wait < KBC_WAIT_LIMIT; wait++) {
        for (uint16_t i = 0; i < KBC_SERVE_LIMIT && (status & KBC_STAT_OBF); i++) {
            ps2Service((status & KBC_STAT_AUXDATA) ? AUX_VECTOR : KEYBOARD_VECTOR);
            status = inb(KBC_STATUS);
        }
        status = inb(KBC_STATUS);
    }
}

void kbcWaitInputClear()
{
    for (uint16_t wait = 0; (inb(KBC_STATUS) & KBC_STAT_IBF) && wait < KBC_WAIT_LIMIT; wait++) {
    }
}

void kbcSendAux(uint8_t byte)
{
    kbcWaitInputClear();
    outb(KBC_COMMAND, KBC_CMD_WRITE_AUX);
    kbcWaitInputClear();
    outb(KBC_DATA, byte);
}

int16_t ps2Open(const char* name, uint16_t mode, PortRecord* record)
{
    // One current record and one pair of saved vectors: a second open would
    // save this port's own entries as the previous handlers.
    if (current) {
        portErrno = PORT_ERR_REFUSED;
        return -1;
    }
    Ps2Record* ps2 = static_cast<Ps2Record*>(arenaAlloc(sizeof(Ps2Record)));
    if (!ps2) {
        portErrno = PORT_ERR_OPEN;
        return -1;
    }
    ps2->owner = Near<PortRecord>::of(record);
    record->driverData = nearOffsetOf(ps2);
    if (!ps2DevicePresent()) {
        arenaFree(ps2);
        record->driverData = 0;
        portErrno = PORT_ERR_REFUSED;
        return -1;
    }
    current = Near<Ps2Record>::of(ps2);
    InterruptGuard guard;
    // A byte left unacknowledged by an earlier open would otherwise keep
    // every write of this one waiting for an answer that never comes.
    sending = 0;
    savedAuxVector = getVector(AUX_VECTOR);
    setVector(AUX_VECTOR, ps2AuxEntryAddress());
    savedKeyboardVector = getVector(KEYBOARD_VECTOR);
    setVector(KEYBOARD_VECTOR, ps2KeyboardEntryAddress());
    return 0;
}

int16_t ps2Close(PortRecord* record)
{
    {
        InterruptGuard guard;
        if (!farCodeIsNull(savedAuxVector)) {
            setVector(AUX_VECTOR, savedAuxVector);
            savedAuxVector = FarCode{0, 0};
        }
        if (!farCodeIsNull(savedKeyboardVector)) {
            setVector(KEYBOARD_VECTOR, savedKeyboardVector);
            savedKeyboardVector = FarCode{0, 0};
        }
        current = Near<Ps2Record>{0};
    }
    arenaFree(nearPointerAt(record->driverData));
    return 0;
}

int16_t ps2Write(PortRecord* record, const uint8_t* bytes, uint16_t count)
{
    ByteQueue* tx = record->txQueue.get();
    InterruptGuard guard;
    uint16_t queued = 0;
    while (queued < count && queuePut(tx, bytes[queued]) == 0)
        queued++;
    if (!sending && count != 0 && !queueEmpty(tx)) {
        lastSent = uint16_t(queueGet(tx));
        kbcWaitInputEmpty();
        outb(KBC_COMMAND, KBC_CMD_WRITE_AUX);
        kbcWaitInputEmpty();
        outb(KBC_DATA, uint8_t(lastSent));
        sending = 1;
    }
    return int16_t(queued);
}

int16_t ps2Ioctl(PortRecord* record, uint16_t code, uint16_t a, uint16_t b)
{
    if (code != PORT_SET_CALLBACK)
        return -1;
    InterruptGuard guard;
    record->callback = a;
    record->callbackArg = b;
    return 0;
}

const PortOps ps2Ops = {ps2Open, ps2Close, ps2Write, ps2Ioctl};

} // namespace

int16_t ps2Register()
{
    if (portRegister("PS2", &ps2Ops) < 0)
        dosExit(0);
    return 0;
}

void ps2Service(uint8_t source)
{
    if (source == KEYBOARD_VECTOR) {
        if (!farCodeIsNull(savedKeyboardVector))
            callAsInterrupt(savedKeyboardVector);
        return;
    }
    uint8_t byte = inb(KBC_DATA);
    Ps2Record* ps2 = current.get();
    PortRecord* owner = ps2 ? ps2->owner.get() : nullptr;
    bool received = false;
    if (owner) {
        ByteQueue* tx = owner->txQueue.get();
        if (!sending) {
            queuePut(owner->rxQueue.get(), byte);
            received = true;
        } else if (byte == AUX_RESEND) {
            kbcSendAux(uint8_t(lastSent));
        } else if (byte != AUX_ACK) {
            queuePut(owner->rxQueue.get(), byte);
            received = true;
        } else if (queueEmpty(tx)) {
            sending = 0;
        } else {
            lastSent = uint16_t(queueGet(tx));
            kbcSendAux(uint8_t(lastSent));
        }
        if (received && owner->callback)
            callNear(owner->callback, owner->callbackArg);
    }
    outb(PIC_MASTER_COMMAND, PIC_EOI);
    outb(PIC_SLAVE_COMMAND, PIC_EOI);
}
