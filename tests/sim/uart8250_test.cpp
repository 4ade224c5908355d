// Register-level scenarios for the 8250-family model: what the serial driver
// relies on, and the 16550A's receive FIFO.
#include "sim/uart8250.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace sim {
namespace {

struct RecordingPeer : SerialPeer {
    explicit RecordingPeer(Clock& c) : clock(c) {}
    void fromPc(uint8_t byte, uint32_t baud) override
    {
        bytes.push_back(byte);
        times.push_back(clock.now());
        rates.push_back(baud);
    }
    Clock& clock;
    std::vector<uint8_t> bytes;
    std::vector<Time> times;
    std::vector<uint32_t> rates;
};

class UartTest : public ::testing::Test {
protected:
    void setDivisor(uint16_t divisor)
    {
        uint8_t lcr = uart.read(UART_LCR);
        uart.write(UART_LCR, lcr | UART_LCR_DLAB);
        uart.write(UART_DLL, uint8_t(divisor));
        uart.write(UART_DLM, uint8_t(divisor >> 8));
        uart.write(UART_LCR, lcr);
    }
    void step(Time t) { clock.advanceTo(clock.now() + t); }
    uint8_t iir() { return uart.read(UART_IIR); }

    Clock clock;
    bool line = false;
    int edges = 0;
    Uart8250 uart{clock, [this](bool level) {
                      line = level;
                      ++edges;
                  }};
    RecordingPeer peer{clock};
};

TEST_F(UartTest, DlabSwitchesOffsetsZeroAndOneToTheDivisorLatch)
{
    uart.write(UART_IER, 0xFF); // only the low four bits exist
    uart.write(UART_LCR, UART_LCR_WLEN8 | UART_LCR_DLAB);
    uart.write(UART_DLL, 0x34);
    uart.write(UART_DLM, 0x12);
    EXPECT_EQ(uart.read(UART_DLL), 0x34);
    EXPECT_EQ(uart.read(UART_DLM), 0x12);
    EXPECT_EQ(uart.baud(), UART_BAUD_BASE / 0x1234);
    EXPECT_EQ(peer.bytes.size(), 0u);
    EXPECT_TRUE(uart.state().lsr & UART_LSR_TEMT) << "a DLL write must not transmit";

    uart.write(UART_LCR, UART_LCR_WLEN8);
    EXPECT_EQ(uart.read(UART_IER), 0x0F);
    uart.receive(0x5A, uart.baud());
    EXPECT_EQ(uart.read(UART_RX), 0x5A);

    const std::pair<uint16_t, uint32_t> rates[] = {{12, 9600}, {6, 19200}, {24, 4800}, {48, 2400}, {0, 0}};
    for (auto [divisor, baud] : rates) {
        setDivisor(divisor);
        EXPECT_EQ(uart.baud(), baud) << "divisor " << divisor;
    }
    uart.write(UART_SCR, 0xA5);
    EXPECT_EQ(uart.read(UART_SCR), 0xA5);
}

TEST_F(UartTest, ThrEmptyInterruptRaisesOnEnableAndClearsOnIirReadOrThrWrite)
{
    uart.write(UART_MCR, UART_MCR_OUT2);
    EXPECT_EQ(iir(), UART_IIR_NO_INT);

    uart.write(UART_IER, UART_IER_THRI); // THR already empty: at once
    EXPECT_TRUE(line);
    EXPECT_EQ(iir(), UART_IIR_THRI);
    EXPECT_FALSE(line) << "reading IIR that reported THR empty clears it";
    EXPECT_EQ(iir(), UART_IIR_NO_INT);

    uart.write(UART_IER, 0);
    uart.write(UART_IER, UART_IER_THRI);
    EXPECT_TRUE(line) << "enabling again re-raises it";

    uart.write(UART_TX, 'a'); // moves on to the idle shift register: THR empty again
    EXPECT_TRUE(line);
    uart.write(UART_TX, 'b'); // waits in THR
    EXPECT_FALSE(line) << "writing THR clears it";
    EXPECT_EQ(iir(), UART_IIR_NO_INT);

    step(1100 * US);
    EXPECT_TRUE(line) << "'b' entered the shift register";
    EXPECT_EQ(iir(), UART_IIR_THRI);
}

TEST_F(UartTest, IirReportsCausesInPriorityOrder)
{
    uart.write(UART_MCR, UART_MCR_OUT2);
    uart.write(UART_IER, UART_IER_RDI | UART_IER_THRI | UART_IER_RLSI | UART_IER_MSI);
    uart.receive('1', 9600);
    uart.receive('2', 9600); // overrun

    EXPECT_EQ(iir(), UART_IIR_RLSI);
    EXPECT_EQ(iir(), UART_IIR_RLSI) << "only reading LSR clears the line status cause";
    EXPECT_EQ(uart.read(UART_LSR) & (UART_LSR_OE | UART_LSR_DR), UART_LSR_OE | UART_LSR_DR);
    EXPECT_EQ(iir(), UART_IIR_RDI);
    EXPECT_EQ(uart.read(UART_RX), '2');
    EXPECT_TRUE(line);
    EXPECT_EQ(iir(), UART_IIR_THRI);
    EXPECT_EQ(iir(), UART_IIR_NO_INT);
    EXPECT_FALSE(line);
}

TEST_F(UartTest, OverrunKeepsTheNewerByteAndLsrErrorsClearOnRead)
{
    EXPECT_TRUE(uart.receiverReady());
    uart.receive(0x11, 9600);
    EXPECT_FALSE(uart.receiverReady());
    uart.receive(0x22, 9600);

    uint8_t lsr = uart.read(UART_LSR);
    EXPECT_EQ(lsr & (UART_LSR_DR | UART_LSR_OE), UART_LSR_DR | UART_LSR_OE);
    EXPECT_EQ(lsr & (UART_LSR_THRE | UART_LSR_TEMT), UART_LSR_THRE | UART_LSR_TEMT);
    lsr = uart.read(UART_LSR);
    EXPECT_EQ(lsr & UART_LSR_OE, 0) << "OE cleared by the first LSR read";
    EXPECT_TRUE(lsr & UART_LSR_DR) << "DR stays until RBR is read";
    EXPECT_EQ(uart.read(UART_RX), 0x22);
    EXPECT_EQ(uart.read(UART_LSR) & UART_LSR_DR, 0);
    EXPECT_TRUE(uart.receiverReady());
}

// A receiver at 9600 samples each bit in the middle of its own bit time.
TEST_F(UartTest, ByteAtAnotherRateArrivesGarbledWithFramingError)
{
    struct Case {
        uint32_t senderBaud;
        uint8_t sent, read, errors;
    };
    const Case cases[] = {
        {9600, 0x0F, 0x0F, 0},
        {19200, 0x0F, 0xF9, UART_LSR_FE}, // samples land on sender bits 3, 5, 7, then stop and idle
        {2400, 0x0F, 0xF8, UART_LSR_FE},  // start bit for three samples, then d0, then d1
        {2400, 0x00, 0x00, UART_LSR_FE | UART_LSR_BI}, // the line stays low all frame
    };
    uart.write(UART_MCR, UART_MCR_OUT2);
    uart.write(UART_IER, UART_IER_RDI | UART_IER_RLSI);
    for (const Case& c : cases) {
        uart.receive(c.sent, c.senderBaud);
        EXPECT_EQ(iir(), c.errors ? UART_IIR_RLSI : UART_IIR_RDI) << c.senderBaud;
        EXPECT_EQ(uart.read(UART_LSR) & (UART_LSR_FE | UART_LSR_BI | UART_LSR_OE), c.errors) << c.senderBaud;
        EXPECT_EQ(iir(), UART_IIR_RDI) << c.senderBaud;
        EXPECT_EQ(uart.read(UART_RX), c.read) << c.senderBaud;
        EXPECT_FALSE(line);
    }
}

TEST_F(UartTest, Out2GatesTheInterruptLine)
{
    uart.write(UART_IER, UART_IER_RDI);
    uart.receive('x', 9600);
    EXPECT_EQ(iir(), UART_IIR_RDI);
    EXPECT_FALSE(line);
    uart.write(UART_MCR, UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2);
    EXPECT_TRUE(line);
    uart.write(UART_MCR, UART_MCR_DTR | UART_MCR_RTS);
    EXPECT_FALSE(line);
    uart.write(UART_MCR, UART_MCR_OUT2);
    uart.read(UART_RX);
    EXPECT_FALSE(line);
    EXPECT_EQ(edges, 4);
    EXPECT_EQ(uart.read(UART_MSR), 0xB0) << "CTS, DSR and DCD fixed on";
}

TEST_F(UartTest, TransmitTakesTenBitTimesPerByteAndTemtWaitsForTheShiftRegister)
{
    uart.attach(&peer);
    const Time frame = 1041667; // 10 bits at 9600 baud, in ns
    uart.write(UART_TX, 'A');
    EXPECT_TRUE(uart.read(UART_LSR) & UART_LSR_THRE) << "A went straight to the shift register";
    EXPECT_FALSE(uart.read(UART_LSR) & UART_LSR_TEMT);
    uart.write(UART_TX, 'B');
    EXPECT_FALSE(uart.read(UART_LSR) & UART_LSR_THRE);

    step(frame - 1);
    EXPECT_TRUE(peer.bytes.empty()) << "the stop bit is not out yet";
    step(1);
    ASSERT_EQ(peer.bytes.size(), 1u);
    EXPECT_TRUE(uart.read(UART_LSR) & UART_LSR_THRE);
    uart.write(UART_TX, 'C');

    step(2 * frame + 1);
    EXPECT_EQ(peer.bytes, (std::vector<uint8_t>{'A', 'B', 'C'}));
    ASSERT_EQ(peer.times.size(), 3u);
    EXPECT_EQ(peer.times[1] - peer.times[0], peer.times[0]);
    EXPECT_EQ(peer.times[2], 3 * peer.times[0]);
    EXPECT_EQ(peer.times[0], frame);
    EXPECT_EQ(peer.rates, (std::vector<uint32_t>{9600, 9600, 9600}));
    EXPECT_EQ(uart.read(UART_LSR) & (UART_LSR_THRE | UART_LSR_TEMT), UART_LSR_THRE | UART_LSR_TEMT);

    setDivisor(6);
    uart.write(UART_TX, 'D');
    Time start = clock.now();
    step(frame);
    EXPECT_EQ(peer.times.back() - start, Time(520833));
    EXPECT_EQ(peer.rates.back(), 19200u);
}

TEST_F(UartTest, WithoutDivisorTheBitClockStops)
{
    uart.attach(&peer);
    setDivisor(0);
    uart.write(UART_TX, 'z');
    uart.receive('q', 9600);
    step(SECOND);
    EXPECT_TRUE(peer.bytes.empty());
    EXPECT_TRUE(uart.receiverReady()) << "nothing clocks a byte in";
    setDivisor(12);
    step(2 * MS);
    EXPECT_EQ(peer.bytes, (std::vector<uint8_t>{'z'}));
}

TEST_F(UartTest, LoopbackReturnsTransmittedBytesAndKeepsTheLineQuiet)
{
    uart.attach(&peer);
    uart.write(UART_IER, UART_IER_RDI);
    uart.write(UART_MCR, UART_MCR_LOOP | UART_MCR_OUT2 | UART_MCR_RTS);
    EXPECT_EQ(uart.read(UART_MSR), 0x90) << "RTS -> CTS, OUT2 -> DCD";
    uart.receive('x', 9600); // the serial input is disconnected
    uart.write(UART_TX, 'L');
    step(2 * MS);
    EXPECT_TRUE(peer.bytes.empty());
    EXPECT_EQ(iir(), UART_IIR_RDI);
    EXPECT_FALSE(line);
    EXPECT_EQ(uart.read(UART_RX), 'L');
}

// The 16550A's receive FIFO, and the two chips that have none that works.
class FifoTest : public ::testing::Test {
protected:
    void step(Time t) { clock.advanceTo(clock.now() + t); }
    uint8_t iir() { return uart.read(UART_IIR); }
    // A byte in from the line, one frame after the last at 9600 baud.
    void arrive(uint8_t byte)
    {
        step(FRAME);
        uart.receive(byte, 9600);
    }
    void enable(uint8_t fcr)
    {
        uart.write(UART_FCR, fcr);
        uart.write(UART_MCR, UART_MCR_OUT2);
        uart.write(UART_IER, UART_IER_RDI);
    }

