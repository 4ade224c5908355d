// The registry's handle table and each driver's write, and reading and
// writing through an open handle; reading is the same for every driver. The
// drivers' table, registration, open, ioctl and close are in port_setup.cpp.
#include "port/port.h"

#include "pc/cpu.h"
#include "port/registry.h"

uint16_t portErrno;

namespace registry {

decltype(PortOps::write) driverWrites[PORT_MAX_DRIVERS];
Near<PortRecord> handles[PORT_MAX_OPEN];
uint16_t openCount;

PortRecord* recordOrFail(PortHandle handle)
{
    // A negative handle is above any count as unsigned.
    if (uint16_t(handle) >= openCount) {
        portErrno = PORT_ERR_HANDLE;
        return nullptr;
    }
    return nearRef(handles[handle]);
}

} // namespace registry

using namespace registry;

int16_t portRead(PortHandle handle, void* buffer, uint16_t max)
{
    PortRecord* record = recordOrFail(handle);
    if (!record)
        return -1;
    ByteQueue* rx = nearRef(record->rxQueue);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (max > 0x7FFF)
        max = 0x7FFF;
    uint16_t n = 0;
    while (n < max) {
        // The interrupt side may refill the queue between two bytes, but
        // never inside the test-and-take of one.
        InterruptGuard guard;
        int16_t byte = queueTake(rx);
        if (byte < 0)
            break;
        out[n++] = uint8_t(byte);
    }
    return int16_t(n);
}

int16_t portWrite(PortHandle handle, const void* bytes, uint16_t count)
{
    PortRecord* record = recordOrFail(handle);
    if (!record)
        return -1;
    return driverWrites[record->ops](record, static_cast<const uint8_t*>(bytes), count);
}

PortRecord* portRecordOf(PortHandle handle)
{
    if (handle < 0 || uint16_t(handle) >= openCount)
        return nullptr;
    return handles[handle].get();
}

uint16_t portOpenCount() { return openCount; }
