// The INT 33h services through a real INT 33h call: register results and
// outMask, bounds, show and hide, the text cursor in video memory, save and
// restore, and the indicator byte.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/buttons.h"
#include "driver/services.h"
#include "tests/driver/core_fixture.h"

namespace {

using core::DriverFixture;

class ServicesTest : public DriverFixture {
protected:
    ServicesTest() = default;
    explicit ServicesTest(sim::Config c) : DriverFixture(c) {}
    uint16_t cell(uint16_t segment, uint16_t offset) { return peek16(farPtr(segment, offset)); }
    void setCell(uint16_t segment, uint16_t offset, uint16_t w) { poke16(farPtr(segment, offset), w); }
};

TEST_F(ServicesTest, ResetAnswersAndLeavesTheCursorInTheMiddle)
{
    Regs r = mouse(0, 0x1111, 0x2222, 0x3333);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 0x2222);
    EXPECT_EQ(r.dx, 0x3333);
    r = mouse(3, 0x1111);
    EXPECT_EQ(r.ax, 3);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 100);
    r = mouse(0x21);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 2);
}

TEST_F(ServicesTest, CallsWithoutOutputsReturnEveryRegisterUnchanged)
{
    const uint16_t functions[] = {0x01, 0x02, 0x04, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
                                  0x10, 0x11, 0x14, 0x18, 0x20, 0x22, 0x4000, 0x5A50, 0x5A5F, 0xFFFF, 0x8000};
    for (uint16_t f : functions) {
        Regs r = mouse(f, 7, 0x1234, 0x5678, 0x1000, 0x0101, 0x0202);
        EXPECT_EQ(r.ax, f) << std::hex << f;
        EXPECT_EQ(r.bx, 7) << std::hex << f;
        EXPECT_EQ(r.cx, 0x1234) << std::hex << f;
        EXPECT_EQ(r.dx, 0x5678) << std::hex << f;
        EXPECT_EQ(r.es, 0x1000) << std::hex << f;
        EXPECT_EQ(r.si, 0x0101) << std::hex << f;
        EXPECT_EQ(r.di, 0x0202) << std::hex << f;
    }
    for (uint16_t f : {0x05, 0x06}) { // a button number outside 0..1
        Regs r = mouse(f, 2, 0x1234, 0x5678);
        EXPECT_EQ(r.ax, f);
        EXPECT_EQ(r.bx, 2);
        EXPECT_EQ(r.cx, 0x1234);
        EXPECT_EQ(r.dx, 0x5678);
    }
    EXPECT_EQ(mouse(0x15, 0).bx, 83);
}

TEST_F(ServicesTest, PressAndReleaseInfoReportAndRestartTheCounts)
{
    pressAt(BUTTON_RIGHT, 100, 50);
    releaseAt(BUTTON_RIGHT, 110, 60);
    pressAt(BUTTON_RIGHT, 120, 70);
    Regs r = mouse(5, 1);
    EXPECT_EQ(r.ax, 2);
    EXPECT_EQ(r.bx, 2);
    EXPECT_EQ(r.cx, 120);
    EXPECT_EQ(r.dx, 70);
    r = mouse(5, 1);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(r.cx, 120); // the position stays
    r = mouse(6, 1);
    EXPECT_EQ(r.ax, 2);
    EXPECT_EQ(r.bx, 1);
    EXPECT_EQ(r.cx, 110);
    EXPECT_EQ(r.dx, 60);
    EXPECT_EQ(mouse(6, 0).bx, 0);
    mouse(0); // reset clears the counts, not the button
    EXPECT_EQ(mouse(5, 1).bx, 0);
    EXPECT_EQ(mouse(3).bx, 2);
}

TEST_F(ServicesTest, BoundsOrderTheirLimitsAndSetTheExtent)
{
    struct Case {
        uint16_t function, cx, dx;
        int16_t min, max;
        int32_t extent;
    };
    const Case cases[] = {
        {0x07, 639, 0, 0, 639, 640},
        {0x07, 100, 300, 100, 300, 301},
        {0x07, 0xFFF6, 10, -10, 10, 11},
        {0x08, 0, 199, 1, 199, 200},   // below 8 becomes 1
        {0x08, 8, 199, 8, 199, 200},
        {0x08, 7, 479, 1, 479, 480},
        {0x08, 199, 0xFFFB, 1, 199, 200}, // negative too
    };
    for (const Case& c : cases) {
        Regs r = mouse(c.function, 0, c.cx, c.dx);
        EXPECT_EQ(r.ax, c.function);
        bool horizontal = c.function == 0x07;
        EXPECT_EQ(horizontal ? mouseState.minX : mouseState.minY, c.min) << c.cx << "," << c.dx;
        EXPECT_EQ(horizontal ? mouseState.maxX : mouseState.maxY, c.max) << c.cx << "," << c.dx;
        EXPECT_EQ(horizontal ? screenWidth : screenHeight, c.extent) << c.cx << "," << c.dx;
    }
    EXPECT_EQ(mouse(3).cx, 320); // the cursor is not pulled into the bounds
}

