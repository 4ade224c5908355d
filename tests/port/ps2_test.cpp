// The PS/2 driver over the simulated 8042: the acknowledge and resend
// protocol of writes, received bytes, keyboard chaining, the presence test,
// and the vectors given back at close.
#include <gtest/gtest.h>

#include <vector>

#include "link/link.h"
#include "port/arena.h"
#include "tests/port/arena_layout.h"
#include "port/port.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "sim/controller_link.h"
#include "sim/kbc8042.h"
#include "sim/machine.h"

namespace {

// The auxiliary device, answered by hand.
struct Device : sim::AuxPeer {
    std::vector<uint8_t> bytes;
    void fromPc(uint8_t byte) override { bytes.push_back(byte); }
};

class Ps2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        comRegister(nullptr);
        ps2Register();
        m.kbc().attachAux(&device);
        aux = m.getVectorOf(AUX_VECTOR);
        keyboard = m.getVectorOf(KEYBOARD_VECTOR);
    }
    void TearDown() override { m.kbc().attachAux(nullptr); }
    void answer(uint8_t byte)
    {
        m.kbc().auxSend(byte);
        m.wait(5 * sim::MS);
    }
    std::vector<uint8_t> received(PortHandle h)
    {
        uint8_t buffer[64];
        int16_t n = portRead(h, buffer, sizeof buffer);
        return std::vector<uint8_t>(buffer, buffer + (n > 0 ? n : 0));
    }
    sim::Machine m;
    Device device;
    FarCode aux, keyboard;
};

TEST_F(Ps2Test, EachByteGoesOutAfterTheAcknowledgeOfThePreviousAndResendRepeatsIt)
{
    PortHandle h = portOpen("PS2", 0);
    ASSERT_EQ(h, 0);
    const uint8_t frame[] = {SOH, 'J', CR};
    EXPECT_EQ(portWrite(h, frame, 3), 3);
    m.wait(1 * sim::MS);
    EXPECT_EQ(device.bytes, (std::vector<uint8_t>{SOH}));
    answer(AUX_ACK);
    EXPECT_EQ(device.bytes, (std::vector<uint8_t>{SOH, 'J'}));
    answer(AUX_RESEND);
    EXPECT_EQ(device.bytes, (std::vector<uint8_t>{SOH, 'J', 'J'}));
    answer(AUX_ACK);
    EXPECT_EQ(device.bytes, (std::vector<uint8_t>{SOH, 'J', 'J', CR}));
    answer(AUX_ACK); // ends the transmission
    EXPECT_EQ(device.bytes.size(), 4u);
    EXPECT_TRUE(received(h).empty()); // answers while sending are not data
    // Idle: every byte is data, FAh and FEh too.
    answer(AUX_RESEND);
    answer(AUX_ACK);
    answer(0x90);
    EXPECT_EQ(received(h), (std::vector<uint8_t>{AUX_RESEND, AUX_ACK, 0x90}));
    EXPECT_EQ(device.bytes.size(), 4u);
    // A byte other than FAh/FEh while sending is data, and sending goes on.
    EXPECT_EQ(portWrite(h, "ab", 2), 2);
    m.wait(1 * sim::MS);
    answer(0x42);
    EXPECT_EQ(received(h), (std::vector<uint8_t>{0x42}));
    answer(AUX_ACK);
    answer(AUX_ACK);
    EXPECT_EQ(device.bytes, (std::vector<uint8_t>{SOH, 'J', 'J', CR, 'a', 'b'}));
    EXPECT_EQ(portWrite(h, "", 0), 0);
    m.wait(1 * sim::MS);
    EXPECT_EQ(device.bytes.size(), 6u);
    EXPECT_EQ(portIoctl(h, PORT_SET_DIVISOR, 12, 0), -1);
    EXPECT_EQ(portClose(h), 0);
}

TEST_F(Ps2Test, AWriteLongerThanTheQueueQueuesWhatFitsAndReportsTheQueueFull)
{
    PortHandle h = portOpen("PS2", 0);
    std::vector<uint8_t> data(200, 'x');
    queueErrno = 0;
    EXPECT_EQ(portWrite(h, data.data(), 200), 180);
    EXPECT_EQ(queueErrno, QUEUE_ERR_FULL);
    m.wait(1 * sim::MS);
    EXPECT_EQ(device.bytes.size(), 1u);
    EXPECT_EQ(portClose(h), 0);
}

