// Scenarios for the 8042 model: status bits, input-full timing, the auxiliary
// port and the two interrupt lines, as the PS/2 driver sees them.
#include "sim/kbc8042.h"

#include <gtest/gtest.h>

#include <vector>

namespace sim {
namespace {

struct RecordingAux : AuxPeer {
    explicit RecordingAux(Clock& c) : clock(c) {}
    void fromPc(uint8_t byte) override
    {
        bytes.push_back(byte);
        times.push_back(clock.now());
    }
    Clock& clock;
    std::vector<uint8_t> bytes;
    std::vector<Time> times;
};

constexpr uint8_t STAT_RESTING = KBC_STAT_SELFTEST | 0x10; // system flag, not inhibited

class KbcTest : public ::testing::Test {
protected:
    KbcTest() { kbc.attachAux(&aux); }
    void step(Time t) { clock.advanceTo(clock.now() + t); }
    uint8_t status() { return kbc.read(KBC_STATUS); }
    // Waits for input empty by polling the status port, as a driver does.
    void send(uint16_t port, uint8_t value)
    {
        while (status() & KBC_STAT_IBF)
            step(1 * US);
        kbc.write(port, value);
    }
    void settle() { step(Kbc8042::INPUT_TAKE_TIME); }

    Clock clock;
    bool irq1 = false, irq12 = false;
    Kbc8042 kbc{clock, [this](bool l) { irq1 = l; }, [this](bool l) { irq12 = l; }};
    RecordingAux aux{clock};
};

TEST_F(KbcTest, InputFullStaysSetUntilTheControllerTakesTheByte)
{
    EXPECT_EQ(status(), STAT_RESTING);
    kbc.write(KBC_COMMAND, 0xAE);
    EXPECT_EQ(status(), STAT_RESTING | KBC_STAT_IBF | KBC_STAT_CMD);
    step(Kbc8042::INPUT_TAKE_TIME - 1);
    EXPECT_TRUE(status() & KBC_STAT_IBF);
    step(1);
    EXPECT_EQ(status(), STAT_RESTING | KBC_STAT_CMD);

    kbc.write(KBC_DATA, 0xF4);
    EXPECT_EQ(status(), STAT_RESTING | KBC_STAT_IBF) << "a data write clears the command flag";
    settle();
    EXPECT_EQ(status() & KBC_STAT_IBF, 0);
}

TEST_F(KbcTest, CommandByteReadsBackAndGatesTheInterruptLines)
{
    send(KBC_COMMAND, 0x20);
    settle();
    ASSERT_EQ(status() & (KBC_STAT_OBF | KBC_STAT_AUXDATA), KBC_STAT_OBF);
    EXPECT_TRUE(irq1) << "controller answers come in on the keyboard's line";
    uint8_t byte = kbc.read(KBC_DATA);
    EXPECT_EQ(byte & (Kbc8042::CMDBYTE_IRQ1 | Kbc8042::CMDBYTE_IRQ12), Kbc8042::CMDBYTE_IRQ1 | Kbc8042::CMDBYTE_IRQ12);
    EXPECT_FALSE(irq1);

    send(KBC_COMMAND, 0x60);
    send(KBC_DATA, byte & ~(Kbc8042::CMDBYTE_IRQ1 | Kbc8042::CMDBYTE_IRQ12));
    settle();
    kbc.keyboardSend(0x1E);
    kbc.auxSend(0x08);
    step(1 * MS);
    EXPECT_TRUE(status() & KBC_STAT_OBF);
    EXPECT_FALSE(irq1);
    EXPECT_EQ(kbc.read(KBC_DATA), 0x1E);
    step(1 * MS);
    EXPECT_EQ(status() & KBC_STAT_AUXDATA, KBC_STAT_AUXDATA);
    EXPECT_FALSE(irq12);

    send(KBC_COMMAND, 0x60);
    send(KBC_DATA, byte);
    settle();
    EXPECT_TRUE(irq12) << "enabling IRQ 12 with an auxiliary byte waiting raises the line";
    EXPECT_EQ(kbc.read(KBC_DATA), 0x08);
    EXPECT_FALSE(irq12);
    EXPECT_TRUE(aux.bytes.empty());
}

TEST_F(KbcTest, D4hSendsTheNextDataByteToTheAuxiliaryDevice)
{
    send(KBC_COMMAND, KBC_CMD_WRITE_AUX);
    send(KBC_DATA, 0xF4);
    EXPECT_TRUE(aux.bytes.empty()) << "not taken yet";
    settle();
    EXPECT_EQ(aux.bytes, (std::vector<uint8_t>{0xF4}));
    EXPECT_EQ(aux.times[0], 2 * Kbc8042::INPUT_TAKE_TIME);

    send(KBC_DATA, 0xED); // without D4h: the keyboard's, which acknowledges it
    step(Kbc8042::INPUT_TAKE_TIME + 1 * MS);
    EXPECT_EQ(aux.bytes.size(), 1u);
    EXPECT_EQ(status() & (KBC_STAT_OBF | KBC_STAT_AUXDATA), KBC_STAT_OBF);
    EXPECT_TRUE(irq1);
    EXPECT_EQ(kbc.read(KBC_DATA), AUX_ACK);
}

TEST_F(KbcTest, WriteBeforeInputEmptyReplacesThePendingByte)
{
    kbc.write(KBC_COMMAND, KBC_CMD_WRITE_AUX);
    kbc.write(KBC_DATA, 0xF4); // the D4h had not been taken: it is lost
    step(2 * MS);
    EXPECT_TRUE(aux.bytes.empty());
    EXPECT_EQ(kbc.read(KBC_DATA), AUX_ACK) << "the byte went to the keyboard";
}

TEST_F(KbcTest, DeviceBytesArriveInOrderOneAtATimeWithTheirLines)
{
    struct Expect {
        uint8_t byte;
        bool fromAux;
    };
    const Expect sequence[] = {{AUX_ACK, true}, {0x1E, false}, {0x08, true}, {0x10, true}};
    for (const Expect& e : sequence)
        e.fromAux ? kbc.auxSend(e.byte) : kbc.keyboardSend(e.byte);

    for (const Expect& e : sequence) {
        step(1 * MS - 1);
        EXPECT_EQ(status() & KBC_STAT_OBF, 0) << "about 1 ms on the wire";
        step(1);
        ASSERT_TRUE(status() & KBC_STAT_OBF);
        EXPECT_EQ(bool(status() & KBC_STAT_AUXDATA), e.fromAux);
        EXPECT_EQ(irq12, e.fromAux);
        EXPECT_EQ(irq1, !e.fromAux);
        step(5 * MS);
        EXPECT_EQ(kbc.state().output, e.byte) << "held while the buffer is full";
        EXPECT_EQ(kbc.read(KBC_DATA), e.byte);
        EXPECT_FALSE(irq1 || irq12);
        EXPECT_EQ(status() & (KBC_STAT_OBF | KBC_STAT_AUXDATA), 0);
    }
    EXPECT_EQ(kbc.read(KBC_DATA), 0x10) << "an empty buffer reads its last byte";
}

TEST_F(KbcTest, DisabledPortKeepsItsBytesUntilEnabled)
{
    struct Case {
        uint8_t disable, enable;
        bool aux;
    };
    const Case cases[] = {{0xA7, 0xA8, true}, {0xAD, 0xAE, false}};
    for (const Case& c : cases) {
        send(KBC_COMMAND, c.disable);
        settle();
        c.aux ? kbc.auxSend(0x55) : kbc.keyboardSend(0x55);
        c.aux ? kbc.keyboardSend(0x66) : kbc.auxSend(0x66);
        step(3 * MS);
        EXPECT_EQ(kbc.read(KBC_DATA), 0x66) << "the other port goes on";
        step(3 * MS);
        EXPECT_EQ(status() & KBC_STAT_OBF, 0);
        send(KBC_COMMAND, c.enable);
        step(Kbc8042::INPUT_TAKE_TIME + 1 * MS);
        EXPECT_EQ(bool(status() & KBC_STAT_AUXDATA), c.aux);
        EXPECT_EQ(kbc.read(KBC_DATA), 0x55);
    }
}

TEST_F(KbcTest, ControllerAnswerDuringATransferDoesNotLoseTheDeviceByte)
{
    kbc.auxSend(0x11);
    step(500 * US);
    kbc.write(KBC_COMMAND, 0x20);
    settle();
    EXPECT_EQ(status() & (KBC_STAT_OBF | KBC_STAT_AUXDATA), KBC_STAT_OBF);
    step(2 * MS);
    EXPECT_EQ(kbc.read(KBC_DATA), kbc.state().commandByte);
    step(1 * MS);
    EXPECT_EQ(status() & (KBC_STAT_OBF | KBC_STAT_AUXDATA), KBC_STAT_OBF | KBC_STAT_AUXDATA);
    EXPECT_EQ(kbc.read(KBC_DATA), 0x11);
}

} // namespace
} // namespace sim
