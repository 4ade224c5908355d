// The PS/2 driver's registration, open, close and ioctl: open checks for the
// pointing device and hooks the auxiliary and keyboard vectors, close puts
// them back. A resident program calls these only before it goes resident.
#include "port/ps2.h"

#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/hw/kbc8042.h"
#include "pc/interrupts.h"
#include "port/arena.h"
#include "port/entries.h"
#include "port/ps2_state.h"

using namespace aux;

namespace {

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

int16_t ps2Open(const char* name, uint16_t mode, PortRecord* record)
{
    // "PS2" is the whole name: its three letters take no number. One current
    // record and one pair of saved vectors: a second open would save this
    // port's own entries as the previous handlers.
    if (portNameNumber(name) != PORT_NAME_NO_NUMBER || current) {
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

int16_t ps2Ioctl(PortRecord* record, uint16_t code, uint16_t a, uint16_t b)
{
    InterruptGuard guard;
    if (code == PORT_SET_CALLBACK) {
        record->callback = a;
        record->callbackArg = b;
        return 0;
    }
    // The byte awaiting its acknowledgement has not reached the device yet.
    if (code == PORT_OUTPUT_PENDING)
        return int16_t(queueCount(nearRef(record->txQueue)) + (sending ? 1 : 0));
    return -1;
}

const PortOps ps2Ops = {ps2Open, ps2Close, ps2Write, ps2Ioctl};

} // namespace

int16_t ps2Register()
{
    if (portRegister("PS2", &ps2Ops) < 0)
        dosExit(0);
    return 0;
}
