// Touch processing: mapping values, report assembly per panel, bounds,
// conditional-off, redraw, capture, and the receive callback's limits.
#include <gtest/gtest.h>

#include "driver/buttons.h"
#include "driver/report.h"
#include "driver/services.h"
#include "link/wire.h"
#include "port/port.h"
#include "tests/driver/core_fixture.h"

namespace {

using core::DriverFixture;
using core::report;
using core::events;

class ReportTest : public DriverFixture {};

struct Point {
    int16_t x, y;
};
// mapReport's result: the stage position.
Point mapped(const PanelRecord& panel)
{
    ScreenPoint at = mapReport(panel);
    return Point{at.x, at.y};
}

struct MapCase {
    int16_t llX, llY, urX, urY;
    int16_t orientation;
    uint16_t rawX, rawY;
    int16_t sx, sy;
};

TEST_F(ReportTest, MappingValuesOrientationAndScaleGiveTheScreenPosition)
{
    const MapCase cases[] = {
        {0, 0, 1000, 1000, 0, 256, 1024, 80, 99},
        {0, 0, 1000, 1000, 0, 2047, 2047, 640, 0}, // right edge lands past maxX
        {0, 0, 1000, 1000, 0, 0, 0, 0, 200},
        {1000, 0, 0, 1000, 0, 0, 1024, 640, 99}, // x mirrored
        {1000, 0, 0, 1000, 0, 2047, 1024, 0, 99},
        {0, 0, 1000, 1000, 1, 100, 200, 577, 190}, // x = 1847, y = 100
        {0, 0, 1000, 1000, 2, 100, 200, 608, 19},
        {0, 0, 1000, 1000, 3, 100, 200, 62, 9},
        {0, 0, 1000, 1000, 7, 100, 200, 31, 180}, // unknown codes leave the axes
        {0, 0, 1000, 1000, -1, 100, 200, 31, 180},
        {0, 0, 1000, 1000, -32768, 100, 200, 31, 180},
        {-500, -500, 1500, 1500, 0, 0, 0, 0, 200}, // clamped below
        {-500, -500, 1500, 1500, 0, 2047, 2047, 640, 0}, // and above
        {250, 250, 750, 750, 0, 1024, 1024, 320, 99},
        // urX - llX wraps in 16 bits: 40000 becomes -25536.
        {-20000, 0, 20000, 1000, 0, 2047, 0, 0, 200},
    };
    for (const MapCase& c : cases) {
        PanelRecord panel{};
        panel.llX = c.llX;
        panel.llY = c.llY;
        panel.urX = c.urX;
        panel.urY = c.urY;
        panel.orientation = c.orientation;
        std::vector<uint8_t> r = report(true, c.rawX, c.rawY);
        std::copy(r.begin(), r.end(), panel.packet);
        Point p = mapped(panel);
        EXPECT_EQ(p.x, c.sx) << c.llX << "," << c.urX << " o" << c.orientation << " raw " << c.rawX << "," << c.rawY;
        EXPECT_EQ(p.y, c.sy) << c.llY << "," << c.urY << " o" << c.orientation << " raw " << c.rawX << "," << c.rawY;
    }
}

TEST_F(ReportTest, TheScaleFollowsTheExtentTheBoundsSet)
{
    PanelRecord panel{};
    panel.urX = panel.urY = 1000;
    std::vector<uint8_t> r = report(true, 2047, 0);
    std::copy(r.begin(), r.end(), panel.packet);
    mouse(0x07, 0, 100, 0);  // width 101
    mouse(0x08, 0, 0, 479);  // height 480
    Point p = mapped(panel);
    EXPECT_EQ(p.x, 101);
    EXPECT_EQ(p.y, 480);
}

TEST_F(ReportTest, AnyRestoredExtentGivesA16BitPosition)
{
    PanelRecord panel{};
    panel.urX = panel.urY = 1000;
    std::vector<uint8_t> r = report(true, 1024, 2047);
    std::copy(r.begin(), r.end(), panel.packet);
    screenWidth = 100000; // 50024 truncated into 16 bits
    screenHeight = -2000000000;
    EXPECT_EQ(mapped(panel).x, int16_t(50024 - 65536));
    EXPECT_EQ(mapped(panel).y, 0);
    screenWidth = 0x7FFFFFFF; // the product stays at the 32-bit limit
    r = report(true, 2047, 0);
    std::copy(r.begin(), r.end(), panel.packet);
    EXPECT_EQ(mapped(panel).x, int16_t(-1));
    EXPECT_EQ(mapped(panel).y, int16_t(uint16_t(0x6C00))); // -2e9 & FFFFh
}

// The screen position is the extent times v / 2047, truncated: where that is
// a whole number, it is that number. With the identity mapping onto a
// 2047-unit extent every raw value lands on itself.
TEST_F(ReportTest, APositionThatIsAWholeNumberIsThatNumber)
{
    PanelRecord panel{};
    panel.urX = panel.urY = 1000;
    mouse(0x07, 0, 0, 2046);
    mouse(0x08, 0, 0, 2046);
    for (uint16_t raw : {525, 1025, 1108, 2046}) {
        std::vector<uint8_t> r = report(true, raw, raw);
        std::copy(r.begin(), r.end(), panel.packet);
        Point p = mapped(panel);
        EXPECT_EQ(p.x, raw);
        EXPECT_EQ(p.y, 2047 - raw);
    }
}

// Against the definition in 64-bit arithmetic: v x 1000 = (upper - lower) x
// raw + 2047 x lower, clamped to 0..2047000; the position is extent x v /
// 2047 (from the bottom: extent minus that), truncated toward zero, in 16
// bits. Over every raw value, for mappings that clamp, wrap and mirror, and
// extents from the usual to what only a restored save buffer holds.
TEST_F(ReportTest, TheMappingIsExactForEveryRawValueAndExtent)
{
    struct Mapping {
        int16_t lower, upper;
    };
    const Mapping mappings[] = {{0, 1000}, {1000, 0}, {-500, 1500}, {250, 750}, {-20000, 20000},
                                {12, 987}, {-32768, 32767}, {32767, -32768}, {3, 4}};
    const int32_t extents[] = {640, 200, 480, 2047, 101, 1, 0, 32768, -9, 100000, -2000000000, 0x7FFFFFFF,
                               INT32_MIN};
    const int64_t full = 2047 * 1000;
    for (const Mapping& m : mappings) {
        for (int32_t extent : extents) {
            for (bool fromBottom : {false, true}) {
                (fromBottom ? screenHeight : screenWidth) = extent;
                for (int raw = 0; raw <= 2047; ++raw) {
                    int64_t a = int64_t(int16_t(m.upper - m.lower)) * raw + 2047 * int64_t(m.lower);
                    a = std::min<int64_t>(std::max<int64_t>(a, 0), full);
                    int64_t scaled = int64_t(extent) * a;
                    int64_t position = fromBottom ? (int64_t(extent) * full - scaled) / full : scaled / full;
                    ASSERT_EQ(mapAxis(raw, m.lower, m.upper, fromBottom), int16_t(uint16_t(position)))
                        << m.lower << ".." << m.upper << " extent " << extent << (fromBottom ? " from bottom" : "")
                        << " raw " << raw;
                }
            }
        }
    }
}

TEST_F(ReportTest, TheExampleStreamMovesTheCursor)
{
    PanelRecord* com1 = addPanel(PORT_ID_COM1);
    receive(com1, {0x90, 0x10, 0x00, 0x40, 0x00});
    Regs r = mouse(3);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 80);
    EXPECT_EQ(r.dx, 99);
}

