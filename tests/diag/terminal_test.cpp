// The terminal with KORIN resident: its windows and titles, the command
// line (sending, editing, the 136-character limit), the views switched by
// touching their titles, Hex line breaks and decoded reports.
#include <gtest/gtest.h>

#include <cstdio>

#include "sim/uart8250.h"
#include "tests/diag/diag_fixture.h"

namespace {

using diagtest::Session;
using diagtest::expectFrame;
using namespace kit;

constexpr uint8_t GREY_BLUE = 0x17, BLUE_GREY = 0x71, YELLOW_BLUE = 0x1E;

// Records what the PC sends on COM1 after KORIN's start-up and passes it on
// to the controller.
struct Wire : sim::SerialPeer {
    sim::ControllerLink* link = nullptr;
    std::vector<uint8_t> bytes;
    void fromPc(uint8_t byte, uint32_t baud) override
    {
        bytes.push_back(byte);
        link->fromPc(byte, baud);
    }
};

class TerminalTest : public ::testing::Test {
protected:
    explicit TerminalTest(sim::Config config = {}) : s(config), com1(s.pc.serial(0))
    {
        EXPECT_TRUE(s.pc.run("KORIN").resident);
        wire.link = &com1;
        s.pc.m.uart(0).attach(&wire);
        s.key(BIOS_ENTER); // Driver Info
    }
    // Bytes from the controller, as they are, through KORIN's capture.
    void inject(std::vector<uint8_t> bytes)
    {
        s.look([this, bytes] {
            emu::Faults& faults = com1.controller().faults();
            for (uint8_t b : bytes) {
                faults.noisePattern = {b};
                faults.injectNoise(1);
            }
            com1.play(startup::script("wait 1ms\n"));
        });
    }
    // Steps in which the test only lets the time pass.
    void idle(size_t steps)
    {
        for (size_t i = 0; i < steps; ++i)
            s.look([] {});
    }
    // Long enough for `bytes` injected bytes to arrive at 9600 baud, with room to show them.
    void idleFor(size_t bytes) { idle(bytes * 3 / 2 / 50 + 10); }
    size_t beeps() { return diagtest::count(s.pc.m.console(), '\a'); }
    std::string inside(int row) { return s.screen.text(9 + row, 7, 68); }
    std::string padded(const std::string& t) { return t + std::string(68 - t.size(), ' '); }

