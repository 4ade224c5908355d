// Model of an 8250-family UART as wired on a PC serial port: the interrupt
// output reaches the PIC only while MCR OUT2 is set. Three chips: the
// 8250/16450 (no FIFO), the 16550A (FCR; a 16-byte receive FIFO with its
// trigger levels and character time-out) and the first 16550, whose FIFO
// does not work.
// Where real chips differ: the modem inputs read fixed (CTS, DSR, DCD set,
// no delta bits); a transmitted frame always takes 10 bit times whatever LCR
// says; received bytes are 8N1 and a rate mismatch is decided by exact baud
// equality; loopback routes the transmitter to the receiver and MCR to MSR
// but models no line break; with divisor 0 the bit clock stops (a byte in
// the shift register waits, arriving bytes are lost).
// 16550A: the transmit FIFO is THR alone (one byte waits; the serial driver
// writes one byte per THR-empty interrupt, which the chip serves alike); the
// character time-out counts 4 frames of 10 bit times at the rate set when
// the last byte came or went, and IIR shows received data (04h), not the
// time-out, once the FIFO reaches its trigger level; LSR bit 7 reads set while
// a byte received with an error is still in the FIFO; FCR's DMA mode bit does
// nothing. The first 16550 takes FCR and answers IIR bits 6-7 = 10, but
// receives as a 16450: the ways its FIFO fails on real chips are not modelled.
#pragma once
#include <cstdint>
#include <functional>

#include "pc/hw/uart8250.h"
#include "sim/clock.h"

namespace sim {

// The device at the other end of the serial line.
class SerialPeer {
public:
    virtual ~SerialPeer() = default;
    virtual void fromPc(uint8_t byte, uint32_t baud) = 0;
};

enum class UartChip { I8250, I16550, I16550A };

class Uart8250 {
public:
    struct State {
        uint8_t rbr = 0; // the byte last read out of the receiver, what RBR gives when it is empty
        uint8_t rx[UART_RX_FIFO_SIZE] = {};       // received bytes, oldest at rxFirst
        uint8_t rxErrors[UART_RX_FIFO_SIZE] = {}; // and the PE, FE and BI bits each arrived with
        uint8_t rxFirst = 0;
        uint8_t rxCount = 0; // at most 1 outside FIFO mode
        uint8_t fcr = 0;     // FIFO enable and trigger bits as last written (16550 and 16550A)
        bool timeout = false; // character time-out indication
        uint8_t thr = 0;
        uint8_t tsr = 0; // transmit shift register
        uint8_t ier = 0;
        uint8_t lcr = UART_LCR_WLEN8;
        uint8_t mcr = 0;
        uint8_t lsr = UART_LSR_THRE | UART_LSR_TEMT;
        uint8_t scr = 0;
        uint8_t dll = 12; // 9600 baud, as a PC is commonly left after boot
        uint8_t dlm = 0;
        bool shifting = false;    // tsr holds a byte on its way out
        bool threPending = false; // THR-empty interrupt latched
        bool interrupt = false;   // level of the output to the PIC
        uint32_t shiftBaud = 0;   // rate of the byte in tsr
    };

    Uart8250(Clock& clock, std::function<void(bool)> interruptOutput, UartChip chip = UartChip::I8250);
    ~Uart8250();
    Uart8250(const Uart8250&) = delete;
    Uart8250& operator=(const Uart8250&) = delete;

    uint8_t read(uint16_t offset);   // offset 0..7 from the base port
    void write(uint16_t offset, uint8_t value);

    // Gets each transmitted byte when its stop bit is out (none: discarded).
    void attach(SerialPeer* peer);
    // A byte from the peer has fully arrived now; it was sent at senderBaud.
    void receive(uint8_t byte, uint32_t senderBaud);

    uint32_t baud() const;          // UART_BAUD_BASE / divisor, 0 when the divisor is 0
    bool receiverReady() const;     // no byte waiting in RBR or the receive FIFO
    bool fifoMode() const;          // a 16550A with its FIFO enabled
    UartChip chip() const { return chip_; }
    const State& state() const { return s_; }

    // What a receiver clocked at receiverBaud reads from an 8N1 frame sent at
    // senderBaud: each bit sampled at its middle as the receiver times it.
    struct Sampled {
        uint8_t byte;
        bool allZero; // the line stayed low for the whole frame (break)
    };
    static Sampled sampleFrame(uint8_t byte, uint32_t senderBaud, uint32_t receiverBaud);

private:
    uint8_t identify() const; // the IIR value for the current state
    void updateInterrupt();
    void loadThr(uint8_t value);
    void startShift();
    void scheduleShift();
    void shiftDone();
    void deliver(uint8_t byte, uint8_t errors);
    void writeFcr(uint8_t value);
    void clearReceiver();
    uint8_t triggerLevel() const;
    void restartTimeout();

    Clock& clock_;
    std::function<void(bool)> output_;
    SerialPeer* peer_ = nullptr;
    State s_;
    Clock::EventId shiftEvent_ = 0; // 0: none scheduled
    Clock::EventId timeoutEvent_ = 0;
    UartChip chip_;
};

} // namespace sim