TEST_F(ReportTest, OnlyBytesAfterASyncByteCountAndASyncRestartsTheReport)
{
    PanelRecord* com1 = addPanel(PORT_ID_COM1);
    watchEvents(EVENT_MOVED);
    std::vector<uint8_t> a = report(true, 256, 1024);
    std::vector<uint8_t> b = report(true, 1024, 1024);
    // Stray data, then a report cut after two data bytes by the next one.
    std::vector<uint8_t> stream = {0x10, 0x20, 0x00, a[0], a[1], a[2]};
    stream.insert(stream.end(), b.begin(), b.end());
    receive(com1, stream);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].cx, 320);
    EXPECT_EQ(events[0].dx, 99);
    EXPECT_EQ(com1->packetCount, 0);
}

TEST_F(ReportTest, EachPanelCollectsItsOwnReport)
{
    PanelRecord* com1 = addPanel(PORT_ID_COM1);
    PanelRecord* com2 = addPanel(PORT_ID_COM2);
    watchEvents(EVENT_MOVED);
    std::vector<uint8_t> a = report(true, 256, 1024), b = report(true, 1024, 1024);
    receive(com1, {a[0], a[1]});
    receive(com2, b);
    receive(com1, {a[2], a[3], a[4]});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].cx, 320);
    EXPECT_EQ(events[1].cx, 80);
}

