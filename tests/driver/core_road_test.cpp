// One touch sample's whole road: the controller emulator sends reports on
// COM1, the serial driver's interrupt queues them and calls onPanelData,
// and the cursor and buttons follow the finger. The emulated panel is
// mounted turned; the same orientation code in the record must undo it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

#include "driver/report.h"
#include "driver/services.h"
#include "driver/state.h"
#include "emu/script.h"
#include "port/arena.h"
#include "port/port.h"
#include "port/serial.h"
#include "sim/controller_link.h"
#include "sim/machine.h"

namespace {

emu::Script script(const std::string& text)
{
    emu::Script s;
    std::string error;
    EXPECT_TRUE(emu::Script::parse(text, s, error)) << error;
    return s;
}

class RoadTest : public ::testing::TestWithParam<int> {
protected:
    RoadTest()
    {
        comRegister(nullptr);
        modeBlock.mode = MODE_NORMAL;
        servReset();
        emu::Controller::Config config;
        config.panel.orientation = GetParam();
        link = std::make_unique<sim::ControllerLink>(m, 0, config);

        // What installation does for a panel found on COM1 at 9600 baud.
        panel = static_cast<PanelRecord*>(arenaAlloc(sizeof(PanelRecord)));
        panel->handle = portOpen("COM1", 0);
        panel->portId = PORT_ID_COM1;
        portIoctl(panel->handle, PORT_SET_DIVISOR, 12, 0);
        panel->packetCount = 0;
        panel->llX = panel->llY = 0;
        panel->urX = panel->urY = 1000;
        panel->orientation = uint16_t(GetParam());
        panel->next = 0;
        panelList = Near<PanelRecord>::of(panel);
        portIoctl(panel->handle, PORT_SET_CALLBACK, nearCodeOf(onPanelData), uint16_t(panel->handle));
    }
    ~RoadTest() override { portClose(panel->handle); }

    sim::Machine m;
    std::unique_ptr<sim::ControllerLink> link;
    PanelRecord* panel = nullptr;
};

TEST_P(RoadTest, TheCursorAndTheButtonFollowTheFinger)
{
    link->play(script("touch 100 50\nhold 50ms\ndrag 500 150 200ms\nhold 50ms\nlift\n"));
    m.wait(80 * sim::MS);
    // MouseState is packed: its members are copied, never referenced.
    ButtonState left = mouseState.button[BUTTON_LEFT];
    EXPECT_EQ(left.pressed, 1);
    EXPECT_LE(std::abs(left.pressX - 100), 1) << left.pressX;
    EXPECT_LE(std::abs(left.pressY - 50), 1) << left.pressY;
    m.wait(400 * sim::MS);
    left = mouseState.button[BUTTON_LEFT];
    EXPECT_EQ(left.pressed, 0);
    EXPECT_EQ(left.pressCount, 1);
    EXPECT_EQ(left.releaseCount, 1);
    EXPECT_LE(std::abs(mouseState.curX - 500), 1) << mouseState.curX;
    EXPECT_LE(std::abs(mouseState.curY - 150), 1) << mouseState.curY;
    EXPECT_EQ(panelBusy, 0);
}

// The port calls onPanelData once a report could be complete: a report's
// first four bytes wait in the queue, and the fifth moves the cursor at
// once, also after a report cut short by the next one's sync byte.
TEST_P(RoadTest, EachReportIsProcessedAsItsLastByteComes)
{
    ByteQueue* rx = portRecordOf(panel->handle)->rxQueue.get();
    auto receive = [&](uint8_t b) {
        m.uart(0).receive(b, 9600);
        m.wait(2 * sim::MS);
    };
    auto position = [] { return std::make_pair(int16_t(mouseState.curX), int16_t(mouseState.curY)); };
    const uint8_t reports[3][5] = {
        {0x90, 0x10, 0x00, 0x40, 0x00}, {0x90, 0x40, 0x00, 0x20, 0x00}, {0x90, 0x20, 0x00, 0x60, 0x00}};
    for (const uint8_t* r : reports) {
        for (int i = 0; i < 4; ++i)
            receive(r[i]);
        // The very first byte found the port calling at every interrupt.
        EXPECT_EQ(queueCount(rx), r == reports[0] ? 3u : 4u);
        auto before = position();
        receive(r[4]);
        EXPECT_EQ(queueCount(rx), 0u);
        EXPECT_NE(position(), before);
    }
    // Two bytes of a report cut short, then a whole one: the callback that
    // comes with its third byte asks for the two it lacks.
    for (uint8_t b : {uint8_t(0x90), uint8_t(0x10)})
        receive(b);
    for (int i = 0; i < 4; ++i)
        receive(reports[0][i]);
    EXPECT_EQ(queueCount(rx), 1u);
    EXPECT_EQ(panel->packetCount, 3u);
    auto before = position();
    receive(reports[0][4]);
    EXPECT_NE(position(), before);
    EXPECT_EQ(queueCount(rx), 0u);
}

INSTANTIATE_TEST_SUITE_P(Orientations, RoadTest, ::testing::Values(0, 1, 2, 3));

} // namespace
