// Register-level scenarios for the 8250 model: what the serial driver relies on.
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

} // namespace
} // namespace sim