    static constexpr Time FRAME = 1041667; // 10 bits at 9600 baud, in ns
    Clock clock;
    bool line = false;
    Uart8250 uart{clock, [this](bool level) { line = level; }, UartChip::I16550A};
};

TEST(UartFifoBits, IirBitsSixAndSevenTellTheChipsApartWhileTheFifoIsEnabled)
{
    struct Case {
        UartChip chip;
        uint8_t enabled; // IIR with nothing pending after FCR = 07h
    };
    const Case cases[] = {
        {UartChip::I8250, UART_IIR_NO_INT},
        {UartChip::I16550, UART_IIR_FIFO_16550 | UART_IIR_NO_INT},
        {UartChip::I16550A, UART_IIR_FIFO_16550A | UART_IIR_NO_INT},
    };
    for (const Case& c : cases) {
        Clock clock;
        Uart8250 uart{clock, nullptr, c.chip};
        EXPECT_EQ(uart.read(UART_IIR), UART_IIR_NO_INT) << int(c.chip) << ": off after reset";
        uart.write(UART_FCR, UART_FCR_ENABLE_FIFO | UART_FCR_CLEAR_RCVR | UART_FCR_CLEAR_XMIT);
        EXPECT_EQ(uart.read(UART_IIR), c.enabled) << int(c.chip);
        uart.write(UART_IER, UART_IER_THRI);
        EXPECT_EQ(uart.read(UART_IIR), (c.enabled & ~UART_IIR_NO_INT) | UART_IIR_THRI) << int(c.chip);
        EXPECT_EQ(uart.read(UART_IIR), c.enabled) << int(c.chip) << ": the THR-empty read cleared it";
        uart.write(UART_FCR, 0);
        EXPECT_EQ(uart.read(UART_IIR), UART_IIR_NO_INT) << int(c.chip);
        EXPECT_EQ(uart.fifoMode(), false);
    }
}

TEST_F(FifoTest, SixteenBytesWaitInOrderAndTheSeventeenthIsAnOverrun)
{
    enable(UART_FCR_ENABLE_FIFO | UART_FCR_CLEAR_RCVR | UART_FCR_TRIGGER_1);
    for (int i = 0; i < 17; ++i)
        arrive(uint8_t('a' + i));
    EXPECT_TRUE(line);
    EXPECT_EQ(uart.read(UART_LSR) & (UART_LSR_OE | UART_LSR_DR), UART_LSR_OE | UART_LSR_DR);
    std::vector<uint8_t> read;
    while (uart.read(UART_LSR) & UART_LSR_DR) {
        EXPECT_EQ(iir(), UART_IIR_FIFO_16550A | UART_IIR_RDI) << "trigger 1: up while a byte waits";
        read.push_back(uart.read(UART_RX));
    }
    EXPECT_EQ(read, (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n',
                                          'o', 'p'}));
    EXPECT_FALSE(line);
    EXPECT_EQ(iir(), UART_IIR_FIFO_16550A | UART_IIR_NO_INT);
}