TEST_F(ServicesTest, ShowAndHideDoNotNestAndDrawTheTextCursorCell)
{
    const uint16_t at = (12 * 80 + 40) * 2;
    setCell(0xB800, at, 0x0741);
    mouse(1);
    mouse(1);
    EXPECT_EQ(cell(0xB800, at), 0x7041); // attribute XOR 77h, character kept
    mouse(2);
    EXPECT_EQ(cell(0xB800, at), 0x0741);
    EXPECT_EQ(mouseState.cursorShown, 0);
    mouse(0x0A, 0, 0x00FF, 0x2E00); // custom masks
    mouse(0x0A, 1, 0x0000, 0x0000); // hardware cursor: ignored
    mouse(1);
    EXPECT_EQ(cell(0xB800, at), 0x2E41);
}

// A reset takes its own cursor off the screen before it forgets it; a cell
// that no longer shows the cursor (the program redrew its screen, a mode
// set cleared it) is the program's and stays as it is.
TEST_F(ServicesTest, ResetErasesTheCursorItDrewUnlessTheScreenChangedUnderIt)
{
    const uint16_t at = (12 * 80 + 40) * 2;
    struct Case {
        const char* what;
        uint16_t function;
        uint16_t screenMask, cursorMask;
        bool hideFirst;
        uint16_t rewrittenCell; // 0: the cell is left as the cursor made it
        uint16_t expected;
    };
    const Case cases[] = {
        {"reset", 0x00, 0xFFFF, 0x7700, false, 0, 0x0741},
        {"software reset", 0x21, 0xFFFF, 0x7700, false, 0, 0x0741},
        {"custom masks", 0x00, 0x00FF, 0x2E00, false, 0, 0x0741},
        {"screen redrawn", 0x00, 0xFFFF, 0x7700, false, 0x1E58, 0x1E58},
        {"screen cleared", 0x21, 0xFFFF, 0x7700, false, 0x0720, 0x0720},
        {"cursor hidden", 0x00, 0xFFFF, 0x7700, true, 0x1E58, 0x1E58},
    };
    for (const Case& c : cases) {
        setCell(0xB800, at, 0x0741);
        mouse(0x0A, 0, c.screenMask, c.cursorMask);
        mouse(1);
        ASSERT_NE(cell(0xB800, at), 0x0741) << c.what;
        if (c.hideFirst)
            mouse(2);
        if (c.rewrittenCell)
            setCell(0xB800, at, c.rewrittenCell);
        Regs r = mouse(c.function);
        EXPECT_EQ(r.ax, 0xFFFF) << c.what;
        EXPECT_EQ(cell(0xB800, at), c.expected) << c.what;
        EXPECT_EQ(mouseState.cursorDrawn, 0) << c.what;
        EXPECT_EQ(mouseState.cursorShown, 0) << c.what;
        mouse(1); // the next cursor draws afresh and hides cleanly
        mouse(2);
        EXPECT_EQ(cell(0xB800, at), c.expected) << c.what;
    }
}

TEST_F(ServicesTest, SetPositionKeepsAVisibleCursorVisibleAndAHiddenOneHidden)
{
    const uint16_t old = (12 * 80 + 40) * 2, moved = (5 * 80 + 10) * 2;
    setCell(0xB800, old, 0x0741);
    setCell(0xB800, moved, 0x0742);
    watchEvents(0x1F);
    mouse(1);
    mouse(4, 0, 80, 40);
    EXPECT_EQ(cell(0xB800, old), 0x0741);
    EXPECT_EQ(cell(0xB800, moved), 0x7042);
    EXPECT_EQ(mouseState.prevX, 80);
    EXPECT_EQ(mouseState.prevY, 40);
    mouse(2);
    mouse(4, 0, 320, 100);
    EXPECT_EQ(cell(0xB800, old), 0x0741);
    EXPECT_EQ(cell(0xB800, moved), 0x0742);
    Regs r = mouse(3);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 100);
    mouse(4, 0, 0x8000, 0xFFF0); // unclipped
    EXPECT_EQ(mouse(3).cx, 0x8000);
    EXPECT_TRUE(core::events.empty()); // no movement events
}

class TextCursorModes : public ServicesTest, public ::testing::WithParamInterface<uint8_t> {
protected:
    static sim::Config withMode(uint8_t mode)
    {
        sim::Config c;
        c.videoMode = mode;
        return c;
    }
    TextCursorModes() : ServicesTest(withMode(GetParam())) {}
};

