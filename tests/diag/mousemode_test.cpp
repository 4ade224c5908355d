// Option > Mouse Mode with KORIN resident: the mark on the current mode,
// mode changes written into KORIN's block and into korin.ini at exit, the
// parameters dialog writing KORIN's values on OK and nothing on Cancel.
#include <gtest/gtest.h>

#include <cstddef>

#include "tests/diag/diag_fixture.h"

namespace {

using diagtest::Session;
using diagtest::expectFrame;
using namespace kit;

constexpr uint8_t GREY_BLUE = 0x17, YELLOW_BLUE = 0x1E;

class MouseModeTest : public ::testing::Test {
protected:
    MouseModeTest()
    {
        s.pc.serial(0);
        EXPECT_TRUE(s.pc.run("KORIN").resident);
        Regs r = s.pc.mouse(PRIV_GET_MODE_BLOCK);
        block = farPtr(r.dx, r.bx);
        s.pc.m.writeFile(diagtest::SETTINGS, "untouched\r\n");
        s.key(BIOS_ENTER); // Driver Info
    }
    uint16_t field(size_t offset) { return s.pc.read16(farAdd(block, uint16_t(offset))); }
    void setField(size_t offset, uint16_t v) { s.pc.write16(farAdd(block, uint16_t(offset)), v); }
    std::string settings() { return s.pc.m.readFile(diagtest::SETTINGS); }
    static std::string file(const char* mode, int select, int click, int inPlaceX, int inPlaceY)
    {
        return std::string("[MouseMode]\r\nMode = ") + mode + "\r\nSelectDelay = " + std::to_string(select)
               + "\r\nClickDelay = " + std::to_string(click) + "\r\nInPlaceX = " + std::to_string(inPlaceX)
               + "\r\nInPlaceY = " + std::to_string(inPlaceY) + "\r\n\r\n[Mapping]\r\nCOM1 = 0, 0, 1000, 1000, 0\r\n";
    }