// Without a FIFO that works, RBR takes each byte over the one before.
TEST(UartFifoBits, WithoutAWorkingFifoABurstLeavesTheLastByteAndAnOverrun)
{
    struct Case {
        const char* what;
        UartChip chip;
        uint8_t fcr;
    };
    const Case cases[] = {
        {"8250", UartChip::I8250, UART_FCR_ENABLE_FIFO},
        {"16550", UartChip::I16550, UART_FCR_ENABLE_FIFO},
        {"16550A with its FIFO off", UartChip::I16550A, 0},
    };
    for (const Case& c : cases) {
        Clock clock;
        Uart8250 uart{clock, nullptr, c.chip};
        uart.write(UART_FCR, c.fcr);
        for (int i = 0; i < 16; ++i)
            uart.receive(uint8_t('a' + i), 9600);
        EXPECT_EQ(uart.read(UART_LSR) & (UART_LSR_OE | UART_LSR_DR), UART_LSR_OE | UART_LSR_DR) << c.what;
        EXPECT_EQ(uart.read(UART_RX), 'p') << c.what;
        EXPECT_TRUE(uart.receiverReady()) << c.what;
    }
}

TEST_F(FifoTest, TheInterruptWaitsForTheTriggerLevel)
{
    const std::pair<uint8_t, int> triggers[] = {
        {UART_FCR_TRIGGER_4, 4}, {UART_FCR_TRIGGER_8, 8}, {UART_FCR_TRIGGER_14, 14}};
    for (auto [bits, level] : triggers) {
        enable(UART_FCR_ENABLE_FIFO | UART_FCR_CLEAR_RCVR | bits);
        for (int i = 1; i < level; ++i)
            arrive(uint8_t(i));
        EXPECT_FALSE(line) << level;
        EXPECT_EQ(iir(), UART_IIR_FIFO_16550A | UART_IIR_NO_INT) << level;
        arrive(uint8_t(level));
        EXPECT_TRUE(line) << level;
        EXPECT_EQ(iir(), UART_IIR_FIFO_16550A | UART_IIR_RDI) << level;
        uart.read(UART_RX); // below the level again
        EXPECT_FALSE(line) << level;
    }
}