TEST_P(TextCursorModes, TheCursorIsATextCellOfTheModesSegment)
{
    uint16_t segment = GetParam() == 7 ? 0xB000 : 0xB800;
    uint16_t other = GetParam() == 7 ? 0xB800 : 0xB000;
    struct Case {
        uint16_t x, y, offset;
    };
    const Case cases[] = {{0, 0, 0}, {639, 199, (24 * 80 + 79) * 2}, {7, 15, 160}, {100, 479, (59 * 80 + 12) * 2}};
    for (const Case& c : cases) {
        setCell(segment, c.offset, 0x1720);
        setCell(other, c.offset, 0x1720);
        mouse(4, 0, c.x, c.y);
        mouse(1);
        EXPECT_EQ(cell(segment, c.offset), 0x6020) << c.x << "," << c.y;
        EXPECT_EQ(cell(other, c.offset), 0x1720);
        mouse(2);
        EXPECT_EQ(cell(segment, c.offset), 0x1720);
    }
}
INSTANTIATE_TEST_SUITE_P(VideoModes, TextCursorModes, ::testing::Values(uint8_t(3), uint8_t(7), uint8_t(0x12)));

TEST_F(ServicesTest, CursorWritesStayInsideTextMemory)
{
    // A position far off the screen wraps inside the 32 KiB text window.
    uint8_t* beyond = m.physical(0xB8000 + 0x8000);
    std::memset(beyond, 0xEE, 0x8000);
    for (uint16_t x : {uint16_t(0x7FFF), uint16_t(0xFFF8), uint16_t(0x8000)}) {
        mouse(4, 0, x, 0x7FFF);
        mouse(1);
        mouse(2);
    }
    for (int i = 0; i < 0x8000; ++i)
        ASSERT_EQ(beyond[i], 0xEE) << i;

    // A cursor cell restored from a client's buffer is only written if it is one.
    mouse(1);
    FarPtr buffer = client(0x200);
    mouse(0x16, 0, 0, buffer.offset, buffer.segment);
    poke16(farAdd(buffer, 8 + 13), 0x0300);            // cursorCell offset
    poke16(farAdd(buffer, 8 + 15), core::CLIENT_SEGMENT); // segment
    poke16(client(0x300), 0xABCD);
    mouse(0x17, 0, 0, buffer.offset, buffer.segment);
    mouse(2);
    EXPECT_EQ(peek16(client(0x300)), 0xABCD);
}

TEST_F(ServicesTest, SaveThenRestoreBringsBackStateAndExtentExactly)
{
    FarCode handler = core::eventHandlerAddress();
    mouse(0x07, 0, 10, 300);
    mouse(0x08, 0, 20, 150);
    mouse(0x0A, 0, 0x00FF, 0x1200);
    mouse(0x0C, 0, 0x06, handler.offset, handler.segment);
    mouse(0x10, 0, 1, 2, 0, 3, 4);
    mouse(4, 0, 33, 44);
    pressAt(BUTTON_LEFT, 5, 6);
    SaveBuffer before{screenWidth, screenHeight, mouseState};

    FarPtr buffer = client(0x400);
    EXPECT_EQ(mouse(0x16, 0, 0, buffer.offset, buffer.segment).ax, 0x16);
    EXPECT_EQ(peek16(buffer), 301);
    EXPECT_EQ(peek16(farAdd(buffer, 4)), 151);
    EXPECT_EQ(peek16(farAdd(buffer, 8)), 33); // curX
    EXPECT_EQ(peek16(farAdd(buffer, 8 + 23)), 0x06); // eventMask
    mouse(0);
    mouse(0x07, 0, 0, 99);
    mouse(0x17, 0, 0, buffer.offset, buffer.segment);
    SaveBuffer after{screenWidth, screenHeight, mouseState};
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(ServicesTest, TheIndicatorByteFollowsTheShownFlag)
{
    FarPtr visible = client(0x10), letter = client(0x11);
    poke(visible, 0x55);
    mouse(PRIV_SET_INDICATOR, visible.offset, letter.offset, visible.segment);
    EXPECT_EQ(peek(visible), 0x55); // registering writes nothing
    mouse(1);
    EXPECT_EQ(peek(visible), 1);
    FarPtr buffer = client(0x400);
    mouse(0x16, 0, 0, buffer.offset, buffer.segment);
    mouse(2);
    EXPECT_EQ(peek(visible), 0);
    mouse(0x17, 0, 0, buffer.offset, buffer.segment);
    EXPECT_EQ(peek(visible), 1);
    mouse(0);
    EXPECT_EQ(peek(visible), 0);
}

TEST_F(ServicesTest, ConditionalOffOrdersItsCornersAndResetDisarmsIt)
{
    mouse(0x10, 0, 50, 0xFFFE, 0, 10, 20);
    EXPECT_EQ(mouseState.offLeft, 10);
    EXPECT_EQ(mouseState.offRight, 50);
    EXPECT_EQ(mouseState.offTop, -2);
    EXPECT_EQ(mouseState.offBottom, 20);
    EXPECT_EQ(mouseState.offActive, 1);
    mouse(0);
    EXPECT_EQ(mouseState.offActive, 0);
}

} // namespace
