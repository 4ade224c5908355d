// The private functions: identification and the client helper, the panel
// list and mode block through their far pointers, panel commands, reserved
// numbers, capture registration and sending frames.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/install.h"
#include "api/korin_client.h"
#include "driver/private.h"
#include "port/arena.h"
#include "port/port.h"
#include "tests/driver/core_fixture.h"

namespace {

using core::DriverFixture;
using core::written;

class PrivateTest : public DriverFixture {
protected:
    // Panels found on COM1 and PS2: the list runs PS2, COM1.
    void SetUp() override
    {
        com1 = addPanel(PORT_ID_COM1);
        ps2 = addPanel(PORT_ID_PS2);
    }
    PanelRecord* com1 = nullptr;
    PanelRecord* ps2 = nullptr;
};

TEST_F(PrivateTest, TheClientFindsTheDriverAndWalksItsPanelList)
{
    EXPECT_NE(ANS_IDENTIFY, PRIV_IDENTIFY);
    EXPECT_EQ(mouse(PRIV_IDENTIFY).ax, ANS_IDENTIFY);
    EXPECT_TRUE(korinIdentify());

    FarPtr first{};
    ASSERT_TRUE(korinPanelList(first));
    EXPECT_EQ(peek16(first), PORT_ID_PS2);
    uint16_t next = peek16(farAdd(first, 26));
    ASSERT_NE(next, 0);
    FarPtr second = farPtr(first.segment, next);
    EXPECT_EQ(peek16(second), PORT_ID_COM1);
    EXPECT_EQ(int16_t(peek16(farAdd(second, 2))), com1->handle);
    EXPECT_EQ(peek16(farAdd(second, 20)), 1000); // urX
    EXPECT_EQ(peek16(farAdd(second, 26)), 0);

    // A client writes a mapping through the pointer and the driver sees it.
    poke16(farAdd(second, 16), uint16_t(-25));
    EXPECT_EQ(com1->llX, -25);
}

TEST_F(PrivateTest, TheModeBlockPointerReachesTheDriversBlock)
{
    FarPtr block{};
    ASSERT_TRUE(korinModeBlock(block));
    EXPECT_EQ(peek16(farAdd(block, 2)), 32);
    poke16(farAdd(block, 0), MODE_CLICK);
    poke16(farAdd(block, 6), 12);
    EXPECT_EQ(modeBlock.mode, MODE_CLICK);
    EXPECT_EQ(modeBlock.inPlaceX, 12);
}

TEST_F(PrivateTest, AnEmptyListAnswersWithOffsetZero)
{
    panelList = Near<PanelRecord>{0};
    Regs r = mouse(PRIV_PANEL_LIST);
    EXPECT_EQ(r.ax, ANS_PANEL_LIST);
    EXPECT_EQ(r.bx, 0);
}

TEST(PrivateClient, NoCallGoesThroughANullVectorAndAnotherDriverIsNotTakenForKorin)
{
    {
        sim::Config none;
        none.mouseDriverPresent = false;
        sim::Machine m(none);
        FarPtr p{};
        EXPECT_FALSE(korinIdentify()); // the machine faults on a call through 0:0
        EXPECT_FALSE(korinPanelList(p));
    }
    sim::Machine m; // a plain mouse driver hands AX back
    FarPtr p{1, 2};
    EXPECT_FALSE(korinIdentify());
    EXPECT_FALSE(korinModeBlock(p));
    EXPECT_EQ(p.offset, 1);
}

TEST_F(PrivateTest, PanelCommandsGoToTheRecordAtTheListPosition)
{
    struct Case {
        uint16_t function, position;
        uint16_t ax;
        uint16_t port;
        char letter;
    };
    const Case cases[] = {
        {PRIV_PANEL_COMMAND_C, 1, 3, PORT_ID_COM1, 'c'},
        {PRIV_PANEL_COMMAND_B, 0, 3, PORT_ID_PS2, 'b'},
        {PRIV_PANEL_COMMAND_A, 1, 3, PORT_ID_COM1, 'a'},
        {PRIV_PANEL_COMMAND_C, 2, 0, 0, 0},
        {PRIV_PANEL_COMMAND_C, 0xFFFF, 0, 0, 0},
    };
    for (const Case& c : cases) {
        for (auto& w : written)
            w.clear();
        EXPECT_EQ(mouse(c.function, 0, c.position).ax, c.ax) << std::hex << c.function << " " << c.position;
        for (uint16_t id = 0; id < PORT_ID_COUNT; ++id) {
            std::vector<uint8_t> expected;
            if (c.letter && id == c.port)
                expected = {0x01, uint8_t(c.letter), 0x0D};
            EXPECT_EQ(written[id], expected) << std::hex << c.function << " " << c.position << " port " << id;
        }
    }
    // A port that refuses the frame: sendCommand's -1 as it is.
    core::refuseWrites = true;
    EXPECT_EQ(mouse(PRIV_PANEL_COMMAND_A, 1, 0).ax, 0xFFFF);
}

TEST_F(PrivateTest, ReservedNumbersAnswerTheirIndexAndChangeNothing)
{
    MouseState state = mouseState;
    MouseModeBlock block = modeBlock;
    for (uint16_t f : {PRIV_RESERVED_4, PRIV_RESERVED_7, PRIV_RESERVED_8}) {
        Regs r = mouse(f, 0x1111, 0x2222, 0x3333);
        EXPECT_EQ(r.ax, f - PRIV_FIRST);
        EXPECT_EQ(r.bx, 0x1111);
        EXPECT_EQ(r.dx, 0x3333);
    }
    EXPECT_EQ(std::memcmp(&state, &mouseState, sizeof state), 0);
    EXPECT_EQ(std::memcmp(&block, &modeBlock, sizeof block), 0);
    for (auto& w : written)
        EXPECT_TRUE(w.empty());

    // Numbers next to the range flag no output and leave the outputs alone.
    regBlock = RegBlock{};
    regBlock.outAx = 0x5A5F;
    regBlock.outBx = 0x1111;
    privateDispatch(0x5A5F);
    privateDispatch(0x5A50);
    EXPECT_EQ(regBlock.outMask, 0);
    EXPECT_EQ(regBlock.outAx, 0x5A5F);
    EXPECT_EQ(regBlock.outBx, 0x1111);
}

TEST_F(PrivateTest, CaptureOffWithAnotherPortIdLeavesTheCaptureRunning)
{
    FarPtr b = client(0x100);
    ASSERT_EQ(mouse(PRIV_CAPTURE_ON, b.offset, PORT_ID_COM1, b.segment).ax, ANS_DONE);
    EXPECT_EQ(mouse(PRIV_CAPTURE_OFF, 0, PORT_ID_COM2).ax, ANS_NOT_CAPTURING);
    receive(com1, {0x90});
    EXPECT_EQ(peek16(b), 1);
    EXPECT_EQ(mouse(PRIV_CAPTURE_OFF, 0, PORT_ID_COM1).ax, ANS_DONE);
    receive(com1, {0x10});
    EXPECT_EQ(peek16(b), 1);
    // The capturing id is done again when capture is already off; another
    // id is still not capturing.
    EXPECT_EQ(mouse(PRIV_CAPTURE_OFF, 0, PORT_ID_COM1).ax, ANS_DONE);
    EXPECT_EQ(mouse(PRIV_CAPTURE_OFF, 0, PORT_ID_PS2).ax, ANS_NOT_CAPTURING);

    // A new registration replaces the old one.
    FarPtr other = client(0x1000);
    mouse(PRIV_CAPTURE_ON, b.offset, PORT_ID_COM1, b.segment);
    mouse(PRIV_CAPTURE_ON, other.offset, PORT_ID_PS2, other.segment);
    receive(com1, {0x11});
    receive(ps2, {0x12, 0x13});
    EXPECT_EQ(peek16(b), 1);
    EXPECT_EQ(peek16(other), 2);
}

class SendFrameTest : public PrivateTest {
protected:
    // As installation does, once the panels are open.
    void SetUp() override
    {
        PrivateTest::SetUp();
        reserveSendFrameBlock();
        ASSERT_TRUE(sendFrameBlock);
    }
    Regs send(uint16_t length, PortHandle handle)
    {
        FarPtr src = client(0x800);
        for (uint16_t i = 0; i < length; ++i)
            poke(farAdd(src, i), uint8_t(i * 7));
        return mouse(PRIV_SEND_FRAME, src.offset, uint16_t(uint16_t(handle) << 8 | length), src.segment);
    }
    static std::vector<uint8_t> pattern(uint16_t length)
    {
        std::vector<uint8_t> v;
        for (uint16_t i = 0; i < length; ++i)
            v.push_back(uint8_t(i * 7));
        return v;
    }
    std::vector<uint8_t> arenaImage() { return std::vector<uint8_t>(arenaStart(), arenaStart() + ARENA_SIZE); }
};

TEST_F(SendFrameTest, FramesOfAnyLengthReachThePortWholeThroughTheOneBlock)
{
    const std::vector<uint8_t> before = arenaImage();
    for (uint16_t length : {uint16_t(0), uint16_t(5), uint16_t(138), uint16_t(200), uint16_t(201), uint16_t(255)}) {
        written[PORT_ID_COM1].clear();
        EXPECT_EQ(send(length, com1->handle).ax, ANS_DONE) << length;
        EXPECT_EQ(written[PORT_ID_COM1], pattern(length)) << length;
        EXPECT_TRUE(written[PORT_ID_PS2].empty());
    }
    EXPECT_EQ(send(3, PortHandle(19)).ax, ANS_DONE); // no such port: written nowhere
    // Only the block's bytes changed: no header, no other record.
    const std::vector<uint8_t> after = arenaImage();
    const size_t blockAt = size_t(sendFrameBlock.get() - arenaStart());
    for (size_t i = 0; i < before.size(); ++i) {
        if (i < blockAt || i >= blockAt + SEND_FRAME_MAX) {
            ASSERT_EQ(after[i], before[i]) << "arena byte " << i;
        }
    }
    EXPECT_EQ(arenaCheck(), 1);
}

TEST_F(SendFrameTest, WithoutAnArenaBlockNothingIsSentAndTheAnswerSaysSo)
{
    // Installation found the arena full.
    arenaFree(sendFrameBlock.get());
    std::vector<void*> taken;
    while (void* p = arenaAlloc(16))
        taken.push_back(p);
    reserveSendFrameBlock();
    EXPECT_FALSE(sendFrameBlock);
    EXPECT_EQ(send(5, com1->handle).ax, 0);
    EXPECT_TRUE(written[PORT_ID_COM1].empty());
    for (void* p : taken)
        arenaFree(p);
    EXPECT_EQ(arenaCheck(), 1);
}

} // namespace
