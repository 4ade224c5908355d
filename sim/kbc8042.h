// Model of the PC/AT 8042 keyboard controller with a keyboard and an
// auxiliary (PS/2 mouse) port. IRQ 1 follows "output full with a keyboard or
// controller byte", IRQ 12 "output full with an auxiliary byte", each gated
// by its command-byte enable bit.
// Where real chips differ: bytes for a device reach it when the controller
// takes them from the input buffer (no wire time outward; with no auxiliary
// device attached such a byte is lost, with no time-out answer); the keyboard
// answers every byte with FAh and nothing else; of the controller commands
// only 20h, 60h, A7h, A8h, A9h, AAh, ADh, AEh, D1h and D4h are known, the
// others are ignored; a byte written while the input buffer is full replaces
// the one not yet taken.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>

#include "pc/hw/kbc8042.h"
#include "sim/clock.h"

namespace sim {

// The device on the auxiliary port.
class AuxPeer {
public:
    virtual ~AuxPeer() = default;
    virtual void fromPc(uint8_t byte) = 0;
};

class Kbc8042 {
public:
    static constexpr Time INPUT_TAKE_TIME = 20 * US; // until the controller takes a written byte
    static constexpr Time WIRE_TIME = 1 * MS;        // one byte from a device to the controller

    enum : uint8_t {
        CMDBYTE_IRQ1 = 0x01,
        CMDBYTE_IRQ12 = 0x02,
        CMDBYTE_SYSTEM = 0x04,
        CMDBYTE_KBD_OFF = 0x10,
        CMDBYTE_AUX_OFF = 0x20,
        CMDBYTE_TRANSLATE = 0x40,
    };

    struct Pending {
        uint8_t byte;
        bool fromAux;
    };
    struct State {
        uint8_t output = 0;       // the byte at port 60h
        bool outputFull = false;
        bool outputFromAux = false;
        uint8_t input = 0;        // written, not yet taken
        bool inputFull = false;
        bool inputIsCommand = false;
        uint8_t commandByte = CMDBYTE_IRQ1 | CMDBYTE_IRQ12 | CMDBYTE_SYSTEM | CMDBYTE_TRANSLATE;
        uint8_t dataFor = 0;      // the command whose data byte the next 60h write is (0: none)
        bool irq1 = false;
        bool irq12 = false;
        std::deque<Pending> waiting;  // device bytes not yet sent to the controller, in order
        bool onWire = false;          // `wire` is being clocked in
        Pending wire{0, false};
        std::deque<uint8_t> replies;  // the controller's own answers, ahead of device bytes
    };

    Kbc8042(Clock& clock, std::function<void(bool)> irq1, std::function<void(bool)> irq12);
    ~Kbc8042();
    Kbc8042(const Kbc8042&) = delete;
    Kbc8042& operator=(const Kbc8042&) = delete;

    uint8_t read(uint16_t port); // KBC_DATA or KBC_STATUS
    void write(uint16_t port, uint8_t value);

    void attachAux(AuxPeer* peer);
    // Device -> PC, queued in order and delivered to the output buffer when it is free.
    void auxSend(uint8_t byte);
    void keyboardSend(uint8_t scanCode);

    uint8_t status() const;
    const State& state() const { return s_; }

private:
    void takeInput();
    void command(uint8_t cmd);
    void data(uint8_t value);
    void pump();
    void wireDone();
    void updateInterrupts();
    bool sourceEnabled(bool aux) const;

    Clock& clock_;
    std::function<void(bool)> irq1_, irq12_;
    AuxPeer* aux_ = nullptr;
    State s_;
    Clock::EventId inputEvent_ = 0;
    Clock::EventId wireEvent_ = 0;
};

} // namespace sim