TEST_F(ReportTest, ACallbackForAnUnknownHandleReadsNothingAndReleasesTheBusyFlag)
{
    PanelRecord* com1 = addPanel(PORT_ID_COM1);
    queueBytes(com1, report(true, 256, 1024));
    onPanelData(uint16_t(com1->handle + 1));
    EXPECT_EQ(panelBusy, 0);
    EXPECT_EQ(mouse(3).cx, 320);
    onPanelData(uint16_t(com1->handle));
    EXPECT_EQ(mouse(3).cx, 80);
}

TEST_F(ReportTest, ACallbackTakesAtMostOneHundredBytes)
{
    PanelRecord* com1 = addPanel(PORT_ID_COM1);
    watchEvents(EVENT_MOVED);
    std::vector<uint8_t> bytes;
    for (uint16_t i = 0; i < 30; ++i) {
        std::vector<uint8_t> r = report(true, uint16_t(100 + 40 * i), 1024);
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    receive(com1, bytes); // 150 bytes
    EXPECT_EQ(events.size(), 20u);
    onPanelData(uint16_t(com1->handle));
    EXPECT_EQ(events.size(), 30u);
}

TEST_F(ReportTest, ANestedCallbackReturnsAtOnceAndItsBytesWaitInTheQueue)
{
    PanelRecord* com1 = addPanel(PORT_ID_COM1);
    PanelRecord* com2 = addPanel(PORT_ID_COM2);
    watchEvents(EVENT_MOVED);
    queueBytes(com2, report(true, 1024, 1024));
    bool nested = false;
    core::handlerAction = [&] {
        if (nested)
            return;
        nested = true;
        onPanelData(uint16_t(com2->handle)); // COM2 interrupts while COM1 is processed
    };
    receive(com1, report(true, 256, 1024));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(panelBusy, 0);
    onPanelData(uint16_t(com2->handle));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].cx, 320);
}

TEST_F(ReportTest, AReportOutsideTheBoundsDrivesTheButtonsButNotTheCursor)
{
    PanelRecord* com1 = addPanel(PORT_ID_COM1);
    int16_t prevX = mouseState.prevX;
    touch(com1, 2047, 1024); // sx = 640 > maxX
    Regs r = mouse(3);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(mouseState.prevX, prevX);
    Regs press = mouse(5, 0);
    EXPECT_EQ(press.bx, 1);
    EXPECT_EQ(press.cx, 640);
    lift(com1, 1024, 0); // sy = 200 > maxY
    EXPECT_EQ(mouse(3).bx, 0);
    EXPECT_EQ(mouse(3).dx, 100);
}

uint16_t cellWord(sim::Machine& m, uint16_t offset)
{
    FarPtr p = farPtr(0xB800, offset);
    return uint16_t(m.read8(p) | m.read8(farAdd(p, 1)) << 8);
}
void setCell(sim::Machine& m, uint16_t offset, uint16_t word)
{
    m.write8(farPtr(0xB800, offset), uint8_t(word));
    m.write8(farPtr(0xB800, uint16_t(offset + 1)), uint8_t(word >> 8));
}

