// The fuzz target's platform layer; see fake_pc.h.
#include "fake_pc.h"

#include <cstdlib>
#include <map>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/hw/kbc8042.h"
#include "pc/hw/uart8250.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

namespace fakepc {

Input input;
bool deviceAnswers;
bool interruptFlag = true;
bool auxPresent = true;
std::vector<uint8_t> uartTransmitted;
std::vector<uint8_t> uartReceived;
void (*onWait)();

namespace {
uint8_t ports[0x10000];
FarCode vectors[256];
uint32_t nowMs;
bool dlab(uint16_t base) { return ports[base + UART_LCR] & UART_LCR_DLAB; }
bool isUart(uint16_t port, uint16_t& base)
{
    for (uint16_t b : {uint16_t(0x3F8), uint16_t(0x2F8)}) {
        if (port >= b && port < b + 8) {
            base = b;
            return true;
        }
    }
    return false;
}
std::vector<NearFunction>& nearTable()
{
    static std::vector<NearFunction> t;
    return t;
}
std::vector<const void*>& nearObjects()
{
    static std::vector<const void*> t;
    return t;
}
} // namespace

void reset()
{
    deviceAnswers = false;
    interruptFlag = true;
    uartTransmitted.clear();
    uartReceived.clear();
    onWait = nullptr;
    nowMs = 0;
}

} // namespace fakepc

using namespace fakepc;

uint8_t inb(uint16_t port)
{
    uint16_t base;
    if (isUart(port, base)) {
        uint16_t reg = uint16_t(port - base);
        bool latch = dlab(base);
        if (!deviceAnswers || latch || reg == UART_IER || reg == UART_LCR || reg == UART_MCR)
            return ports[port];
        if (reg == UART_IIR)
            return input.byte(UART_IIR_NO_INT);
        if (reg == UART_RX) {
            uint8_t b = input.byte();
            uartReceived.push_back(b);
            return b;
        }
        return input.byte();
    }
    if (deviceAnswers && (port == KBC_DATA || port == KBC_STATUS))
        return input.byte();
    if (port == KBC_STATUS)
        return 0;
    return ports[port];
}

void outb(uint16_t port, uint8_t value)
{
    uint16_t base;
    if (isUart(port, base) && port == base + UART_TX && !dlab(base)) {
        uartTransmitted.push_back(value);
        return;
    }
    ports[port] = value;
}

void cli() { interruptFlag = false; }
void sti() { interruptFlag = true; }
bool interruptsEnabled() { return interruptFlag; }

FarCode getVector(uint8_t vector) { return vectors[vector]; }
void setVector(uint8_t vector, FarCode handler) { vectors[vector] = handler; }

void int86(uint8_t vector, Regs& regs)
{
    if (vector == 0x15 && regs.ax == 0xC204)
        regs.flags = auxPresent ? uint16_t(regs.flags & ~FLAG_CARRY) : uint16_t(regs.flags | FLAG_CARRY);
}

// The previous handlers of a shared line or the keyboard: nothing to do here.
void callAsInterrupt(FarCode) {}

// No entry comes from another stack here.
uint16_t openEntryReserve(uint16_t) { return 0; }
void closeEntryReserve(uint16_t) {}

uint16_t nearCodeOf(NearFunction fn)
{
    auto& t = nearTable();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == fn)
            return uint16_t(i + 1);
    t.push_back(fn);
    return uint16_t(t.size());
}

uint16_t callNear(uint16_t code, uint16_t arg)
{
    auto& t = nearTable();
    if (code == 0 || code > t.size())
        abort();
    return t[code - 1](arg);
}

// Near references as indices into a table of the objects they name.
uint16_t nearOffsetOf(const void* object)
{
    auto& t = nearObjects();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] == object)
            return uint16_t(i + 1);
    if (t.size() >= 0xFFFF)
        abort();
    t.push_back(object);
    return uint16_t(t.size());
}

void* nearPointerAt(uint16_t offset)
{
    auto& t = nearObjects();
    if (offset == 0 || offset > t.size())
        abort();
    return const_cast<void*>(t[offset - 1]);
}

FarCode pcsim::entryAddressOf(const EntryDescriptor& entry)
{
    return FarCode{uint16_t(reinterpret_cast<uintptr_t>(&entry) & 0xFFFF), 0x1000};
}

void dosExit(uint8_t) { abort(); }
int16_t dosWrite(int16_t, const void*, uint16_t count) { return int16_t(count); }

uint32_t biosTicks() { return uint32_t(uint64_t(nowMs) * 182 / 10000); }
void biosWaitMs(uint16_t ms)
{
    nowMs += ms;
    if (onWait && interruptFlag)
        onWait();
}
