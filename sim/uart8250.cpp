// 8250-family UART model (8250/16450, 16550, 16550A); see uart8250.h for
// where it departs from the chips.
#include "sim/uart8250.h"

namespace sim {

namespace {

// Reading LSR clears these.
constexpr uint8_t LINE_ERRORS = UART_LSR_OE | UART_LSR_PE | UART_LSR_FE | UART_LSR_BI;
constexpr uint8_t MSR_CTS = 0x10, MSR_DSR = 0x20, MSR_RI = 0x40, MSR_DCD = 0x80;
constexpr int FRAME_BITS = 10; // start, 8 data, stop
constexpr int TIMEOUT_FRAMES = 4;
// The errors that travel with a byte through the receive FIFO (overrun
// belongs to no byte).
constexpr uint8_t BYTE_ERRORS = UART_LSR_PE | UART_LSR_FE | UART_LSR_BI;

Time frameTime(uint32_t baud)
{
    return (FRAME_BITS * SECOND + baud / 2) / baud;
}

} // namespace

Uart8250::Uart8250(Clock& clock, std::function<void(bool)> interruptOutput, UartChip chip)
    : clock_(clock), output_(std::move(interruptOutput)), chip_(chip)
{
}

Uart8250::~Uart8250()
{
    if (shiftEvent_)
        clock_.cancel(shiftEvent_);
    if (timeoutEvent_)
        clock_.cancel(timeoutEvent_);
}

uint32_t Uart8250::baud() const
{
    uint32_t divisor = uint32_t(s_.dlm) << 8 | s_.dll;
    return divisor ? UART_BAUD_BASE / divisor : 0;
}

bool Uart8250::receiverReady() const
{
    return !(s_.lsr & UART_LSR_DR);
}

bool Uart8250::fifoMode() const
{
    return chip_ == UartChip::I16550A && (s_.fcr & UART_FCR_ENABLE_FIFO);
}

uint8_t Uart8250::triggerLevel() const
{
    static const uint8_t levels[4] = {1, 4, 8, 14};
    return fifoMode() ? levels[(s_.fcr & UART_FCR_TRIGGER_MASK) >> 6] : 1;
}

void Uart8250::attach(SerialPeer* peer)
{
    peer_ = peer;
}

// Priority order of the 8250: line status, received data (in FIFO mode: the
// trigger level reached, else the time-out), THR empty, modem status (never
// pending here: the modem inputs do not change).
uint8_t Uart8250::identify() const
{
    if ((s_.ier & UART_IER_RLSI) && (s_.lsr & LINE_ERRORS))
        return UART_IIR_RLSI;
    if (s_.ier & UART_IER_RDI) {
        if (s_.rxCount >= triggerLevel())
            return UART_IIR_RDI;
        if (s_.timeout)
            return UART_IIR_RX_TIMEOUT;
    }
    if ((s_.ier & UART_IER_THRI) && s_.threPending)
        return UART_IIR_THRI;
    return UART_IIR_NO_INT;
}

void Uart8250::updateInterrupt()
{
    // In loopback the OUT2 pin is forced inactive, which on a PC also
    // disables the IRQ line driver.
    bool level = identify() != UART_IIR_NO_INT && (s_.mcr & UART_MCR_OUT2) && !(s_.mcr & UART_MCR_LOOP);
    if (level == s_.interrupt)
        return;
    s_.interrupt = level;
    if (output_)
        output_(level);
}

uint8_t Uart8250::read(uint16_t offset)
{
    bool dlab = s_.lcr & UART_LCR_DLAB;
    uint8_t value = 0xFF;
    switch (offset) {
    case UART_RX: // also UART_DLL
        if (dlab)
            return s_.dll;
        if (s_.rxCount) {
            s_.rbr = s_.rx[s_.rxFirst];
            s_.rxFirst = uint8_t((s_.rxFirst + 1) % UART_RX_FIFO_SIZE);
            --s_.rxCount;
            // The next byte's errors show once it is at the top.
            if (s_.rxCount)
                s_.lsr |= s_.rxErrors[s_.rxFirst];
            else
                s_.lsr &= ~UART_LSR_DR;
        }
        value = s_.rbr;
        restartTimeout();
        break;
    case UART_IER: // also UART_DLM
        return dlab ? s_.dlm : s_.ier;
    case UART_IIR: {
        uint8_t id = identify();
        if (id == UART_IIR_THRI)
            s_.threPending = false;
        value = id;
        if (s_.fcr & UART_FCR_ENABLE_FIFO)
            value |= chip_ == UartChip::I16550A ? UART_IIR_FIFO_16550A : UART_IIR_FIFO_16550;
        break;
    }
    case UART_LCR:
        return s_.lcr;
    case UART_MCR:
        return s_.mcr;
    case UART_LSR:
        value = s_.lsr;
        if (fifoMode()) {
            for (uint8_t i = 0; i < s_.rxCount; ++i)
                if (s_.rxErrors[(s_.rxFirst + i) % UART_RX_FIFO_SIZE])
                    value |= UART_LSR_FIFOE;
        }
        s_.lsr &= ~LINE_ERRORS;
        break;
    case UART_MSR:
        if (s_.mcr & UART_MCR_LOOP) {
            uint8_t m = s_.mcr;
            return uint8_t((m & UART_MCR_RTS ? MSR_CTS : 0) | (m & UART_MCR_DTR ? MSR_DSR : 0) |
                           (m & UART_MCR_OUT1 ? MSR_RI : 0) | (m & UART_MCR_OUT2 ? MSR_DCD : 0));
        }
        return MSR_CTS | MSR_DSR | MSR_DCD;
    case UART_SCR:
        return s_.scr;
    default:
        return 0xFF; // nothing drives the bus there
    }
    updateInterrupt();
    return value;
}

void Uart8250::write(uint16_t offset, uint8_t value)
{
    bool dlab = s_.lcr & UART_LCR_DLAB;
    switch (offset) {
    case UART_TX: // also UART_DLL
        if (dlab)
            s_.dll = value;
        else
            loadThr(value);
        break;
    case UART_IER: // also UART_DLM
        if (dlab) {
            s_.dlm = value;
        } else {
            uint8_t old = s_.ier;
            s_.ier = value & 0x0F;
            // Enabling the THR-empty interrupt while THR is empty raises it at once.
            if (!(old & UART_IER_THRI) && (s_.ier & UART_IER_THRI) && (s_.lsr & UART_LSR_THRE))
                s_.threPending = true;
        }
        break;
    case UART_LCR:
        s_.lcr = value;
        break;
    case UART_MCR:
        s_.mcr = value & 0x1F;
        break;
    case UART_FCR:
        if (chip_ == UartChip::I8250)
            return; // the 8250 and 16450 have no FIFO control there
        writeFcr(value);
        break;
    case UART_SCR:
        s_.scr = value;
        break;
    default: // LSR and MSR are not writable
        return;
    }
    // A byte that waited for a bit clock can go now.
    if (s_.shifting && !shiftEvent_)
        scheduleShift();
    updateInterrupt();
}

void Uart8250::writeFcr(uint8_t value)
{
    bool wasOn = s_.fcr & UART_FCR_ENABLE_FIFO;
    bool on = value & UART_FCR_ENABLE_FIFO;
    // Switching between FIFO and 16450 mode empties the FIFOs; without the
    // enable bit the other bits are not taken.
    if (wasOn != on || (on && (value & UART_FCR_CLEAR_RCVR)))
        clearReceiver();
    if (on && (value & UART_FCR_CLEAR_XMIT) && !(s_.lsr & UART_LSR_THRE)) {
        s_.lsr |= UART_LSR_THRE;
        s_.threPending = true;
    }
    s_.fcr = on ? uint8_t(value & (UART_FCR_ENABLE_FIFO | UART_FCR_TRIGGER_MASK)) : 0;
    restartTimeout();
}

void Uart8250::clearReceiver()
{
    s_.rxCount = 0;
    s_.lsr &= ~UART_LSR_DR;
}

// The time-out counts from the last byte in or out of the receive FIFO,
// while it holds any.
void Uart8250::restartTimeout()
{
    s_.timeout = false;
    if (timeoutEvent_)
        clock_.cancel(timeoutEvent_);
    timeoutEvent_ = 0;
    uint32_t rate = baud();
    if (!fifoMode() || !s_.rxCount || !rate)
        return;
    timeoutEvent_ = clock_.schedule(clock_.now() + TIMEOUT_FRAMES * frameTime(rate), [this] {
        timeoutEvent_ = 0;
        s_.timeout = true;
        updateInterrupt();
    });
}

void Uart8250::loadThr(uint8_t value)
{
    // A byte written while THR is full replaces the one waiting there.
    s_.thr = value;
    s_.lsr &= ~(UART_LSR_THRE | UART_LSR_TEMT);
    s_.threPending = false;
    if (!s_.shifting)
        startShift();
}

void Uart8250::startShift()
{
    s_.tsr = s_.thr;
    s_.shifting = true;
    s_.lsr |= UART_LSR_THRE;
    s_.threPending = true;
    scheduleShift();
}

void Uart8250::scheduleShift()
{
    uint32_t rate = baud();
    if (!rate)
        return;
    s_.shiftBaud = rate;
    shiftEvent_ = clock_.schedule(clock_.now() + frameTime(rate), [this] { shiftDone(); });
}

void Uart8250::shiftDone()
{
    shiftEvent_ = 0;
    uint8_t byte = s_.tsr;
    uint32_t rate = s_.shiftBaud;
    s_.shifting = false;
    if (!(s_.lsr & UART_LSR_THRE))
        startShift();
    else
        s_.lsr |= UART_LSR_TEMT;
    updateInterrupt();
    if (s_.mcr & UART_MCR_LOOP)
        deliver(byte, 0);
    else if (peer_)
        peer_->fromPc(byte, rate);
}

void Uart8250::receive(uint8_t byte, uint32_t senderBaud)
{
    // In loopback the serial input is disconnected; without a divisor the
    // receiver has no clock.
    uint32_t own = baud();
    if ((s_.mcr & UART_MCR_LOOP) || !own)
        return;
    if (senderBaud == own) {
        deliver(byte, 0);
        return;
    }
    Sampled f = sampleFrame(byte, senderBaud, own);
    deliver(f.byte, uint8_t(UART_LSR_FE | (f.allZero ? UART_LSR_BI : 0)));
}

void Uart8250::deliver(uint8_t byte, uint8_t errors)
{
    uint8_t capacity = fifoMode() ? uint8_t(UART_RX_FIFO_SIZE) : uint8_t(1);
    if (s_.rxCount == capacity) {
        s_.lsr |= UART_LSR_OE;
        if (fifoMode()) {
            // The byte stays in the shift register until the next one
            // overwrites it: it never reaches the FIFO.
            updateInterrupt();
            return;
        }
        s_.rxCount = 0; // the 16450's RBR takes the newer byte
    }
    uint8_t at = uint8_t((s_.rxFirst + s_.rxCount) % UART_RX_FIFO_SIZE);
    s_.rx[at] = byte;
    s_.rxErrors[at] = uint8_t(errors & BYTE_ERRORS);
    if (++s_.rxCount == 1)
        s_.lsr |= errors;
    s_.lsr |= UART_LSR_DR;
    restartTimeout();
    updateInterrupt();
}

Uart8250::Sampled Uart8250::sampleFrame(uint8_t byte, uint32_t senderBaud, uint32_t receiverBaud)
{
    // Sample i lies at (i + 1/2) receiver bit times after the start edge; the
    // sender's bit there is floor((2i + 1) * S / (2R)): 0 the start bit, 1..8
    // the data bits, 9 and later the stop bit and the idle line (both high).
    auto lineAt = [&](int i) {
        uint64_t bit = (uint64_t(2 * i + 1) * senderBaud) / (uint64_t(2) * receiverBaud);
        if (bit == 0)
            return 0;
        if (bit <= 8)
            return (byte >> (bit - 1)) & 1;
        return 1;
    };
    Sampled f{0, true};
    for (int i = 0; i < FRAME_BITS; ++i) {
        int level = lineAt(i);
        if (level)
            f.allZero = false;
        if (i >= 1 && i <= 8)
            f.byte |= uint8_t(level << (i - 1));
    }
    return f;
}

} // namespace sim
