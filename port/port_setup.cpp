// Registration of drivers, open, ioctl and close of ports, and the queues an
// open port takes from the arena. A resident program calls these only before
// it goes resident, so it may link them as start-up code.
#include "pc/cpu.h"
#include "port/arena.h"
#include "port/port.h"
#include "port/registry.h"
#include "rt/text.h"

namespace registry {

PortDriver drivers[PORT_MAX_DRIVERS];
uint16_t driverCount;

} // namespace registry

using namespace registry;

namespace {

void releaseRecord(PortRecord* record)
{
    queueDelete(record->rxQueue.get());
    queueDelete(record->txQueue.get());
    arenaFree(record);
}

} // namespace

ByteQueue* queueNew()
{
    ByteQueue* q = static_cast<ByteQueue*>(arenaAlloc(sizeof(ByteQueue)));
    if (q) {
        q->last = -1;
        q->first = -1;
    }
    return q;
}

void queueDelete(ByteQueue* queue) { arenaFree(queue); }

int16_t portRegister(const char* name, const PortOps* ops)
{
    if (driverCount >= PORT_MAX_DRIVERS) {
        portErrno = PORT_ERR_DRIVERS;
        return -1;
    }
    PortDriver& d = drivers[driverCount];
    for (uint16_t i = 0; i < 3; i++)
        d.name[i] = name[i];
    d.name[3] = 0;
    d.ops = *ops;
    driverWrites[driverCount] = ops->write;
    return int16_t(driverCount++);
}

uint16_t portDriverCount() { return driverCount; }

PortHandle portOpen(const char* name, uint16_t mode)
{
    if (!name) {
        portErrno = PORT_ERR_OPEN;
        return -1;
    }
    if (openCount >= PORT_MAX_OPEN) {
        portErrno = PORT_ERR_TOO_MANY;
        return -1;
    }
    // Everything the interrupt routine uses exists before a driver enables
    // it; when the arena runs out, what was taken goes back.
    PortRecord* record = static_cast<PortRecord*>(arenaAlloc(sizeof(PortRecord)));
    if (!record) {
        portErrno = PORT_ERR_OPEN;
        return -1;
    }
    record->ops = 0;
    record->callbackArg = 0;
    record->callback = 0;
    record->driverData = 0;
    record->rxQueue = Near<ByteQueue>::of(queueNew());
    record->txQueue = Near<ByteQueue>::of(queueNew());
    if (!record->rxQueue || !record->txQueue) {
        releaseRecord(record);
        portErrno = PORT_ERR_OPEN;
        return -1;
    }

    for (uint16_t i = 0; i < driverCount; i++) {
        if (compareTextIgnoreCaseN(name, drivers[i].name, 3) != 0)
            continue;
        if (drivers[i].ops.open(name, mode, record) == 0) {
            if (record->driverData)
                record->ops = i;
            break;
        }
    }
    if (!record->driverData) {
        releaseRecord(record);
        portErrno = PORT_ERR_OPEN;
        return -1;
    }
    handles[openCount] = Near<PortRecord>::of(record);
    return PortHandle(openCount++);
}

int16_t portIoctl(PortHandle handle, uint16_t code, uint16_t a, uint16_t b)
{
    PortRecord* record = recordOrFail(handle);
    if (!record)
        return -1;
    return drivers[record->ops].ops.ioctl(record, code, a, b);
}

int16_t portClose(PortHandle handle)
{
    PortRecord* record = recordOrFail(handle);
    if (!record)
        return -1;
    int16_t result = drivers[record->ops].ops.close(record);
    releaseRecord(record);
    openCount--;
    handles[handle] = handles[openCount];
    handles[openCount] = Near<PortRecord>{0};
    return result;
}