TEST_F(ReportTest, AReportAtTheCursorPositionSendsNoEventButRedrawsAVisibleCursor)
{
    PanelRecord* com1 = addPanel(PORT_ID_COM1);
    const uint16_t cell = (12 * 80 + 40) * 2; // (320, 100)
    setCell(m, cell, 0x0741);
    mouse(1);
    ASSERT_EQ(cellWord(m, cell), 0x7041);
    watchEvents(EVENT_MOVED);
    setCell(m, cell, 0x0742); // the program wrote over the cursor
    touch(com1, 1024, 1024); // (320, 99): same cell, new position
    touch(com1, 1024, 1024);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(cellWord(m, cell), 0x7041); // erased to the saved word, drawn again
}

TEST_F(ReportTest, ATouchInsideTheConditionalOffRegionHidesTheCursorUntilShownAgain)
{
    PanelRecord* com1 = addPanel(PORT_ID_COM1);
    mouse(1);
    mouse(0x10, 0, 100, 50, 0, 0, 0); // region (0..100, 0..50), given crosswise
    touch(com1, 512, 1024);           // (160, 99): outside
    EXPECT_EQ(mouseState.cursorShown, 1);
    EXPECT_EQ(mouseState.offActive, 1);
    touch(com1, 256, 1900); // (80, 14): inside
    EXPECT_EQ(mouseState.cursorShown, 0);
    EXPECT_EQ(mouseState.cursorDrawn, 0);
    EXPECT_EQ(mouseState.offActive, 0);
    touch(com1, 256, 1800); // the region is spent
    EXPECT_EQ(mouseState.cursorShown, 0);
    mouse(1);
    EXPECT_EQ(mouseState.cursorShown, 1);
}

// What the callback asks its port for: the bytes its report lacks, so that
// no report waits for another byte; 0 (every interrupt) while the buffer
// came back full, more may wait, or another call is running.
TEST_F(ReportTest, TheCallbackAsksForTheBytesItsReportLacks)
{
    PanelRecord* com1 = addPanel(PORT_ID_COM1);
    std::vector<uint8_t> r = report(true, 256, 1024);
    const struct {
        std::vector<uint8_t> bytes;
        uint16_t answer;
    } cases[] = {
        {{}, 5},
        {{r[0]}, 4},
        {{r[1], r[2]}, 2},
        {{r[3], r[4]}, 5}, // complete: a whole report again
        {{0x10, 0x20}, 5},  // stray data starts nothing
        {{r[0], r[1], r[2], r[0]}, 4}, // cut: the new sync starts over
        {std::vector<uint8_t>(150, 0x10), 0}, // 100 read, 50 still wait
        {{}, 5},
    };
    for (const auto& c : cases) {
        queueBytes(com1, c.bytes);
        EXPECT_EQ(onPanelData(uint16_t(com1->handle)), c.answer) << c.bytes.size() << " bytes";
    }
    panelBusy = 1;
    EXPECT_EQ(onPanelData(uint16_t(com1->handle)), 0);
    panelBusy = 0;
}

class CaptureTest : public DriverFixture {
protected:
    void SetUp() override
    {
        com1 = addPanel(PORT_ID_COM1);
        FarPtr b = client(0x100);
        ASSERT_EQ(mouse(PRIV_CAPTURE_ON, b.offset, PORT_ID_COM1, b.segment).ax, ANS_DONE);
    }
    std::vector<uint8_t> captured(FarPtr b)
    {
        std::vector<uint8_t> bytes;
        for (uint16_t i = 0; i < peek16(b); ++i)
            bytes.push_back(peek(farAdd(b, uint16_t(2 + i))));
        return bytes;
    }
    PanelRecord* com1 = nullptr;
};

TEST_F(CaptureTest, EveryByteReadIsAppendedInOrderBeforeAssembly)
{
    PanelRecord* com2 = addPanel(PORT_ID_COM2);
    receive(com1, {0x05, 0x90, 0x10});
    receive(com2, {0x90, 0x11}); // not the captured port
    receive(com1, {0x00, 0x40, 0x00, 0x91});
    EXPECT_EQ(captured(client(0x100)), (std::vector<uint8_t>{0x05, 0x90, 0x10, 0x00, 0x40, 0x00, 0x91}));
    EXPECT_EQ(mouse(3).cx, 80); // the report went on to processing as well
}