    Wire wire; // outlives the machine that calls it
    Session s;
    sim::ControllerLink& com1;
    Screen& sc = s.screen;
};

TEST_F(TerminalTest, WindowsTitlesAndTheCommandLine)
{
    s.keys("tt");
    s.look([&] {
        expectFrame(sc, 3, 4, 23, 77, true, GREY_BLUE);
        EXPECT_EQ(sc.text(3, 35, 10), " Terminal ");
        EXPECT_EQ(sc.attr(3, 35), YELLOW_BLUE);
        expectFrame(sc, 4, 6, 7, 75, false, GREY_BLUE);
        EXPECT_EQ(sc.text(7, 32, 16), " [Send Command] ");
        expectFrame(sc, 9, 6, 22, 75, false, GREY_BLUE);
        EXPECT_EQ(sc.text(22, 31, 18), " [Close Terminal] ");
        EXPECT_EQ(sc.text(9, 8, 7), " [Raw] ");
        EXPECT_EQ(sc.attr(9, 8), BLUE_GREY);
        EXPECT_EQ(sc.text(9, 38, 5), " Hex ");
        EXPECT_EQ(sc.attr(9, 38), GREY_BLUE);
        EXPECT_EQ(sc.text(9, 66, 8), " Lumora ");
        EXPECT_EQ(sc.attr(9, 73), GREY_BLUE);
        EXPECT_EQ(sc.text(8, 5, 72), std::string(72, ' '));
        EXPECT_EQ(s.pc.m.cursorShape(), 0x0607);
        EXPECT_EQ(s.pc.m.cursorPosition(), 0x0406);
    });
    // Enter and Tab on an empty line send nothing; J, x and Enter send 4 bytes.
    s.key(BIOS_ENTER).key(BIOS_TAB).keys("Jx");
    s.look([&] {
        EXPECT_EQ(sc.text(5, 7, 4), "Jx  ");
        EXPECT_EQ(s.pc.m.cursorPosition(), 0x0408);
        EXPECT_TRUE(wire.bytes.empty());
    });
    s.key(BIOS_ENTER);
    s.look([&] { EXPECT_EQ(sc.text(5, 7, 4), "    "); });
    // Backspace drops a character, Tab empties the line.
    s.keys("ab").key(0x0E08);
    s.look([&] { EXPECT_EQ(sc.text(5, 7, 3), "a  "); });
    s.key(BIOS_TAB);
    s.look([&] { EXPECT_EQ(sc.text(5, 7, 3), "   "); });
    // 136 characters fill both rows; the 137th beeps and is not added.
    s.keys(std::string(68, 'q') + std::string(68, 'r'));
    s.look([&] {
        EXPECT_EQ(sc.text(5, 7, 68), std::string(68, 'q'));
        EXPECT_EQ(sc.text(6, 7, 68), std::string(68, 'r'));
        EXPECT_EQ(s.pc.m.cursorPosition(), 0x0606); // the next row's first cell
        EXPECT_EQ(beeps(), 0u);
    });
    s.keys("s");
    s.look([&] {
        EXPECT_EQ(beeps(), 1u);
        EXPECT_EQ(sc.text(6, 7, 68), std::string(68, 'r'));
    });
    // Escape with text clears it; the second Escape closes the terminal.
    s.key(BIOS_ESCAPE);
    s.look([&] {
        EXPECT_EQ(sc.text(5, 7, 68), std::string(68, ' '));
        expectFrame(sc, 3, 4, 23, 77, true, GREY_BLUE);
    });
    s.key(0x3B00); // an extended key beeps
    s.key(BIOS_ESCAPE);
    s.look([&] {
        EXPECT_EQ(beeps(), 2u);
        EXPECT_EQ(sc.ch(12, 40), '\xB1');
        EXPECT_EQ(sc.ch(5, 20), '\xB1'); // the Tools menu closed too
        EXPECT_EQ(s.pc.m.cursorShape(), 0x1000);
    });
    s.keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
    EXPECT_EQ(wire.bytes, (std::vector<uint8_t>{0x01, 'J', 0x0D, 'x'}));
}

TEST_F(TerminalTest, RawHexAndDecodedViews)
{
    s.keys("tt");
    inject({'O', 'K', 0x01, 0x0D});
    s.look([&] { EXPECT_EQ(inside(1), padded("OK\x01\x0D")); });
    // A touch on the Hex title switches the view; the touch's own reports
    // are captured too, so the terminal is reopened on a clean box.
    s.tap(com1, 9, 38);
    s.look([&] {
        EXPECT_EQ(sc.attr(9, 41), BLUE_GREY); // (9, 38) holds the mouse cursor
        EXPECT_EQ(sc.attr(9, 8), GREY_BLUE);
    });
    s.key(BIOS_ESCAPE).keys("tt");
    std::vector<uint8_t> counting;
    for (uint8_t b = 0; b < 23; ++b)
        counting.push_back(uint8_t(b * 11 % 128));
    inject(counting);
    s.look([&] {
        std::string first;
        for (int i = 0; i < 22; ++i) {
            char hex[4];
            snprintf(hex, sizeof hex, "%02X ", counting[size_t(i)]);
            first += hex;
        }
        EXPECT_EQ(inside(1), padded(first));
        char last[4];
        snprintf(last, sizeof last, "%02X ", counting[22]);
        EXPECT_EQ(inside(2), padded(last));
    });
    // The Lumora view decodes reports: "D" on the first of a touch.
    s.tap(com1, 9, 70);
    s.key(BIOS_ESCAPE).keys("tt");
    inject({0xD0, 0x10, 0x00, 0x20, 0x00});
    inject({0xD0, 0x10, 0x08, 0x20, 0x10});
    inject({0x90, 0x01, 0x02, 0x80, 0x10, 0x00, 0x20, 0x00});
    inject({0xD0, 0x00, 0x08, 0x00, 0x10}); // a new touch after the lift-off
    inject({0x01, 'A', 0x0D});
    s.look([&] {
        EXPECT_EQ(sc.attr(9, 66), BLUE_GREY);
        EXPECT_EQ(inside(1), padded("D  256  512"));
        EXPECT_EQ(inside(2), padded("   257  514"));
        EXPECT_EQ(inside(3), padded("U  256  512"));
        EXPECT_EQ(inside(4), padded("D    1    2"));
        EXPECT_EQ(inside(5), padded("SOH A CR"));
        EXPECT_EQ(inside(6), padded(""));
    });
    s.look([&] { s.saveScreen("terminal"); });
    s.key(BIOS_ESCAPE).keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
}

// A stream that fills the receive box and scrolls it, in each view: the
// bytes are drawn with interrupts enabled, so that neither KORIN's port nor
// any other device waits for the drawing. What keeps the flag clear then is
// taking the bytes and KORIN's own interrupt and mouse calls, under a dozen
// platform calls, where scrolling the box alone takes about 90.
TEST_F(TerminalTest, EveryViewDrawsAScrollingStreamWithInterruptsEnabled)
{
    constexpr sim::Time LONGEST_OFF = 40 * sim::US; // 40 platform calls
    auto hexOf = [](const std::vector<uint8_t>& bytes, size_t from, size_t to) {
        std::string text;
        for (size_t i = from; i < to; ++i) {
            char hex[4];
            snprintf(hex, sizeof hex, "%02X ", bytes[i]);
            text += hex;
        }
        return text;
    };
    struct View {
        const char* name;
        int titleColumn;
        std::vector<uint8_t> stream;
        std::string row11, row12; // the box's last two rows afterwards
    };
    std::vector<View> views;
    // Raw: 68 characters a row, 13 rows and 20 more scroll the box twice.
    std::vector<uint8_t> letters;
    for (size_t i = 0; i < 68 * 13 + 20; ++i)
        letters.push_back(uint8_t('A' + i % 26));
    views.push_back({"Raw", 9, letters, std::string(letters.begin() + 816, letters.begin() + 884),
                     std::string(letters.begin() + 884, letters.end())});
    // Hex: 22 bytes a row.
    std::vector<uint8_t> counting;
    for (size_t i = 0; i < 22 * 13 + 5; ++i)
        counting.push_back(uint8_t(i * 7 % 128));
    views.push_back({"Hex", 39, counting, hexOf(counting, 264, 286), hexOf(counting, 286, counting.size())});
    // Lumora: a row for each report, a lift-off report each, which only moves
    // KORIN's cursor to the middle of the box.
    std::vector<uint8_t> reports;
    for (uint8_t i = 0; i < 14; ++i)
        for (uint8_t b : {uint8_t(0x80), uint8_t(0x28), i, uint8_t(0x2C), uint8_t(0)})
            reports.push_back(b);
    char lastReport[16];
    snprintf(lastReport, sizeof lastReport, "U %4d %4d", (0x28 * 128 + 13) / 8, 0x2C * 128 / 8);
    views.push_back({"Lumora", 68, reports, lastReport, ""});

    sim::InterruptOffWatch& watch = s.pc.m.interruptOffWatch();
    s.keys("tt");
    for (const View& view : views) {
        s.tap(com1, 9, view.titleColumn);
        s.key(BIOS_ESCAPE).keys("tt");
        s.look([&watch] { watch.restart(); });
        inject(view.stream);
        idleFor(view.stream.size());
        s.look([&, name = view.name] {
            EXPECT_EQ(inside(11), padded(view.row11)) << name;
            EXPECT_EQ(inside(12), padded(view.row12)) << name;
            EXPECT_LT(watch.longest(), LONGEST_OFF) << name << ": " << watch.longest() / sim::US << " us";
        });
    }
    s.key(BIOS_ESCAPE).keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
}

// A PC slow enough that bytes keep arriving while the terminal takes the
// ones captured so far: each platform call takes a tenth of a byte time at
// 9600 baud. Every byte is shown once and in order.
class SlowPcTerminalTest : public TerminalTest {
protected:
    static sim::Config slowPc()
    {
        sim::Config config;
        config.ioCost = 100 * sim::US;
        return config;
    }
    SlowPcTerminalTest() : TerminalTest(slowPc()) {}
};

TEST_F(SlowPcTerminalTest, EveryByteIsShownOnceInOrder)
{
    std::vector<uint8_t> stream;
    for (size_t i = 0; i < 68 * 15 + 30; ++i)
        stream.push_back(uint8_t('!' + i % 90));
    idle(40); // touchdiag takes its time to start on this PC, and to draw the terminal
    s.keys("tt");
    idle(40);
    inject(stream);
    idleFor(stream.size());
    s.look([&] {
        // The last 12 rows' worth, each row starting at a multiple of 68.
        size_t first = (stream.size() / 68 - 11) * 68;
        for (int row = 1; row <= 12; ++row) {
            size_t from = first + size_t(row - 1) * 68, to = std::min(from + 68, stream.size());
            EXPECT_EQ(inside(row), padded(std::string(stream.begin() + long(from), stream.begin() + long(to))))
                << "row " << row;
        }
    });
    s.key(BIOS_ESCAPE).keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
}

TEST_F(TerminalTest, TouchesOnTheTitlesSendAndClose)
{
    s.keys("tt").keys("Ab");
    s.tap(com1, 7, 40); // " [Send Command] "
    s.look([&] { EXPECT_EQ(sc.text(5, 7, 2), "  "); });
    s.tap(com1, 22, 40); // " [Close Terminal] "
    s.look([&] { EXPECT_EQ(sc.ch(12, 42), '\xB1'); });
    s.keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
    EXPECT_EQ(wire.bytes, (std::vector<uint8_t>{0x01, 'A', 0x0D, 'b'}));
}

} // namespace

namespace {

// DOS would end touchdiag on a Ctrl-Break at its next console call, the
// beep of a key the terminal does not take, with KORIN still capturing
// into its memory: touchdiag ignores the breaks, and KORIN's capture ends
// with the terminal.
TEST_F(TerminalTest, CtrlBreakAndCtrlCChangeNothingAndCaptureEndsWithTheTerminal)
{
    s.keys("tt");
    inject({'a'});
    idleFor(1);
    s.look([&] { s.pc.m.pressCtrlBreak(); });
    idle(4);
    s.look([&] { s.pc.m.pressCtrlC(); });
    idle(4);
    inject({'b'});
    idleFor(1);
    s.look([&] {
        EXPECT_EQ(inside(1), padded("ab"));
        EXPECT_EQ(sc.text(5, 7, 10), std::string(10, ' ')) << "nothing typed on the command line";
    });
    s.key(BIOS_ESCAPE).keys("fe");
    sim::RunResult r = s.run();
    EXPECT_EQ(r.termination, sim::Termination::Normal);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(beeps(), 0u);
    // Bytes after touchdiag ended go nowhere near its memory.
    s.pc.play(com1, "raw 1024 1024\nlift\n", 50 * sim::MS);
}

} // namespace
