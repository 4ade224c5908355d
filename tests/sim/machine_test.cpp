// The machine as the platform layer sees it: interrupt delivery at platform
// calls, the virtual clock, serial timing against the emulator, BIOS and DOS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/hw/pic8259.h"
#include "pc/hw/uart8250.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/video.h"
#include "pc/hw/vga.h"
#include "sim/controller_link.h"
#include "sim/font8x8.h"
#include "sim/machine.h"
#include "sim/pic8259.h"

namespace {

constexpr uint16_t COM1 = 0x3F8;

void programUart(uint16_t divisor, uint8_t ier)
{
    outb(COM1 + UART_LCR, UART_LCR_DLAB);
    outb(COM1 + UART_DLL, uint8_t(divisor));
    outb(COM1 + UART_DLM, uint8_t(divisor >> 8));
    outb(COM1 + UART_LCR, UART_LCR_WLEN8);
    outb(COM1 + UART_MCR, UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2);
    outb(COM1 + UART_IER, ier);
}

void sendPolled(const std::string& bytes)
{
    for (char c : bytes) {
        while (!(inb(COM1 + UART_LSR) & UART_LSR_THRE)) {
        }
        outb(COM1 + UART_TX, uint8_t(c));
    }
}

// Collects what arrives on COM1 by polling, for `ms` of virtual time.
std::string receivePolled(sim::Machine& m, uint32_t ms)
{
    std::string got;
    sim::Time until = m.clock().now() + ms * sim::MS;
    while (m.clock().now() < until)
        if (inb(COM1 + UART_LSR) & UART_LSR_DR)
            got += char(inb(COM1 + UART_RX));
    return got;
}

TEST(Machine, TickCountRunsAt18Point2HzOnTheVirtualClock)
{
    sim::Machine m;
    uint32_t start = biosTicks();
    biosWaitMs(10000);
    EXPECT_EQ(biosTicks() - start, 182u);
    EXPECT_GE(m.clock().now(), 10 * sim::SECOND);
}

// The BIOS's timer interrupt calls the user tick at every tick of the count,
// before its end of interrupt; ticks missed with interrupts off come as one.
TEST(Machine, TheUserTimerTickIsCalledAtEveryTickBeforeTheTimersEndOfInterrupt)
{
    sim::Machine m;
    std::vector<uint32_t> ticksSeen;
    bool timerAlwaysInService = true;
    m.setVectorOf(USER_TIMER_TICK_VECTOR, m.systemRoutine("tick", [&](Regs&) {
        ticksSeen.push_back(biosTicks());
        timerAlwaysInService = timerAlwaysInService && (m.pic().isr(sim::Pic8259Pair::MASTER) & 1);
    }));
    uint32_t start = biosTicks();
    biosWaitMs(10000);
    ASSERT_EQ(ticksSeen.size(), 182u);
    for (size_t i = 0; i < ticksSeen.size(); ++i)
        EXPECT_EQ(ticksSeen[i], start + 1 + i) << "the count is up to date when the tick is called";
    EXPECT_TRUE(timerAlwaysInService);
    EXPECT_EQ(m.pic().isr(sim::Pic8259Pair::MASTER), 0);

    ticksSeen.clear();
    cli();
    m.wait(1 * sim::SECOND);
    EXPECT_TRUE(ticksSeen.empty());
    sti();
    EXPECT_EQ(ticksSeen.size(), 1u);
}

TEST(Machine, ControllerAnswersAtItsRateAndBytesTakeTheirTime)
{
    sim::Machine m;
    sim::ControllerLink link(m, 0);
    programUart(12, 0);
    sim::Time sent = m.clock().now();
    sendPolled("\x01J\r");
    std::string reply = receivePolled(m, 50);
    EXPECT_EQ(reply, "\x01P\r");
    ASSERT_EQ(link.controller().frames().size(), 1u);
    EXPECT_EQ(link.controller().frames()[0].letter, 'J');
    // Three bytes out and three back at 9600 baud take at least 6 ms.
    EXPECT_GE(m.clock().now() - sent, 6 * sim::MS);

    programUart(24, 0); // 4800 baud: the controller hears only noise
    sendPolled("\x01J\r");
    reply = receivePolled(m, 50);
    EXPECT_EQ(reply.find("\x01P\r"), std::string::npos);
}

// A handler that sees the caller's registers and answers in all of them.
Regs seenByHandler;
void answerInEveryRegister(EntryFrame& frame)
{
    regsFromFrame(frame, seenByHandler);
    frame.setAx(0xA001);
    frame.setBx(0xB002);
    frame.setCx(0xC003);
    frame.setDx(0xD004);
    frame.setSi(0x5005);
    frame.setDi(0xD106);
    frame.ebp = 0xBEEF0007u; // only the low half reaches a 16-bit caller
    frame.ds = 0x1008;
    frame.es = 0x2009;
}
PC_ENTRY_STACK(registerStack, 256);
PC_INTERRUPT_ENTRY(registerEntry, answerInEveryRegister, registerStack);

TEST(Machine, AnEntryGetsEveryRegisterOfTheCallAndHandsEveryOneBack)
{
    sim::Machine m;
    setVector(0x60, PC_ENTRY_ADDRESS(registerEntry));
    Regs r{0x0101, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606, 0x0707, 0x0808, 0x0909, 0};
    int86(0x60, r);
    const Regs& in = seenByHandler;
    EXPECT_EQ((std::vector<uint16_t>{in.ax, in.bx, in.cx, in.dx, in.si, in.di, in.bp, in.ds, in.es}),
              (std::vector<uint16_t>{0x0101, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606, 0x0707, 0x0808, 0x0909}));
    EXPECT_EQ((std::vector<uint16_t>{r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.bp, r.ds, r.es}),
              (std::vector<uint16_t>{0xA001, 0xB002, 0xC003, 0xD004, 0x5005, 0xD106, 0x0007, 0x1008, 0x2009}));
}

TEST(Machine, InterruptsArriveAtPlatformCallsOnlyWhileTheFlagIsSet)
{
    sim::Machine m;
    sim::ControllerLink link(m, 0);
    std::vector<uint8_t> received;
    m.setVectorOf(irqVector(4), m.systemRoutine("com1", [&m, &received](Regs&) {
        while (!(m.in(COM1 + UART_IIR) & UART_IIR_NO_INT))
            received.push_back(m.in(COM1 + UART_RX));
        m.out(PIC_MASTER_COMMAND, PIC_EOI);
    }));
    programUart(12, UART_IER_RDI);
    outb(PIC_MASTER_DATA, uint8_t(inb(PIC_MASTER_DATA) & ~(1 << 4)));

    sendPolled("\x01J\r");
    m.wait(20 * sim::MS);
    EXPECT_EQ(std::string(received.begin(), received.end()), "\x01P\r");

    // With the flag clear the request waits, and the one-byte receiver of
    // the 8250 keeps only the last of the three bytes.
    received.clear();
    cli();
    sendPolled("\x01J\r");
    m.wait(20 * sim::MS);
    EXPECT_TRUE(received.empty());
    sti();
    EXPECT_EQ(std::string(received.begin(), received.end()), "\r");
}

TEST(Machine, InterruptOffWatchKeepsTheLongestStretchWithTheFlagClear)
{
    sim::Machine m; // every platform call takes 1 us
    sim::InterruptOffWatch& watch = m.interruptOffWatch();
    auto platformCalls = [&m](int n) {
        for (int i = 0; i < n; ++i)
            m.platformCall();
    };
    cli();
    platformCalls(3);
    sti();
    platformCalls(10);
    EXPECT_EQ(watch.longest(), 3 * sim::US);

    // An INT call runs with the flag clear until its routine returns.
    m.setVectorOf(0x60, m.systemRoutine("five calls", [&](Regs&) { platformCalls(5); }));
    Regs regs{};
    m.callInterrupt(0x60, regs);
    EXPECT_TRUE(m.interruptFlag());
    EXPECT_EQ(watch.longest(), 5 * sim::US);

    // A restart forgets them; a stretch still running counts.
    watch.restart();
    EXPECT_EQ(watch.longest(), 0u);
    cli();
    platformCalls(2);
    EXPECT_EQ(watch.longest(), 2 * sim::US);
    sti();
    platformCalls(4);
    EXPECT_EQ(watch.longest(), 2 * sim::US);
}

TEST(Machine, FarCopiesAndFillsWrapInsideTheSegment)
{
    sim::Machine m;
    const FarPtr end = farPtr(0x7F00, 0xFFFE);
    farCopyOut(end, "\x11\x22\x33\x44", 4);
    EXPECT_EQ(farRead16(end), 0x2211);
    EXPECT_EQ(farRead16(farPtr(0x7F00, 0)), 0x4433);
    EXPECT_EQ(farRead8(farPtr(0x8F00, 0)), 0); // not the next 64 KiB
    uint8_t back[4] = {};
    farCopyIn(back, end, 4);
    EXPECT_EQ(back[3], 0x44);
    farFill(end, 0xEE, 3);
    EXPECT_EQ(farRead8(farPtr(0x7F00, 0)), 0xEE);
    EXPECT_EQ(farRead8(farPtr(0x7F00, 1)), 0x44);
}

TEST(Machine, DosFilesLiveOnDriveCWithDosNames)
{
    sim::Machine m;
    int16_t h = dosCreate("C:\\korin.ini");
    ASSERT_GE(h, 0);
    EXPECT_EQ(dosWrite(h, "abc\r\n", 5), 5);
    EXPECT_EQ(dosClose(h), 0);
    EXPECT_EQ(m.readFile("C:\\KORIN.INI"), "abc\r\n");

    h = dosOpen("c:\\Korin.Ini", DOS_READ);
    ASSERT_GE(h, 0);
    char buffer[16] = {};
    EXPECT_EQ(dosRead(h, buffer, sizeof buffer), 5);
    EXPECT_EQ(dosRead(h, buffer, sizeof buffer), 0);
    dosClose(h);

    EXPECT_EQ(dosOpen("C:\\NONE.TXT", DOS_READ), -1);
    EXPECT_EQ(dosLastError(), DOS_FILE_NOT_FOUND);
    EXPECT_EQ(dosCreate("C:\\NODIR\\X.TXT"), -1);
    EXPECT_EQ(dosLastError(), DOS_PATH_NOT_FOUND);
    EXPECT_EQ(dosMakeDirectory("C:\\TOUCH"), 0);
    EXPECT_EQ(dosFileAttributes("C:\\TOUCH"), DOS_ATTR_DIRECTORY);
    EXPECT_EQ(dosMakeDirectory("C:\\TOUCH"), -1);
}

TEST(Machine, EachDriveKeepsItsOwnCurrentDirectory)
{
    sim::Config config;
    config.driveDPresent = true;
    sim::Machine m(config);
    char dir[64];
    EXPECT_EQ(dosCurrentDrive(), 2);
    ASSERT_EQ(dosMakeDirectory("D:\\WORK"), 0);
    ASSERT_EQ(dosChangeDirectory("d:\\work"), 0);
    EXPECT_EQ(dosCurrentDrive(), 2); // changing D:'s directory leaves C: current
    ASSERT_EQ(dosCurrentDirectory(0, dir), 0);
    EXPECT_STREQ(dir, "");
    ASSERT_EQ(dosCurrentDirectory(4, dir), 0);
    EXPECT_STREQ(dir, "WORK");

    ASSERT_EQ(dosSetCurrentDrive(3), 0);
    EXPECT_EQ(dosCurrentDrive(), 3);
    EXPECT_EQ(dosMakeDirectory("NEW"), 0); // relative to D:\WORK
    EXPECT_EQ(dosFileAttributes("D:\\WORK\\NEW"), DOS_ATTR_DIRECTORY);
    EXPECT_EQ(dosChangeDirectory("NEW"), 0);
    ASSERT_EQ(dosCurrentDirectory(0, dir), 0);
    EXPECT_STREQ(dir, "WORK\\NEW");
    m.writeFile("D:\\WORK\\NEW\\A.TXT", "a");
    EXPECT_EQ(m.readFile("A.TXT"), "a");
    EXPECT_EQ(m.readFile("C:\\A.TXT"), "");

    EXPECT_EQ(dosChangeDirectory("D:\\NONE"), -1);
    EXPECT_EQ(dosLastError(), DOS_PATH_NOT_FOUND);
    EXPECT_EQ(dosChangeDirectory("D:"), 0); // a drive alone keeps its directory, as in DOSBox
    ASSERT_EQ(dosCurrentDirectory(0, dir), 0);
    EXPECT_STREQ(dir, "WORK\\NEW");
    EXPECT_EQ(dosChangeDirectory("\\"), 0);
    ASSERT_EQ(dosCurrentDirectory(0, dir), 0);
    EXPECT_STREQ(dir, "");
}

TEST(Machine, MissingDrivesAnswerInvalidDrive)
{
    sim::Machine m; // C: only
    char dir[64];
    EXPECT_EQ(dosCurrentDirectory(4, dir), -1);
    EXPECT_EQ(dosLastError(), DOS_INVALID_DRIVE);
    EXPECT_EQ(dosCurrentDirectory(17, dir), -1);
    EXPECT_EQ(dosSetCurrentDrive(16), -1);
    EXPECT_EQ(dosCurrentDrive(), 2);
    EXPECT_EQ(dosChangeDirectory("Q:\\"), -1);
    EXPECT_EQ(dosMakeDirectory("Q:\\X"), -1);
}

TEST(Machine, DosKeyReadGivesAnExtendedKeyAsZeroAndScanCode)
{
    sim::Machine m;
    m.typeKey(0x4800); // up arrow
    m.typeKey(0x1559); // Y
    EXPECT_EQ(dosReadKeyNoEcho(), 0);
    EXPECT_EQ(dosReadKeyNoEcho(), 0x48);
    EXPECT_EQ(dosReadKeyNoEcho(), 'Y');
}

TEST(Machine, BiosAnswersThePointingDeviceCheckAsConfigured)
{
    for (bool present : {true, false}) {
        sim::Config config;
        config.auxDevicePresent = present;
        sim::Machine m(config);
        Regs r{};
        r.ax = 0xC204;
        int86(0x15, r);
        EXPECT_EQ((r.flags & FLAG_CARRY) == 0, present);
    }
}

// The 8x8 font as a PC keeps it: the PC BIOS's copy of characters 0..127
// at F000:FA6E; on EGA and VGA the video BIOS's whole font, its halves
// named by INT 10h AX=1130h (BH = 3 and 4) and the upper one also by the
// INT 1Fh vector; without them INT 1Fh is 0:0 until a program installs a
// table there.
TEST(Machine, TheBiosOffersThe8x8FontWhereARealOneDoes)
{
    const sim::Font8x8& font = sim::font8x8();
    auto sameGlyphs = [&](FarPtr table, int first) {
        for (int i = 0; i < 128 * 8; ++i)
            if (farRead8(farAdd(table, uint16_t(i))) != font[first * 8 + i])
                return false;
        return true;
    };
    auto fontQuery = [](uint8_t which) {
        Regs r{};
        r.ax = 0x1130;
        r.bx = uint16_t(which << 8);
        int86(0x10, r);
        return farPtr(r.es, r.bp);
    };
    for (sim::VideoAdapterKind kind : {sim::VideoAdapterKind::Vga, sim::VideoAdapterKind::Ega,
                                       sim::VideoAdapterKind::Hercules, sim::VideoAdapterKind::None}) {
        sim::Config config;
        config.videoAdapter = kind;
        config.videoMode = kind == sim::VideoAdapterKind::Hercules ? VIDEO_MODE_TEXT_MONO : VIDEO_MODE_TEXT_COLOUR;
        sim::Machine m(config);
        bool egaOrVga = kind == sim::VideoAdapterKind::Vga || kind == sim::VideoAdapterKind::Ega;
        SCOPED_TRACE(egaOrVga ? "EGA or VGA" : "no EGA or VGA");
        EXPECT_TRUE(sameGlyphs(farPtr(0xF000, 0xFA6E), 0));
        FarPtr upper;
        farCopyIn(&upper, vectorTableEntry(0x1F), sizeof upper);
        if (!egaOrVga) {
            EXPECT_TRUE(farIsNull(fontQuery(3)));
            EXPECT_TRUE(farIsNull(fontQuery(4)));
            EXPECT_TRUE(farIsNull(upper));
            continue;
        }
        EXPECT_TRUE(sameGlyphs(fontQuery(3), 0));
        EXPECT_TRUE(sameGlyphs(fontQuery(4), 128));
        FarPtr lower = fontQuery(3);
        EXPECT_EQ(upper.segment, lower.segment);
        EXPECT_EQ(upper.offset, lower.offset + 128 * 8) << "one table of 256 characters";
        EXPECT_EQ(fontQuery(4).segment, upper.segment);
        EXPECT_EQ(fontQuery(4).offset, upper.offset);
    }
}

TEST(Machine, KeysTypedByTheTestReachTheBiosKeyboard)
{
    sim::Machine m;
    EXPECT_FALSE(biosKeyAvailable());
    m.typeKey(0x011B);
    EXPECT_TRUE(biosKeyAvailable());
    EXPECT_EQ(biosReadKey(), 0x011B);
    EXPECT_FALSE(biosKeyAvailable());
}

// Row `row` of the text screen at `buffer` (B8000h or B0000h), as characters.
std::string textRow(sim::Machine& m, uint32_t buffer, int row)
{
    std::string s;
    for (int column = 0; column < 80; ++column)
        s += char(*m.physical(buffer + uint32_t(row * 80 + column) * 2));
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

void write(const std::string& text) { dosWrite(1, text.data(), uint16_t(text.size())); }

TEST(Machine, ConsoleOutputStaysOnTheTextScreenUntilTheNextModeSet)
{
    sim::Machine m;
    write("first\r\nsec\bcond\a\r\n");
    EXPECT_EQ(textRow(m, 0xB8000, 0), "first");
    EXPECT_EQ(textRow(m, 0xB8000, 1), "second") << "BS steps back, BEL shows nothing";
    EXPECT_EQ(m.cursorPosition(), 0x0200);
    // What a program writes in a graphics mode is not on the text screen,
    // and the mode set back to text clears it, as the BIOS does.
    videoSetMode(0x12);
    write("in graphics\r\n");
    videoSetMode(3);
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(textRow(m, 0xB8000, row), "") << row;
    EXPECT_EQ(*m.physical(0xB8001), 0x07);
    EXPECT_EQ(m.cursorPosition(), 0);
    write("after\r\n");
    EXPECT_EQ(textRow(m, 0xB8000, 0), "after");
    // With AL bit 7 set the mode set keeps the memory.
    Regs r{};
    r.ax = 0x0083;
    int86(0x10, r);
    EXPECT_EQ(textRow(m, 0xB8000, 0), "after");
}

TEST(Machine, TheTextScreenScrollsAtTheBottomAndWrapsLongLines)
{
    sim::Config config;
    config.videoAdapter = sim::VideoAdapterKind::Hercules;
    config.videoMode = 7;
    sim::Machine m(config);
    for (int i = 0; i < 26; ++i)
        write("line " + std::to_string(i) + "\r\n");
    EXPECT_EQ(textRow(m, 0xB0000, 0), "line 2");
    EXPECT_EQ(textRow(m, 0xB0000, 23), "line 25");
    EXPECT_EQ(textRow(m, 0xB0000, 24), "");
    write(std::string(85, 'x'));
    EXPECT_EQ(textRow(m, 0xB0000, 23), std::string(80, 'x'));
    EXPECT_EQ(textRow(m, 0xB0000, 24), "xxxxx");
    EXPECT_EQ(*m.physical(0xB8000), 0) << "mode 7 writes the monochrome buffer only";
}

} // namespace
