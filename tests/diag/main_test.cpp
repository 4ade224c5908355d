// touchdiag's frame: start-up without KORIN (Fatal Error) and with it (Driver
// Info, the automatic selection, the status line), the menus at their
// rectangles with their texts and colours, File > Open and its marks, the
// About window, operation by touch, and shut-down.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/diag/diag_fixture.h"

namespace {

using diagtest::Session;
using diagtest::expectFrame;
using namespace kit;

constexpr uint8_t GREY_BLUE = 0x17, YELLOW_BLUE = 0x1E, YELLOW_MAGENTA = 0x5E, WHITE_BLUE = 0x1F;
constexpr uint8_t WHITE_RED = 0x4F, YELLOW_RED = 0x4E, WHITE_CYAN = 0x3F, BLUE_CYAN = 0x31, DESKTOP = 0x71;

void expectDesktopAt(Screen& s, int row, int column)
{
    EXPECT_EQ(s.ch(row, column), '\xB1') << row << "," << column;
    EXPECT_EQ(s.attr(row, column), DESKTOP) << row << "," << column;
}

void expectClearedScreen(Screen& s)
{
    for (int row = 1; row <= 25; ++row) {
        ASSERT_EQ(s.text(row, 1, 80), std::string(80, ' ')) << row;
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(s.attr(row, column), 0x07) << row << "," << column;
    }
}

TEST(FatalError, WithoutKorinTheWindowShowsAndTheProgramEndsCleanly)
{
    for (bool mouseDriver : {true, false}) {
        sim::Config config;
        config.mouseDriverPresent = mouseDriver;
        Session s(config);
        s.look([&] {
            Screen& sc = s.screen;
            expectFrame(sc, 8, 27, 14, 54, true, WHITE_RED);
            EXPECT_EQ(sc.text(8, 34, 13), " Fatal Error ");
            EXPECT_EQ(sc.attr(8, 34), YELLOW_RED);
            EXPECT_EQ(sc.text(11, 31, 20), "Driver NOT installed");
            EXPECT_EQ(sc.attr(11, 31), YELLOW_RED);
            EXPECT_EQ(sc.attr(9, 28), YELLOW_RED);
            expectDesktopAt(sc, 4, 1);
            expectDesktopAt(sc, 24, 80);
            expectDesktopAt(sc, 15, 40);
            EXPECT_EQ(sc.text(25, 1, 80), std::string(80, ' '));
            EXPECT_EQ(sc.attr(25, 1), WHITE_BLUE);
            EXPECT_EQ(sc.ch(1, 1), '\xDA');
            EXPECT_EQ(s.pc.m.cursorShape(), 0x1000);
        });
        if (mouseDriver)
            s.look([&] { s.saveScreen("fatal_error"); });
        s.key(BIOS_ENTER);
        sim::RunResult r = s.run();
        EXPECT_EQ(r.exitCode, 0);
        expectClearedScreen(s.screen);
        EXPECT_EQ(s.pc.m.cursorShape(), 0x0607);
        EXPECT_EQ(s.pc.m.cursorPosition(), 0);
        EXPECT_FALSE(std::filesystem::exists(s.pc.m.hostPath(diagtest::SETTINGS)));
        EXPECT_EQ(r.output, "");
    }
}

TEST(DriverInfo, OnePanelOnCom2IsShownMarkedAndSelected)
{
    Session s;
    s.pc.serial(1);
    ASSERT_TRUE(s.pc.run("KORIN").resident);
    s.pc.m.writeFile(diagtest::SETTINGS, "untouched\r\n");
    Screen& sc = s.screen;
    s.look([&] {
        expectFrame(sc, 8, 28, 14, 53, true, WHITE_CYAN);
        EXPECT_EQ(sc.text(8, 29, 24), "\xCD\xCD\xCD\xCD\xCD Driver Info \xCD\xCD\xCD\xCD\xCD\xCD");
        EXPECT_EQ(sc.attr(8, 35), WHITE_CYAN);
        EXPECT_EQ(sc.text(10, 32, 17), "Panel(s) found at");
        EXPECT_EQ(sc.attr(10, 32), BLUE_CYAN);
        EXPECT_EQ(sc.text(12, 29, 24), "         *COM2:         ");
        EXPECT_EQ(sc.attr(12, 38), BLUE_CYAN);
        EXPECT_EQ(sc.text(13, 29, 24), std::string(24, ' '));
    });
    s.look([&] { s.saveScreen("driver_info"); });
    s.key(BIOS_ENTER);
    s.look([&] {
        expectDesktopAt(sc, 12, 38);
        EXPECT_EQ(sc.text(25, 1, 80), "  Connect to COM2 automatically" + std::string(42, ' ') + "[COM2] ");
        EXPECT_EQ(sc.attr(25, 3), WHITE_BLUE);
        EXPECT_EQ(sc.attr(25, 74), WHITE_BLUE);
    });
    s.look([&] { s.saveScreen("main"); });
    // Escape on the bar does nothing; File > Open shows the mark on COM2.
    s.key(BIOS_ESCAPE).keys("f");
    s.look([&] {
        expectFrame(sc, 3, 2, 6, 14, false, GREY_BLUE);
        EXPECT_EQ(sc.text(4, 3, 11), " Open    \x10 ");
        EXPECT_EQ(sc.text(5, 3, 11), " Exit      ");
        EXPECT_EQ(sc.attr(4, 3), YELLOW_MAGENTA);
        EXPECT_EQ(sc.attr(4, 13), YELLOW_MAGENTA);
        EXPECT_EQ(sc.attr(5, 3), YELLOW_BLUE);
        EXPECT_EQ(sc.attr(2, 3), YELLOW_MAGENTA); // "File" on the bar
    });
    s.keys("c");
    s.look([&] {
        expectFrame(sc, 5, 4, 9, 12, false, GREY_BLUE);
        EXPECT_EQ(sc.text(6, 5, 7), "  COM1 ");
        EXPECT_EQ(sc.text(7, 5, 7), " *COM2 ");
        EXPECT_EQ(sc.text(8, 5, 7), "  PS2  ");
        EXPECT_EQ(sc.attr(6, 5), YELLOW_MAGENTA);
    });
    s.look([&] { s.saveScreen("port_choice"); });
    // No panel on COM1: a beep and the submenu stays.
    s.keys("0");
    s.look([&] {
        EXPECT_EQ(diagtest::count(s.pc.m.console(), '\a'), 1u);
        EXPECT_EQ(sc.text(7, 5, 7), " *COM2 ");
        EXPECT_EQ(sc.attr(6, 5), YELLOW_MAGENTA);
    });
    // Escape goes back to the File menu, which runs again with Open highlighted.
    s.key(BIOS_ESCAPE);
    s.look([&] {
        expectDesktopAt(sc, 8, 10);
        expectFrame(sc, 3, 2, 6, 14, false, GREY_BLUE);
        EXPECT_EQ(sc.attr(4, 3), YELLOW_MAGENTA);
    });
    s.key(BIOS_DOWN).key(BIOS_ENTER);
    sim::RunResult r = s.run();
    EXPECT_EQ(r.exitCode, 0);
    expectClearedScreen(sc);
    EXPECT_EQ(s.pc.m.readFile(diagtest::SETTINGS), "untouched\r\n");
}

TEST(DriverInfo, TwoPanelsAreListedBottomUpAndTheLastRecordIsSelected)
{
    Session s;
    s.pc.serial(0);
    s.pc.ps2();
    ASSERT_TRUE(s.pc.run("KORIN").resident);
    Screen& sc = s.screen;
    s.look([&] {
        expectFrame(sc, 8, 28, 15, 53, true, WHITE_CYAN);
        EXPECT_EQ(sc.text(12, 38, 6), "*COM1:");
        EXPECT_EQ(sc.text(13, 38, 6), " PS2: ");
        EXPECT_EQ(sc.text(14, 29, 24), std::string(24, ' '));
    });
    s.key(BIOS_ENTER);
    s.look([&] {
        EXPECT_EQ(sc.text(25, 3, 29), "Connect to COM1 automatically");
        EXPECT_EQ(sc.text(25, 74, 6), "[COM1]");
    });
    // File > Open > PS2 selects the other panel and closes both menus.
    s.keys("fc");
    s.look([&] {
        EXPECT_EQ(sc.text(6, 5, 7), " *COM1 ");
        EXPECT_EQ(sc.text(7, 5, 7), "  COM2 ");
        EXPECT_EQ(sc.text(8, 5, 7), " *PS2  ");
    });
    s.keys("2");
    s.look([&] {
        EXPECT_EQ(sc.text(25, 1, 80), "  Connect to PS2" + std::string(57, ' ') + "[ PS2] ");
        expectDesktopAt(sc, 4, 2);
        expectDesktopAt(sc, 7, 6);
    });
    s.keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
    EXPECT_EQ(diagtest::count(s.pc.m.console(), '\a'), 0u);
}

TEST(Menus, EachPullDownAtItsRectangleWithItsItemsAndTheRememberedHighlight)
{
    Session s;
    s.pc.serial(0);
    ASSERT_TRUE(s.pc.run("KORIN").resident);
    Screen& sc = s.screen;
    s.key(BIOS_ENTER).keys("o");
    s.look([&] {
        expectFrame(sc, 3, 10, 6, 32, false, GREY_BLUE);
        EXPECT_EQ(sc.text(4, 11, 21), " Mouse Mode        \x10 ");
        EXPECT_EQ(sc.text(5, 11, 21), " Panel Mapping...    ");
        EXPECT_EQ(sc.attr(4, 31), YELLOW_MAGENTA);
        EXPECT_EQ(sc.attr(5, 11), YELLOW_BLUE);
    });
    s.key(BIOS_ESCAPE).keys("t");
    s.look([&] {
        expectDesktopAt(sc, 4, 11);
        expectFrame(sc, 3, 19, 8, 42, false, GREY_BLUE);
        EXPECT_EQ(sc.text(4, 20, 22), " 5pt Calibration      ");
        EXPECT_EQ(sc.text(5, 20, 22), " 25pt Linearization   ");
        EXPECT_EQ(sc.text(6, 20, 22), " Draw Test            ");
        EXPECT_EQ(sc.text(7, 20, 22), " Terminal             ");
        EXPECT_EQ(sc.attr(2, 21), YELLOW_MAGENTA); // "Tools" on the bar
    });
    s.look([&] { s.saveScreen("tools_menu"); });
    s.key(BIOS_DOWN).key(BIOS_DOWN).key(BIOS_ESCAPE).key(BIOS_RIGHT).key(BIOS_ENTER);
    s.look([&] {
        expectFrame(sc, 3, 67, 5, 80, false, GREY_BLUE);
        EXPECT_EQ(sc.text(4, 68, 12), " About...   ");
        EXPECT_EQ(sc.attr(2, 75), YELLOW_MAGENTA); // "Help"
    });
    s.key(BIOS_ESCAPE).key(BIOS_LEFT).key(BIOS_ENTER);
    s.look([&] {
        EXPECT_EQ(sc.attr(6, 20), YELLOW_MAGENTA); // Draw Test, as the menu was left
        EXPECT_EQ(sc.attr(4, 20), YELLOW_BLUE);
    });
    s.key(BIOS_LEFT); // the Tools menu gives Left back: it closes
    s.keys("ha");
    s.look([&] {
        expectFrame(sc, 7, 20, 17, 60, true, WHITE_CYAN);
        EXPECT_EQ(sc.text(7, 36, 8), " Lumora ");
        EXPECT_EQ(sc.attr(7, 36), WHITE_CYAN);
        EXPECT_EQ(sc.text(9, 25, 31), "Touch Screen Diagnostic Utility");
        EXPECT_EQ(sc.attr(9, 25), BLUE_CYAN);
        EXPECT_EQ(sc.text(10, 21, 39), std::string(39, ' '));
        EXPECT_EQ(sc.text(11, 31, 19), "Version 3.0.1.05.00");
    });
    s.look([&] { s.saveScreen("about"); });
    s.key(BIOS_ESCAPE);
    s.look([&] {
        expectDesktopAt(sc, 9, 25);
        expectDesktopAt(sc, 4, 70); // the Help menu closed with the window
    });
    s.keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
}

TEST(Touch, TouchdiagIsOperatedByTouch)
{
    Session s;
    sim::ControllerLink& com1 = s.pc.serial(0);
    ASSERT_TRUE(s.pc.run("KORIN").resident);
    Screen& sc = s.screen;
    s.tap(com1, 12, 40); // acknowledges Driver Info
    s.tap(com1, 2, 4);   // "File" on the bar
    s.look([&] { expectFrame(sc, 3, 2, 6, 14, false, GREY_BLUE); });
    s.tap(com1, 12, 60); // outside: the File menu closes
    s.look([&] { expectDesktopAt(sc, 4, 3); });
    s.tap(com1, 2, 4);
    s.tap(com1, 5, 8); // Exit
    sim::RunResult r = s.run();
    EXPECT_EQ(r.exitCode, 0);
    expectClearedScreen(sc);
}

} // namespace
