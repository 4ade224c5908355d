// The PS/2 driver "PS2" on an open port: bytes to the device go one at a
// time through the 8042, each after the device acknowledged the previous
// one. Registration, open, close and ioctl are in ps2_setup.cpp.
#include "port/ps2.h"

#include "pc/cpu.h"
#include "pc/hw/kbc8042.h"
#include "pc/hw/pic8259.h"
#include "pc/interrupts.h"
#include "port/ps2_state.h"

namespace aux {

Near<Ps2Record> current;
FarCode savedAuxVector;
FarCode savedKeyboardVector;
uint16_t sending;
uint16_t lastSent;

} // namespace aux

using namespace aux;

namespace {

// Bounds every wait on the 8042, so a controller that never takes a byte
// cannot hang the program (a working one takes it within microseconds).
const uint16_t KBC_WAIT_LIMIT = 0xFFFF;

// Waits until the 8042 has taken the last byte written. A byte it holds for
// the PC meanwhile stays there: IRQ 12 or IRQ 1 delivers it once interrupts
// are enabled, so that no report is processed inside the caller (a mouse
// call may be writing to the panel).
void kbcWaitInputEmpty()
{
    for (uint16_t wait = 0; wait < KBC_WAIT_LIMIT && (inb(KBC_STATUS) & KBC_STAT_IBF); wait++) {
    }
}

// Sends lastSent to the device.
void kbcSendAux()
{
    kbcWaitInputEmpty();
    outb(KBC_COMMAND, KBC_CMD_WRITE_AUX);
    kbcWaitInputEmpty();
    outb(KBC_DATA, uint8_t(lastSent));
}

// After an acknowledge (or to start) the next queued byte goes out, and with
// none left the port is idle; after a resend request lastSent goes again.
void sendNext(ByteQueue* tx, uint8_t answer)
{
    if (answer == AUX_ACK) {
        if (queueEmpty(tx)) {
            sending = 0;
            return;
        }
        lastSent = uint16_t(queueTake(tx));
    }
    kbcSendAux();
    sending = 1;
}

} // namespace

int16_t aux::ps2Write(PortRecord* record, const uint8_t* bytes, uint16_t count)
{
    ByteQueue* tx = nearRef(record->txQueue);
    InterruptGuard guard;
    uint16_t queued = queueBytes(tx, bytes, count);
    // Stopped by a full queue: as the put that failed would have said.
    if (queued < count)
        queueErrno = QUEUE_ERR_FULL;
    // An idle port starts on the queue (with nothing queued it stays idle).
    if (!sending)
        sendNext(tx, AUX_ACK);
    return int16_t(queued);
}

void ps2Service(uint8_t auxData)
{
    if (!auxData) {
        if (!farCodeIsNull(savedKeyboardVector))
            callAsInterrupt(savedKeyboardVector);
        return;
    }
    uint8_t byte = inb(KBC_DATA);
    if (Ps2Record* ps2 = current.get()) {
        PortRecord* owner = nearRef(ps2->owner);
        // While a byte sent waits for its answer, acknowledge and resend are
        // that answer; every other byte is data from the device.
        if (!sending || (byte != AUX_ACK && byte != AUX_RESEND)) {
            queuePut(nearRef(owner->rxQueue), byte);
            if (owner->callback)
                callNear(owner->callback, owner->callbackArg);
        } else {
            sendNext(nearRef(owner->txQueue), byte);
        }
    }
    outb(PIC_MASTER_COMMAND, PIC_EOI);
    outb(PIC_SLAVE_COMMAND, PIC_EOI);
}
