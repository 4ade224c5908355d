// The Port layer's registry: named port drivers, handles of open ports, the
// per-port record and the byte queues between interrupt code and main line.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "pc/memory.h"

// portIoctl codes.
enum : uint16_t {
    PORT_SET_DIVISOR = 0,  // a = UART divisor (serial driver only)
    // a = receive callback (nearCodeOf), b = its argument. The driver calls
    // it from the port's interrupt, after the bytes received are queued and
    // before the end of interrupt. Its answer is the number of bytes it
    // needs before it has work again: a driver may leave it uncalled until
    // the interrupt in which that many more have been received (0: call at
    // the end of every interrupt the port serves, as after this call). The
    // serial driver does; the PS/2 driver, whose interrupts bring a byte
    // each, calls at every one.
    PORT_SET_CALLBACK = 1,
    // Answers 1 when the chip behind the port answers an existence test,
    // else 0 (serial driver only: the UART's interrupt enable register).
    PORT_HARDWARE_PRESENT = 2,
    // Answers the number of bytes written that have not yet left for the
    // device (queued, in the UART, or sent and not yet acknowledged). Close
    // does not wait for them: a program that must know its last frame went
    // out asks this first.
    PORT_OUTPUT_PENDING = 3,
};

// portErrno codes.
enum : uint16_t {
    PORT_ERR_OPEN = 1000,      // no name, or no driver accepted it
    PORT_ERR_TOO_MANY = 1001,  // 20 ports already open
    PORT_ERR_HANDLE = 1002,    // handle negative or not below the open count
    PORT_ERR_DRIVERS = 1003,   // 5 drivers already registered
    PORT_ERR_REFUSED = 1004,   // a driver refused the port
    PORT_ERR_NO_RECORD = 1005, // serial close found no record
};

// queueErrno codes.
enum : uint16_t {
    QUEUE_ERR_FULL = 1000,
    QUEUE_ERR_EMPTY = 1001,
};

enum : uint16_t {
    PORT_MAX_DRIVERS = 5,
    PORT_MAX_OPEN = 20,
    QUEUE_SIZE = 180,
};

// Index of an open port in the handle table, valid while below the count.
typedef int16_t PortHandle;

// Ring queue; both indices are -1 exactly when it is empty, and all
// QUEUE_SIZE slots are usable.
struct ByteQueue {
    int16_t last;  // newest byte
    int16_t first; // oldest byte
    uint8_t data[QUEUE_SIZE];
};
static_assert(sizeof(ByteQueue) == 184, "ByteQueue is a 184-byte arena block");

// One per open port, in the arena: 16-bit references only.
struct PortRecord {
    uint16_t ops;         // index of the accepting driver in the driver table
    uint16_t callbackArg; // handed to the callback
    uint16_t callback;    // near code reference (nearCodeOf); 0 = none
    Near<ByteQueue> rxQueue;
    Near<ByteQueue> txQueue;
    uint16_t driverData;  // the driver's own record (near offset); nonzero = accepted
};
static_assert(sizeof(PortRecord) == 12, "PortRecord is a 12-byte arena block");

// A driver's four operations, in this order.
struct PortOps {
    // 0 = accepted (driverData set), -1 = refused.
    int16_t (*open)(const char* name, uint16_t mode, PortRecord* record);
    int16_t (*close)(PortRecord* record);
    // Number of bytes accepted.
    int16_t (*write)(PortRecord* record, const uint8_t* bytes, uint16_t count);
    int16_t (*ioctl)(PortRecord* record, uint16_t code, uint16_t a, uint16_t b);
};

// The object behind a 16-bit reference that is set wherever it is read (an
// open port's queues, a driver record's owner, an open handle's record), so
// without the null test of Near::get.
template <class T>
inline T* nearRef(Near<T> ref)
{
    return static_cast<T*>(nearPointerAt(ref.offset));
}

// Codes of the most recent failures; never cleared on success.
extern uint16_t portErrno;
extern uint16_t queueErrno;

// Registers a driver under the first 3 characters of name (at least 3).
// Returns its index in the driver table, or -1 (1003).
int16_t portRegister(const char* name, const PortOps* ops);

PortHandle portOpen(const char* name, uint16_t mode);
int16_t portClose(PortHandle handle);
// Copies up to max waiting bytes; never waits.
int16_t portRead(PortHandle handle, void* buffer, uint16_t max);
int16_t portWrite(PortHandle handle, const void* bytes, uint16_t count);
int16_t portIoctl(PortHandle handle, uint16_t code, uint16_t a, uint16_t b);
// The record behind an open handle, or a null pointer.
PortRecord* portRecordOf(PortHandle handle);
// Number of registered drivers and of open ports.
uint16_t portDriverCount();
uint16_t portOpenCount();

// The rule of port names, which every driver's open applies to the text
// after its three letters: nothing or a decimal number (leading zeros
// allowed), then at most one colon. Returns the number, PORT_NAME_NO_NUMBER
// when there is none, or PORT_NAME_MALFORMED for anything else (a zero
// number and a name shorter than three characters included). A number stops
// growing past PORT_NAME_NUMBER_LIMIT, so that none wraps around to a port
// that exists.
enum : int16_t { PORT_NAME_MALFORMED = -1, PORT_NAME_NO_NUMBER = 0, PORT_NAME_NUMBER_LIMIT = 1000 };
int16_t portNameNumber(const char* name);

// Queues live in the arena. queueNew returns a null pointer when the arena
// has no room.
ByteQueue* queueNew();
void queueDelete(ByteQueue* queue);
int16_t queuePut(ByteQueue* queue, uint8_t byte);
// The oldest byte (0..255), or -1 when empty without queueErrno: the
// interrupt code and the read, which take until the queue is empty.
int16_t queueTake(ByteQueue* queue);
// 0..255, or -1 when empty (queueErrno 1001).
inline int16_t queueGet(ByteQueue* queue)
{
    int16_t byte = queueTake(queue);
    if (byte < 0)
        queueErrno = QUEUE_ERR_EMPTY;
    return byte;
}
// Puts bytes while fewer than count are queued and the queue is not full
// (no queueErrno); returns the number queued. The drivers' write.
uint16_t queueBytes(ByteQueue* queue, const uint8_t* bytes, uint16_t count);
// Both indices are -1 together, so the oldest one tells.
inline bool queueEmpty(const ByteQueue* queue) { return queue->first < 0; }
// The slot after index i, 0 after the last slot and after -1.
inline int16_t queueStep(int16_t i) { return uint16_t(i + 1) < QUEUE_SIZE ? int16_t(i + 1) : 0; }
inline bool queueFull(const ByteQueue* queue) { return queueStep(queue->last) == queue->first; }
inline uint16_t queueCount(const ByteQueue* queue)
{
    if (queueEmpty(queue))
        return 0;
    int16_t span = int16_t(queue->last - queue->first);
    return uint16_t((span < 0 ? span + QUEUE_SIZE : span) + 1);
}