// A port calls the callback only once a report could be complete: a short
// reply waits in the queue until the timer tick takes it for the capture.
TEST_F(CaptureTest, BytesAPortHoldsBackReachTheCaptureWithinATick)
{
    queueBytes(com1, {SOH, 'P', CR});
    EXPECT_TRUE(captured(client(0x100)).empty());
    m.wait(60 * sim::MS);
    EXPECT_EQ(captured(client(0x100)), (std::vector<uint8_t>{SOH, 'P', CR}));
}

TEST_F(CaptureTest, AppendsStopAtTheClientsTwoThousandBytes)
{
    FarPtr b = client(0x100);
    poke16(b, 1998);
    poke(farAdd(b, 2 + 2000), 0xEE);
    receive(com1, {1, 2, 3, 4, 5});
    EXPECT_EQ(peek16(b), 2000);
    EXPECT_EQ(peek(farAdd(b, 2 + 1998)), 1);
    EXPECT_EQ(peek(farAdd(b, 2 + 1999)), 2);
    EXPECT_EQ(peek(farAdd(b, 2 + 2000)), 0xEE);

    poke16(b, 0xFFF0); // a count the client never wrote
    receive(com1, {6});
    EXPECT_EQ(peek16(b), 0xFFF0);

    poke16(b, 0); // emptied: capture goes on
    receive(com1, {7});
    EXPECT_EQ(captured(b), std::vector<uint8_t>{7});
}

TEST_F(CaptureTest, ABufferNearTheSegmentEndIsNotWrittenPastIt)
{
    FarPtr b = client(0xFFF0);
    mouse(PRIV_CAPTURE_ON, b.offset, PORT_ID_COM1, b.segment);
    poke16(b, 0);
    uint8_t* next = m.physical(uint32_t(core::CLIENT_SEGMENT + 0x1000) * 16);
    *next = 0xEE;
    receive(com1, std::vector<uint8_t>(20, 0x33));
    EXPECT_EQ(peek16(b), 14);
    EXPECT_EQ(*next, 0xEE);
    EXPECT_EQ(peek(client(0)), 0); // no wrap to the segment start
}

TEST_F(CaptureTest, ABufferWithNoRoomForDataBeforeTheSegmentEndGetsNothing)
{
    for (uint16_t offset : {uint16_t(0xFFFE), uint16_t(0xFFFF)}) {
        FarPtr b = client(offset);
        mouse(PRIV_CAPTURE_ON, b.offset, PORT_ID_COM1, b.segment);
        poke(b, 0);
        if (offset == 0xFFFE)
            poke(farAdd(b, 1), 0);
        uint8_t* next = m.physical(uint32_t(core::CLIENT_SEGMENT + 0x1000) * 16);
        *next = 0xEE;
        receive(com1, {0x90, 0x10, 0x00, 0x40, 0x00});
        EXPECT_EQ(peek(b), 0) << std::hex << offset;
        EXPECT_EQ(*next, 0xEE) << std::hex << offset;
        EXPECT_EQ(peek(client(0)), 0) << std::hex << offset;
    }
}

TEST_F(ReportTest, TheInterruptFlagComesBackAsTheCallerHadIt)
{
    PanelRecord* com1 = addPanel(PORT_ID_COM1);
    watchEvents(0x1F);
    std::vector<bool> flagInHandler;
    core::handlerAction = [&] { flagInHandler.push_back(m.interruptFlag()); };
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        m.setInterruptFlag(enabled);
        touch(com1, 100 + 50 * enabled, 100);
        EXPECT_EQ(m.interruptFlag(), enabled);
        lift(com1, 100 + 50 * enabled, 100);
        EXPECT_EQ(m.interruptFlag(), enabled);
    }
    // Each touch pressed, moved and released; the handler ran with
    // interrupts enabled every time.
    EXPECT_EQ(flagInHandler, std::vector<bool>(flagInHandler.size(), true));
    EXPECT_GE(flagInHandler.size(), 4u);
}

} // namespace
