// The 180-byte ring queue between a port's interrupt routine and the main line
// (queueNew and queueDelete go with open and close, in port_setup.cpp).
#include "port/port.h"

uint16_t queueErrno;

int16_t queuePut(ByteQueue* queue, uint8_t byte)
{
    if (queueFull(queue)) {
        queueErrno = QUEUE_ERR_FULL;
        return -1;
    }
    if (queueEmpty(queue)) {
        queue->data[0] = byte;
        queue->first = 0;
        queue->last = 0;
    } else {
        queue->last = int16_t((queue->last + 1) % QUEUE_SIZE);
        queue->data[queue->last] = byte;
    }
    return 0;
}

int16_t queueGet(ByteQueue* queue)
{
    if (queueEmpty(queue)) {
        queueErrno = QUEUE_ERR_EMPTY;
        return -1;
    }
    uint8_t byte = queue->data[queue->first];
    if (queue->first == queue->last) {
        queue->first = -1;
        queue->last = -1;
    } else {
        queue->first = int16_t((queue->first + 1) % QUEUE_SIZE);
    }
    return byte;
}