TEST_F(FifoTest, BytesBelowTheTriggerLevelRaiseTheTimeOutAfterFourIdleFrames)
{
    enable(UART_FCR_ENABLE_FIFO | UART_FCR_CLEAR_RCVR | UART_FCR_TRIGGER_4);
    arrive('x');
    step(2 * FRAME);
    arrive('y'); // three frames later: a byte coming in starts the count again
    step(4 * FRAME - 1);
    EXPECT_FALSE(line);
    step(1);
    EXPECT_TRUE(line);
    EXPECT_EQ(iir(), UART_IIR_FIFO_16550A | UART_IIR_RX_TIMEOUT);
    EXPECT_EQ(iir() & UART_IIR_ID, UART_IIR_RDI) << "what the driver's mask makes of it";

    EXPECT_EQ(uart.read(UART_RX), 'x');
    EXPECT_FALSE(line) << "a read ends the time-out";
    step(4 * FRAME);
    EXPECT_EQ(iir(), UART_IIR_FIFO_16550A | UART_IIR_RX_TIMEOUT) << "and starts its count again";
    EXPECT_EQ(uart.read(UART_RX), 'y');
    step(8 * FRAME);
    EXPECT_FALSE(line) << "an empty FIFO has no time-out";
    EXPECT_EQ(iir(), UART_IIR_FIFO_16550A | UART_IIR_NO_INT);
}