    Session s;
    Screen& sc = s.screen;
    FarPtr block{};
};

TEST_F(MouseModeTest, TheCurrentModeIsMarkedAndChoosingItAgainChangesNothing)
{
    setField(offsetof(MouseModeBlock, mode), MODE_CLICK);
    s.keys("om");
    s.look([&] {
        expectFrame(sc, 5, 12, 10, 31, false, GREY_BLUE);
        EXPECT_EQ(sc.text(6, 13, 18), "  Button Mode     ");
        EXPECT_EQ(sc.text(7, 13, 18), "  Drawing Mode    ");
        EXPECT_EQ(sc.text(8, 13, 18), " *Click Mode      ");
        EXPECT_EQ(sc.text(9, 13, 18), "  parameters...   ");
        EXPECT_EQ(sc.attr(6, 13), 0x5E);
        EXPECT_EQ(sc.attr(7, 13), YELLOW_BLUE);
    });
    s.look([&] { s.saveScreen("mouse_mode"); });
    s.keys("c");
    s.look([&] {
        EXPECT_EQ(sc.text(25, 3, 20), "Click mode selected ");
        EXPECT_EQ(sc.ch(8, 14), '\xB1'); // both menus closed
    });
    s.keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
    EXPECT_EQ(field(offsetof(MouseModeBlock, mode)), MODE_CLICK);
    EXPECT_EQ(settings(), "untouched\r\n");
}

TEST_F(MouseModeTest, ANewModeGoesIntoKorinAtOnceAndIntoTheFileAtExit)
{
    s.keys("om");
    s.look([&] { EXPECT_EQ(sc.text(6, 13, 3), " *B"); });
    s.keys("s");
    s.look([&] {
        EXPECT_EQ(sc.text(25, 3, 21), "Drawing mode selected");
        EXPECT_EQ(field(offsetof(MouseModeBlock, mode)), MODE_SELECT);
    });
    // Escape in the submenu goes back to the Option menu, which runs again.
    s.keys("om");
    s.look([&] { EXPECT_EQ(sc.text(7, 13, 3), " *D"); });
    s.key(BIOS_ESCAPE);
    s.look([&] {
        EXPECT_EQ(sc.ch(8, 14), '\xB1');
        expectFrame(sc, 3, 10, 6, 32, false, GREY_BLUE);
    });
    s.key(BIOS_ESCAPE).keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
    EXPECT_EQ(field(offsetof(MouseModeBlock, mode)), MODE_SELECT);
    EXPECT_EQ(settings(), file("Select", 32, 32, 8, 8));
}

TEST(MouseModeSave, ASettingsFileThatCannotBeWrittenIsNamedAndKeptWhole)
{
    struct Case {
        const char* name;
        void (*spoil)(sim::Machine&);
    };
    const Case cases[] = {
        {"read-only", [](sim::Machine& m) { m.setReadOnly(diagtest::SETTINGS, true); }},
        {"full", [](sim::Machine& m) { m.setFreeBytes('C', 30); }},
        {"write-protected", [](sim::Machine& m) { m.setDriveState('C', sim::DriveState::WriteProtected); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session t;
        t.pc.serial(0);
        ASSERT_TRUE(t.pc.run("KORIN").resident);
        t.pc.m.writeFile(diagtest::SETTINGS, "[Mapping]\r\nCOM1 = 10, 20, 990, 980, 2\r\n");
        c.spoil(t.pc.m);
        t.key(BIOS_ENTER).keys("oms").keys("fe");
        t.look([&] { EXPECT_EQ(t.screen.text(25, 3, 44), "Can not write korin.ini: settings NOT saved "); });
        t.key(BIOS_ENTER);
        sim::RunResult r = t.run();
        EXPECT_EQ(r.termination, sim::Termination::Normal);
        t.pc.m.setDriveState('C', sim::DriveState::Ready);
        EXPECT_EQ(t.pc.m.readFile(diagtest::SETTINGS), "[Mapping]\r\nCOM1 = 10, 20, 990, 980, 2\r\n");
        EXPECT_EQ(t.pc.m.readFile("C:\\TOUCH\\KORIN.$$$"), "");
    }
}

TEST_F(MouseModeTest, TheParametersDialogWritesKorinOnOkAndNothingOnCancel)
{
    setField(offsetof(MouseModeBlock, inPlaceY), 12);
    s.keys("omm");
    s.look([&] {
        expectFrame(sc, 6, 25, 13, 55, true, GREY_BLUE);
        EXPECT_EQ(sc.text(6, 28, 23), " Mouse Mode Parameters ");
        EXPECT_EQ(sc.attr(6, 28), YELLOW_BLUE);
        EXPECT_EQ(sc.text(13, 25, 31), "\xC8\xCD [  OK  ] \xCD\xCD\xCD\xCD\xCD\xCD\xCD [Cancel] \xCD\xBC");
        EXPECT_EQ(sc.text(8, 27, 26), "   Drawing Delay: \x11\x11  32\x10\x10");
        EXPECT_EQ(sc.text(11, 27, 26), "   InPlace:        [   8] ");
        EXPECT_EQ(sc.text(25, 3, 32), "Read parameters from driver...OK");
    });
    s.look([&] { s.saveScreen("parameters"); });
    s.key(BIOS_RIGHT).key(BIOS_ESCAPE);
    s.look([&] {
        EXPECT_EQ(sc.text(25, 3, 21), "Parameters NOT saved ");
        expectFrame(sc, 5, 12, 10, 31, false, GREY_BLUE); // the submenu stays
        EXPECT_EQ(field(offsetof(MouseModeBlock, selectDelay)), 32);
    });
    // InPlace loaded as 8: one Right makes it 9, which OK stores for both axes.
    s.keys("m").key(BIOS_DOWN).key(BIOS_DOWN).key(BIOS_RIGHT).key(BIOS_ENTER);
    s.look([&] {
        EXPECT_EQ(sc.text(25, 3, 17), "Parameters saved ");
        EXPECT_EQ(field(offsetof(MouseModeBlock, inPlaceX)), 9);
        EXPECT_EQ(field(offsetof(MouseModeBlock, inPlaceY)), 9);
        EXPECT_EQ(field(offsetof(MouseModeBlock, selectDelay)), 32);
        EXPECT_EQ(sc.ch(6, 13), '\xB1'); // OK closed the submenu too
    });
    s.keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
    EXPECT_EQ(settings(), file("Normal", 32, 32, 9, 9));
}

TEST_F(MouseModeTest, ACancelledDialogLeavesTheSecondInPlaceValueAsKorinHasIt)
{
    // KORIN's InPlace values differ; a cancelled dialog copies nothing, so a
    // later mode change writes the file with KORIN's own pair.
    setField(offsetof(MouseModeBlock, inPlaceY), 12);
    s.keys("omm").key(BIOS_ESCAPE).keys("s");
    s.look([&] { EXPECT_EQ(sc.text(25, 3, 21), "Drawing mode selected"); });
    s.keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
    EXPECT_EQ(field(offsetof(MouseModeBlock, inPlaceY)), 12);
    EXPECT_EQ(settings(), file("Select", 32, 32, 8, 12));
}

} // namespace
