// Model of the PC/AT's two cascaded 8259A interrupt controllers (master at
// 20h/21h, slave at A0h/A1h feeding master IR2), starting as the BIOS leaves
// them: vector bases 08h and 70h, edge triggered, fully nested.
// Where real chips differ: a request that goes away before INTA simply
// vanishes (a real 8259 holds INT and answers the acknowledge with IR7; here
// only an acknowledge with nothing pending returns base + 7); rotation,
// special mask, poll and special fully nested modes are not modelled
// (rotating EOIs act as plain EOIs, set-priority is ignored); the slave sits
// on IR2 whatever ICW3 says.
#pragma once
#include <cstdint>
#include <vector>

#include "pc/hw/pic8259.h"

namespace sim {

class Pic8259Pair {
public:
    enum Chip { MASTER = 0, SLAVE = 1 };

    struct ChipState {
        uint8_t imr = 0;
        uint8_t isr = 0;
        uint8_t latch = 0;  // rising edges seen since the line was last served
        uint8_t lines = 0;  // current level of IR0..IR7
        uint8_t vectorBase = 0;
        bool levelTriggered = false;
        bool autoEoi = false;
        bool readIsr = false;   // OCW3: command-port reads return ISR, else IRR
        uint8_t initStep = 0;   // 0: operating; 2..4: next data byte is that ICW
        bool expectIcw3 = false;
        bool expectIcw4 = false;
    };
    struct State {
        ChipState chip[2];
    };
    struct EoiCommand {
        uint16_t port;
        uint8_t value;
        bool operator==(const EoiCommand& o) const { return port == o.port && value == o.value; }
    };

    Pic8259Pair();

    // Interrupt request line 0..15; a rising edge raises a request.
    void setIrq(int irq, bool level);
    uint8_t read(uint16_t port); // ports 20h, 21h, A0h, A1h
    void write(uint16_t port, uint8_t value);

    // INTR to the CPU: an unmasked request of higher priority than anything in service.
    bool interruptPending() const;
    // INTA: sets the in-service bit, clears the request and returns the vector.
    uint8_t acknowledge();

    uint8_t imr(Chip c) const { return s_.chip[c].imr; }
    uint8_t isr(Chip c) const { return s_.chip[c].isr; }
    uint8_t irr(Chip c) const;
    const State& state() const { return s_; }

    // Every end-of-interrupt command written, in order.
    const std::vector<EoiCommand>& eoiLog() const { return eoiLog_; }
    void clearEoiLog() { eoiLog_.clear(); }

private:
    // The highest-priority line this chip would present (-1: none).
    int candidate(Chip c) const;
    void update();
    void writeCommand(Chip c, uint16_t port, uint8_t value);
    void writeData(Chip c, uint8_t value);
    void setLine(Chip c, int line, bool level);
    void eoi(Chip c, int line);

    State s_;
    std::vector<EoiCommand> eoiLog_;
};

} // namespace sim