TEST_F(Ps2Test, TheKeyboardInterruptReachesThePreviousHandlerUnchanged)
{
    std::vector<uint8_t> scans;
    m.setVectorOf(KEYBOARD_VECTOR, m.systemRoutine("keyboard", [&](Regs&) {
        scans.push_back(m.in(KBC_DATA));
        m.out(0x20, 0x20);
    }));
    keyboard = m.getVectorOf(KEYBOARD_VECTOR);
    PortHandle h = portOpen("PS2", 0);
    EXPECT_NE(m.getVectorOf(KEYBOARD_VECTOR), keyboard);
    EXPECT_NE(m.getVectorOf(AUX_VECTOR), aux);
    m.kbc().keyboardSend(0x1E);
    m.wait(5 * sim::MS);
    m.kbc().keyboardSend(0x9E);
    m.wait(5 * sim::MS);
    EXPECT_EQ(scans, (std::vector<uint8_t>{0x1E, 0x9E}));
    EXPECT_TRUE(received(h).empty());
    EXPECT_EQ(portClose(h), 0);
    EXPECT_EQ(m.getVectorOf(AUX_VECTOR), aux);
    EXPECT_EQ(m.getVectorOf(KEYBOARD_VECTOR), keyboard);
}

TEST_F(Ps2Test, AKeyThatArrivesWhileAWriteWaitsForThe8042IsNotLost)
{
    std::vector<uint8_t> scans;
    m.setVectorOf(KEYBOARD_VECTOR, m.systemRoutine("keyboard", [&](Regs&) {
        scans.push_back(m.in(KBC_DATA));
        m.out(0x20, 0x20);
    }));
    PortHandle h = portOpen("PS2", 0);
    m.setInterruptFlag(false);
    m.kbc().keyboardSend(0x2C);
    m.wait(5 * sim::MS); // the key waits in the output buffer
    EXPECT_EQ(portWrite(h, "x", 1), 1);
    m.setInterruptFlag(true);
    m.wait(5 * sim::MS);
    EXPECT_EQ(device.bytes, (std::vector<uint8_t>{'x'}));
    EXPECT_EQ(scans, (std::vector<uint8_t>{0x2C}));
    portClose(h);
}

TEST_F(Ps2Test, OpenResetsAnUnacknowledgedSendOfAnEarlierOpen)
{
    PortHandle h = portOpen("PS2", 0);
    portWrite(h, "ab", 2);
    m.wait(1 * sim::MS);
    portClose(h); // 'a' never acknowledged
    h = portOpen("PS2", 0);
    portWrite(h, "c", 1);
    m.wait(1 * sim::MS);
    EXPECT_EQ(device.bytes, (std::vector<uint8_t>{'a', 'c'}));
    portClose(h);
}

TEST_F(Ps2Test, OnlyOnePs2PortOpensAtATime)
{
    PortHandle h = portOpen("ps2", 0);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(portOpen("PS2", 0), -1);
    EXPECT_EQ(portErrno, PORT_ERR_OPEN);
    portClose(h);
    EXPECT_EQ(m.getVectorOf(AUX_VECTOR), aux);
    EXPECT_EQ(m.getVectorOf(KEYBOARD_VECTOR), keyboard);
}

TEST_F(Ps2Test, TheNameIsPs2InAnyCaseWithAtMostOneColon)
{
    for (const char* name : {"PS2", "ps2:", "Ps2"}) {
        PortHandle h = portOpen(name, 0);
        EXPECT_EQ(h, 0) << name;
        EXPECT_EQ(portClose(h), 0) << name;
    }
    for (const char* name : {"PS20", "PS21", "PS2::", "PS2x", "PS2 ", "PS02", "PS"}) {
        EXPECT_EQ(portOpen(name, 0), -1) << name;
        EXPECT_EQ(portErrno, PORT_ERR_OPEN) << name;
        EXPECT_EQ(m.getVectorOf(AUX_VECTOR), aux) << name;
        EXPECT_EQ(arenaBlocks(), FRESH_ARENA) << name;
    }
}

TEST(Ps2Absent, WithoutAPointingDeviceTheOpenFailsAndChangesNothing)
{
    sim::Config config;
    config.auxDevicePresent = false;
    sim::Machine m(config);
    comRegister(nullptr);
    ps2Register();
    
    FarCode aux = m.getVectorOf(AUX_VECTOR), keyboard = m.getVectorOf(KEYBOARD_VECTOR);
    EXPECT_EQ(portOpen("PS2", 0), -1);
    EXPECT_EQ(portErrno, PORT_ERR_OPEN);
    EXPECT_EQ(arenaBlocks(), FRESH_ARENA);
    EXPECT_EQ(m.getVectorOf(AUX_VECTOR), aux);
    EXPECT_EQ(m.getVectorOf(KEYBOARD_VECTOR), keyboard);
}

TEST(Ps2Controller, TheControllerAnswersJOverTheAuxiliaryPort)
{
    sim::Machine m;
    comRegister(nullptr);
    ps2Register();
    sim::ControllerLink link(m, emu::Controller::Config{});
    PortHandle h = portOpen("PS2", 0);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(sendCommand(h, 'J'), 3);
    m.wait(100 * sim::MS);
    uint8_t reply[8];
    ASSERT_EQ(portRead(h, reply, sizeof reply), 3);
    EXPECT_EQ(reply[0], SOH);
    EXPECT_EQ(reply[1], 'P');
    EXPECT_EQ(reply[2], CR);
    portClose(h);
}

} // namespace