TEST_F(FifoTest, TheResetBitsEmptyTheFifosAndTheEnableBitSwitchesModes)
{
    uart.receive('r', 9600); // in RBR, 16450 mode
    uart.write(UART_FCR, UART_FCR_ENABLE_FIFO | UART_FCR_TRIGGER_4);
    EXPECT_TRUE(uart.receiverReady()) << "switching to FIFO mode empties the receiver";
    enable(UART_FCR_ENABLE_FIFO | UART_FCR_TRIGGER_4);
    for (uint8_t b : {1, 2, 3, 4, 5})
        arrive(b);
    EXPECT_TRUE(line);

    uart.write(UART_FCR, UART_FCR_ENABLE_FIFO | UART_FCR_TRIGGER_4); // no reset bit: nothing happens
    EXPECT_FALSE(uart.receiverReady());
    uart.write(UART_FCR, UART_FCR_ENABLE_FIFO | UART_FCR_CLEAR_RCVR | UART_FCR_TRIGGER_4);
    EXPECT_TRUE(uart.receiverReady());
    EXPECT_FALSE(line);
    step(8 * FRAME);
    EXPECT_FALSE(line) << "nothing left to time out";
    EXPECT_TRUE(uart.fifoMode());
    for (uint8_t b : {6, 7, 8})
        arrive(b);
    EXPECT_FALSE(line) << "the trigger level stayed 4";
    arrive(9);
    EXPECT_TRUE(line);

    uart.write(UART_FCR, UART_FCR_CLEAR_RCVR); // without the enable bit: 16450 mode, emptied
    EXPECT_FALSE(uart.fifoMode());
    EXPECT_TRUE(uart.receiverReady());
    EXPECT_FALSE(line);

    // The transmit reset drops a byte that waits in THR, not the one going out.
    RecordingPeer peer{clock};
    uart.attach(&peer);
    uart.write(UART_FCR, UART_FCR_ENABLE_FIFO);
    uart.write(UART_TX, 'A');
    uart.write(UART_TX, 'B');
    EXPECT_FALSE(uart.read(UART_LSR) & UART_LSR_THRE);
    uart.write(UART_FCR, UART_FCR_ENABLE_FIFO | UART_FCR_CLEAR_XMIT);
    EXPECT_TRUE(uart.read(UART_LSR) & UART_LSR_THRE);
    step(3 * FRAME);
    EXPECT_EQ(peer.bytes, std::vector<uint8_t>{'A'});
}

TEST_F(FifoTest, AByteWithAnErrorShowsItInLsrWhenItReachesTheTop)
{
    enable(UART_FCR_ENABLE_FIFO | UART_FCR_CLEAR_RCVR);
    uart.receive('1', 9600);
    uart.receive('2', 4800); // framing error
    uart.receive('3', 9600);
    uint8_t lsr = uart.read(UART_LSR);
    EXPECT_EQ(lsr & (UART_LSR_FE | UART_LSR_FIFOE | UART_LSR_DR), UART_LSR_FIFOE | UART_LSR_DR);
    EXPECT_EQ(uart.read(UART_RX), '1');
    EXPECT_EQ(uart.read(UART_LSR) & (UART_LSR_FE | UART_LSR_FIFOE), UART_LSR_FE | UART_LSR_FIFOE);
    EXPECT_EQ(uart.read(UART_LSR) & (UART_LSR_FE | UART_LSR_FIFOE), UART_LSR_FIFOE) << "the read cleared FE";
    uart.read(UART_RX);
    EXPECT_EQ(uart.read(UART_LSR) & (UART_LSR_FE | UART_LSR_FIFOE | UART_LSR_DR), UART_LSR_DR);
    EXPECT_EQ(uart.read(UART_RX), '3');
}

} // namespace
} // namespace sim
