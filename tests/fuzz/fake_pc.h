// A platform layer for the fuzz target: the UART, PIC and 8042 ports answer
// from the fuzz input while a service routine runs, so every value a broken
// or hostile device could present reaches the drivers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fakepc {

struct Input {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t byte(uint8_t whenEmpty = 0) { return at < size ? data[at++] : whenEmpty; }
};

extern Input input;
// While set, reads of device status and data come from the input.
extern bool deviceAnswers;
extern bool interruptFlag;
extern bool auxPresent;
// What the drivers gave to the devices.
extern std::vector<uint8_t> uartTransmitted;
// What the UART handed out from its receive buffer.
extern std::vector<uint8_t> uartReceived;
// Runs when the program waits (biosWaitMs): an interrupt may come in.
extern void (*onWait)();

void reset();

} // namespace fakepc
