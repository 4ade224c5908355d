// The registry: driver table, handle table and the operations that route a
// handle to its driver; reading is the same for every driver.
#include "port/port.h"

#include "pc/cpu.h"
#include "port/arena.h"
#include "rt/text.h"

uint16_t portErrno;

namespace {

struct PortDriver {
    char name[4];
    PortOps ops;
};

PortDriver drivers[PORT_MAX_DRIVERS];
uint16_t driverCount;

// Open ports occupy entries 0 .. openCount-1 without gaps.
Near<PortRecord> handles[PORT_MAX_OPEN];
uint16_t openCount;

PortRecord* recordOrFail(PortHandle handle)
{
    if (handle < 0 || uint16_t(handle) >= openCount) {
        portErrno = PORT_ERR_HANDLE;
        return nullptr;
    }
    return handles[handle].get();
}

void releaseRecord(PortRecord* record)
{
    queueDelete(record->rxQueue.get());
    queueDelete(record->txQueue.get());
    arenaFree(record);
}

} // namespace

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
    return int16_t(driverCount++);
}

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

int16_t portRead(PortHandle handle, void* buffer, uint16_t max)
{
    PortRecord* record = recordOrFail(handle);
    if (!record)
        return -1;
    ByteQueue* rx = record->rxQueue.get();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (max > 0x7FFF)
        max = 0x7FFF;
    uint16_t n = 0;
    while (n < max) {
        // The interrupt side may refill the queue between two bytes, but
        // never inside the test-and-take of one.
        InterruptGuard guard;
        if (queueEmpty(rx))
            break;
        out[n++] = uint8_t(queueGet(rx));
    }
    return int16_t(n);
}

int16_t portWrite(PortHandle handle, const void* bytes, uint16_t count)
{
    PortRecord* record = recordOrFail(handle);
    if (!record)
        return -1;
    return drivers[record->ops].ops.write(record, static_cast<const uint8_t*>(bytes), count);
}

int16_t portIoctl(PortHandle handle, uint16_t code, uint16_t a, uint16_t b)
{
    PortRecord* record = recordOrFail(handle);
    if (!record)
        return -1;
    return drivers[record->ops].ops.ioctl(record, code, a, b);
}

PortRecord* portRecordOf(PortHandle handle)
{
    if (handle < 0 || uint16_t(handle) >= openCount)
        return nullptr;
    return handles[handle].get();
}

uint16_t portDriverCount() { return driverCount; }
uint16_t portOpenCount() { return openCount; }
