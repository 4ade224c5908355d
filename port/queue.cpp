// The 180-byte ring queue between a port's interrupt routine and the main line
// (queueNew and queueDelete go with open and close, in port_setup.cpp).
#include "port/port.h"

uint16_t queueErrno;

int16_t queuePut(ByteQueue* queue, uint8_t byte)
{
    int16_t last = queueStep(queue->last);
    if (last == queue->first) {
        queueErrno = QUEUE_ERR_FULL;
        return -1;
    }
    // An empty queue's last index is -1, so its first byte goes to slot 0.
    if (queueEmpty(queue))
        queue->first = 0;
    queue->last = last;
    queue->data[last] = byte;
    return 0;
}

int16_t queueTake(ByteQueue* queue)
{
    if (queueEmpty(queue))
        return -1;
    int16_t first = queue->first;
    uint8_t byte = queue->data[first];
    if (first == queue->last) {
        queue->first = -1;
        queue->last = -1;
    } else {
        queue->first = queueStep(first);
    }
    return byte;
}

uint16_t queueBytes(ByteQueue* queue, const uint8_t* bytes, uint16_t count)
{
    uint16_t queued = 0;
    while (queued < count && !queueFull(queue))
        queuePut(queue, bytes[queued++]);
    return queued;
}
