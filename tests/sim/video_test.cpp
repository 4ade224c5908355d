// Scenarios for the display adapter model: the EGA/VGA write and read modes
// through the latches, the modes each kind of adapter accepts, and the
// Hercules card's graphics switch and retrace bit.
#include "sim/video.h"

#include <gtest/gtest.h>

#include "pc/hw/hercules.h"
#include "pc/hw/vga.h"

namespace sim {
namespace {

class PlanesTest : public ::testing::Test {
protected:
    PlanesTest() { EXPECT_TRUE(vga.setMode(VIDEO_MODE_VGA_640x480)); }
    void gc(uint8_t index, uint8_t value)
    {
        vga.write(VGA_GC_INDEX, index);
        vga.write(VGA_GC_DATA, value);
    }
    void mapMask(uint8_t planes)
    {
        vga.write(VGA_SEQ_INDEX, VGA_SEQ_MAP_MASK);
        vga.write(VGA_SEQ_DATA, planes);
    }

    Clock clock;
    uint8_t hercules[HERC_PAGE_BYTES] = {};
    VideoAdapter vga{VideoAdapterKind::Vga, clock, hercules};
};

TEST_F(PlanesTest, WriteModeZeroTakesSetResetUnderTheBitMaskAndKeepsTheLatchedRest)
{
    // Byte 0 holds colour 9 in all eight pixels (planes 0 and 3).
    mapMask(0x09);
    vga.writeWindow(0, 0xFF);
    mapMask(VGA_ALL_PLANES);
    gc(VGA_GC_ENABLE_SET_RESET, VGA_ALL_PLANES);
    gc(VGA_GC_SET_RESET, 4);
    gc(VGA_GC_BIT_MASK, 0x81);
    vga.readWindow(0); // latches
    vga.writeWindow(0, 0x00);
    EXPECT_EQ(vga.pixel(0, 0), 4);
    EXPECT_EQ(vga.pixel(7, 0), 4);
    for (int x = 1; x < 7; ++x)
        EXPECT_EQ(vga.pixel(x, 0), 9) << x;
    // Without set/reset the CPU byte goes to the planes; XOR against the latches.
    gc(VGA_GC_ENABLE_SET_RESET, 0);
    gc(VGA_GC_BIT_MASK, 0xFF);
    gc(VGA_GC_DATA_ROTATE, VGA_FUNCTION_XOR << VGA_GC_FUNCTION_SHIFT);
    mapMask(0x02);
    vga.readWindow(0);
    vga.writeWindow(0, 0xF0);
    EXPECT_EQ(vga.pixel(0, 0), 4 ^ 2);
    EXPECT_EQ(vga.pixel(6, 0), 9);
}

TEST_F(PlanesTest, WriteModesOneAndTwoAndTheReadModes)
{
    gc(VGA_GC_MODE, 2); // CPU data bits are the colour
    gc(VGA_GC_BIT_MASK, 0xF0);
    vga.writeWindow(80, 0x0C);
    EXPECT_EQ(vga.pixel(0, 1), 12);
    EXPECT_EQ(vga.pixel(4, 1), 0);

    gc(VGA_GC_MODE, 1); // latches copied whole: byte 80 to byte 81
    vga.readWindow(80);
    vga.writeWindow(81, 0x00);
    EXPECT_EQ(vga.pixel(8, 1), 12);
    EXPECT_EQ(vga.pixel(12, 1), 0);

    gc(VGA_GC_MODE, 0);
    gc(VGA_GC_READ_MAP, 2);
    EXPECT_EQ(vga.readWindow(80), 0xF0);
    gc(VGA_GC_READ_MAP, 0);
    EXPECT_EQ(vga.readWindow(80), 0x00);
    gc(VGA_GC_MODE, 0x08); // read mode 1: where the colour is 12
    gc(VGA_GC_COLOR_COMPARE, 12);
    gc(VGA_GC_COLOR_DONT_CARE, VGA_ALL_PLANES);
    EXPECT_EQ(vga.readWindow(80), 0xF0);
}

TEST(VideoModes, EachAdapterTakesOnlyItsOwnModes)
{
    Clock clock;
    uint8_t page[HERC_PAGE_BYTES] = {};
    struct Case {
        VideoAdapterKind kind;
        uint8_t mode;
        bool accepted;
        int width, height;
    } cases[] = {
        {VideoAdapterKind::Vga, VIDEO_MODE_VGA_640x480, true, 640, 480},
        {VideoAdapterKind::Vga, VIDEO_MODE_EGA_640x350, true, 640, 350},
        {VideoAdapterKind::Vga, VIDEO_MODE_TEXT_COLOUR, true, 0, 0},
        {VideoAdapterKind::Ega, VIDEO_MODE_VGA_640x480, false, 0, 0},
        {VideoAdapterKind::Ega, VIDEO_MODE_EGA_640x350, true, 640, 350},
        {VideoAdapterKind::Hercules, VIDEO_MODE_EGA_640x350, false, 0, 0},
        {VideoAdapterKind::Hercules, VIDEO_MODE_TEXT_MONO, true, 0, 0},
        {VideoAdapterKind::None, VIDEO_MODE_EGA_640x350, false, 0, 0},
        {VideoAdapterKind::None, VIDEO_MODE_TEXT_COLOUR, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " mode " << int(c.mode));
        VideoAdapter adapter(c.kind, clock, page);
        EXPECT_EQ(adapter.setMode(c.mode), c.accepted);
        EXPECT_EQ(adapter.width(), c.width);
        EXPECT_EQ(adapter.height(), c.height);
    }
}

TEST(Hercules, GraphicsNeedTheConfigurationSwitchAndShowPageZero)
{
    Clock clock;
    uint8_t page[HERC_PAGE_BYTES] = {};
    VideoAdapter card(VideoAdapterKind::Hercules, clock, page);
    card.write(HERC_MODE_CONTROL, HERC_MODE_GRAPHICS | HERC_MODE_VIDEO_ON);
    EXPECT_FALSE(card.graphics()) << "an MDA until graphics are allowed";
    card.write(HERC_CONFIG, HERC_CONFIG_ALLOW_GRAPHICS);
    card.write(HERC_MODE_CONTROL, HERC_MODE_GRAPHICS | HERC_MODE_VIDEO_ON);
    ASSERT_TRUE(card.graphics());
    EXPECT_EQ(card.width(), 720);
    EXPECT_EQ(card.height(), 348);
    page[HERC_BANK_BYTES * 3 + HERC_BYTES_PER_ROW * 1 + 2] = 0x01; // row 7, pixel 23
    EXPECT_EQ(card.pixel(23, 7), 1);
    EXPECT_EQ(card.pixel(22, 7), 0);
    EXPECT_TRUE(card.setMode(VIDEO_MODE_TEXT_MONO));
    EXPECT_FALSE(card.graphics());
}

TEST(Hercules, TheRetraceBitFollowsTheFrame)
{
    Clock clock;
    uint8_t page[HERC_PAGE_BYTES] = {};
    VideoAdapter card(VideoAdapterKind::Hercules, clock, page);
    EXPECT_EQ(card.read(HERC_STATUS) & HERC_STATUS_VSYNC, HERC_STATUS_VSYNC);
    clock.advanceTo(VideoAdapter::FRAME - VideoAdapter::RETRACE);
    EXPECT_EQ(card.read(HERC_STATUS) & HERC_STATUS_VSYNC, 0);
    clock.advanceTo(VideoAdapter::FRAME);
    EXPECT_EQ(card.read(HERC_STATUS) & HERC_STATUS_VSYNC, HERC_STATUS_VSYNC);
}

} // namespace
} // namespace sim
