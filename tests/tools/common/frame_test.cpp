// The tool frame's pieces that do not draw: the divisor from the baud
// argument, the firmware generation, the handshake's echo rule and the
// time-out, through the tools' own start-up where it matters.
#include <gtest/gtest.h>

#include <cstring>

#include "link/calibration_frames.h"
#include "link/link.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/hw/pic8259.h"
#include "pc/hw/uart8250.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "sim/controller_link.h"
#include "tests/tools/tool_helpers.h"
#include "tools/common/frame.h"
#include "tools/common/version.h"

namespace {

TEST(ToolFrame, DivisorFromTheBaudArgument)
{
    const std::pair<const char*, uint16_t> cases[] = {
        {"2400", 48}, {"4800", 24}, {"9600", 12}, {"19200", 6}, {"300", 12}, {"", 12}, {"fast", 12}, {"115200", 12},
    };
    for (const auto& [arg, divisor] : cases)
        EXPECT_EQ(divisorForBaud(arg), divisor) << arg;
}

TEST(ToolFrame, NewGenerationFromExactlyThreeNumbersAbove1_0_99)
{
    const std::pair<const char*, int16_t> cases[] = {
        {"1.1.0", 1}, {"1.0.99", 0}, {"1.0.100", 1}, {"2.0", 0}, {"1.2.3", 1}, {"1.0.9", 0}, {"0.99.99", 0},
        {"1.1.0.0", 0}, {"1.x.1.0", 1}, {"1..1.0", 1}, {"", 0}, {"abc", 0}, {"2.0.0.0.0.1", 0},
        {" +1.1.0", 1}, {"1a.1.0", 1}, {"-.1.1.0", 1}, {"0.101.0", 1}, {"1.-1.0", 0}, {"1.0.-1", 0},
        // Numbers beyond 32 bits, and sums whose terms cancel: exact.
        {"214749.0.0", 1},
        {"4294967297.0.0", 1},
        {"0.0.4294967296", 1},
        {"-214749.0.0", 0},
        {"99999999999999999999999999999999999999999999.0.0", 1},
        {"-10000000000.1000000000000.10100", 1},
        {"-10000000000.1000000000000.10099", 0},
        {"1.00000000000000000000000000000000000000000000000000.99", 0},
    };
    for (const auto& [text, result] : cases)
        EXPECT_EQ(isNewGeneration(text, text + strlen(text)), result) << text;
}

class FramePort : public ::testing::Test {
protected:
    void SetUp() override
    {
        comRegister(nullptr);
        ps2Register();
        port = portOpen("COM1", 0);
        ASSERT_EQ(port, 0);
        portIoctl(port, PORT_SET_DIVISOR, 12, 0);
    }
    void TearDown() override { portClose(port); }
    sim::Machine m;
};

TEST_F(FramePort, QueryGenerationAsksTheControllerAndTakesSilenceAsOld)
{
    const std::pair<const char*, int16_t> cases[] = {{"1.1.0", 1}, {"1.0.99", 0}, {"2.0", 0}, {"3.2.1", 1}};
    for (const auto& [version, generation] : cases) {
        emu::Controller::Config config;
        config.version = version;
        sim::ControllerLink link(m, 0, config);
        EXPECT_EQ(queryGeneration(port), generation) << version;
        ASSERT_FALSE(link.controller().frames().empty());
        EXPECT_EQ(link.controller().frames().back().letter, 'H');
    }
    sim::ControllerLink link(m, 0);
    link.controller().faults().silent = true;
    EXPECT_EQ(queryGeneration(port), 0);
}

// Answers each frame with fixed bytes at 9600 baud.
struct Echo : sim::SerialPeer {
    sim::Machine& m;
    std::vector<uint8_t> reply;
    explicit Echo(sim::Machine& machine, std::vector<uint8_t> bytes) : m(machine), reply(std::move(bytes))
    {
        m.uart(0).attach(this);
    }
    ~Echo() override { m.uart(0).attach(nullptr); }
    void fromPc(uint8_t byte, uint32_t) override
    {
        if (byte != CR)
            return;
        for (size_t i = 0; i < reply.size(); ++i) {
            uint8_t b = reply[i];
            m.clock().schedule(m.clock().now() + (i + 1) * 1042 * sim::US, [this, b] { m.uart(0).receive(b, 9600); });
        }
    }
};

TEST_F(FramePort, HandshakeWantsSohACrAfterAnyBytesBeforeTheSoh)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> reply;
        int16_t result;
        bool message;
        bool atOnce;
    };
    const Case cases[] = {
        {"echo", {SOH, 'A', CR}, 0, false, true},
        {"noise first", {0x12, 'A', CR, SOH, 'A', CR}, 0, false, true},
        // A finger on the panel: a sync byte starts a report, skipped whole.
        {"a touch report with 01h in it first", {0x90, 0x01, 0x20, 0x01, 0x20, SOH, 'A', CR}, 0, false, true},
        {"a report whose bytes read as the echo", {0x90, SOH, 'A', CR, 0x00, SOH, 'B', CR}, 1, false, true},
        {"a report restarted by a sync byte", {0x90, 0x01, 0x90, 0x01, 0x02, 0x03, 0x04, SOH, 'A', CR}, 0, false,
         true},
        {"a report inside the echo", {SOH, 0x90, 0x01, 0x41, 0x0D, 0x01, 'A', CR}, 0, false, true},
        {"a second SOH starts the echo again", {SOH, SOH, 'A', CR}, 0, false, true},
        {"wrong letter", {SOH, 'B', CR}, 1, false, true},
        {"no CR", {SOH, 'A', 'x'}, 1, false, true},
        {"only part", {SOH, 'A'}, 1, true, false},
        {"nothing", {}, 1, true, false},
    };
    for (const Case& c : cases) {
        Echo echo(m, c.reply);
        size_t before = m.console().size();
        sim::Time start = m.clock().now();
        EXPECT_EQ(handshake("A", 2.0), c.result) << c.what;
        sim::Time took = m.clock().now() - start;
        EXPECT_EQ(m.console().substr(before), c.message ? "no response\r\n" : "") << c.what;
        if (c.atOnce) {
            EXPECT_LT(took, 100 * sim::MS) << c.what;
        } else {
            // Counted in clock ticks of 55 ms.
            EXPECT_GE(took, 2 * sim::SECOND - 55 * sim::MS) << c.what;
            EXPECT_LT(took, 2 * sim::SECOND + 100 * sim::MS) << c.what;
        }
        m.wait(50 * sim::MS);
        uint8_t rest[100];
        portRead(port, rest, sizeof rest);
    }
}

// Keeps what the PC sends on COM1.
struct Recorder : sim::SerialPeer {
    sim::Machine& m;
    std::string bytes;
    explicit Recorder(sim::Machine& machine) : m(machine) { m.uart(0).attach(this); }
    ~Recorder() override { m.uart(0).attach(nullptr); }
    void fromPc(uint8_t byte, uint32_t) override { bytes += char(byte); }
};

TEST_F(FramePort, WriteWholeWaitsForRoomAndGivesUpOnALineThatTakesNothing)
{
    // The line stops with 10 bytes of room in the transmit queue; with
    // `resumeAfter` it runs again then.
    struct Case {
        const char* what;
        sim::Time resumeAfter; // 0: never
        bool whole;
        sim::Time atLeast, below;
    } cases[] = {
        {"taken in pieces", 1500 * sim::MS, true, 1500 * sim::MS, 1700 * sim::MS},
        {"never taken", 0, false, 2000 * sim::MS, 2200 * sim::MS},
    };
    std::string frame(CORRECTION_FRAME_SIZE, '0');
    for (const Case& c : cases) {
        Recorder recorder(m);
        portIoctl(port, PORT_SET_DIVISOR, 0, 0);
        const std::string filler(QUEUE_SIZE - 10, 'x');
        ASSERT_EQ(portWrite(port, filler.data(), uint16_t(filler.size())), int16_t(filler.size()));
        if (c.resumeAfter)
            m.clock().schedule(m.clock().now() + c.resumeAfter, [] { portIoctl(port, PORT_SET_DIVISOR, 12, 0); });
        sim::Time start = m.clock().now();
        EXPECT_EQ(writeWhole(reinterpret_cast<const uint8_t*>(frame.data()), uint16_t(frame.size())), c.whole)
            << c.what;
        sim::Time took = m.clock().now() - start;
        EXPECT_GE(took, c.atLeast) << c.what;
        EXPECT_LT(took, c.below) << c.what << ": the stall is bounded";
        if (c.whole) {
            m.wait(300 * sim::MS);
            EXPECT_EQ(recorder.bytes, filler + frame) << c.what;
        }
        portIoctl(port, PORT_SET_DIVISOR, 12, 0);
        m.wait(300 * sim::MS);
    }
}

TEST(ToolStartUp, UsageWithoutArgumentsAndAPortThatDoesNotOpen)
{
    tools::ToolPc pc;
    auto usage = pc.run("NOLDA");
    EXPECT_EQ(usage.exitCode, 0);
    EXPECT_EQ(usage.output, "2-points calibration\r\n\r\nsyntax: prgname device_name [baud]\r\n");
    auto sketo = pc.run("SKETO");
    EXPECT_EQ(sketo.exitCode, 0);
    EXPECT_EQ(sketo.output, "\r\n== Full-screen Draw Test ==\r\n\r\nsyntax: prgname device_name [baud]\r\n");
    for (const char* command : {"NOLDA COM3", "NOLDA LPT1 9600", "SKETO COM3"}) {
        auto r = pc.run(command);
        EXPECT_EQ(r.exitCode, 255) << command;
        EXPECT_EQ(r.output, "") << command;
    }
}

TEST(ToolStartUp, AGraphicsStartThatFailsAfterTheHandshakeEndsTheCalibration)
{
    // No adapter the graphics layer knows: the controller has accepted the
    // calibration start and is told to leave it again (NOLDA: its own test).
    struct Case {
        const char* command;
        tools::Firmware firmware;
        std::string letters;
    } cases[] = {
        {"PERIX COM1", tools::Firmware::New, "HAef"},
        {"GRUVEN COM1", tools::Firmware::New, "HAef"},
        {"GRUVEN COM1", tools::Firmware::Old, "HAXY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + ", " + tools::name(c.firmware) + " firmware");
        sim::Config config;
        config.videoAdapter = sim::VideoAdapterKind::None;
        tools::ToolPc pc(config);
        auto& link = tools::controllerWith(pc, c.firmware);
        pc.m.typeKey(tools::KEY_SPACE);
        auto r = pc.run(c.command);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(startup::lines(r.output), "Graphics error: Graphics hardware not detected\nPress any key to halt:");
        EXPECT_EQ(tools::ToolPc::letters(link.controller()), c.letters);
    }
}

TEST(ToolStartUp, AFingerOnThePanelDoesNotSpoilTheHandshake)
{
    // Raw (20, 20) is sent as 90 01 20 01 20: the 01h bytes are not the
    // echo's SOH. The finger rests there from the start, reporting every
    // 10 ms from `phase` on; Esc ends the tool. After PERIX's firmware query
    // the queue is full of reports cut by its overflow, and at 8 ms a report
    // is on its way as the 'A' goes out.
    struct Case {
        const char* command;
        std::string letters;
        int phaseUs;
    } cases[] = {
        {"NOLDA COM1", "AY", 0},
        {"PERIX COM1", "HAef", 0},
        {"PERIX COM1", "HAef", 8000},
        {"GRUVEN COM1", "HAef", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + ", phase " + std::to_string(c.phaseUs));
        tools::ToolPc pc;
        auto& link = tools::controllerWith(pc, tools::Firmware::New);
        link.play(startup::script("wait " + std::to_string(c.phaseUs) + "us\n" + tools::rawReports(20, 20, 300)));
        pc.typeKeyAfter(2500 * sim::MS, tools::KEY_ESCAPE);
        auto r = pc.run(c.command);
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(startup::lines(r.output).find("no response"), std::string::npos);
        EXPECT_EQ(tools::ToolPc::letters(link.controller()), c.letters);
    }
}

TEST(ToolStartUp, TheBaudArgumentSetsTheLineRate)
{
    for (auto [arg, baud] : {std::pair<const char*, uint32_t>{"", 9600}, {" 2400", 2400}, {" 19200", 19200},
                             {" 300", 9600}}) {
        tools::ToolPc pc;
        auto& link = pc.serial(0, startup::controllerAt(baud));
        link.controller().faults().silent = true;
        auto r = pc.run(std::string("NOLDA COM1") + arg);
        EXPECT_EQ(r.exitCode, 1) << arg;
        ASSERT_FALSE(link.controller().frames().empty()) << arg << ": the 'A' arrives at the controller's rate";
        EXPECT_EQ(link.controller().frames()[0].letter, 'A') << arg;
    }
}

TEST(ToolStartUp, NoResponseWithinTwoSecondsAndAWrongEchoAtOnce)
{
    tools::ToolPc pc;
    auto& link = pc.serial(0);
    link.controller().faults().silent = true;
    sim::Time start = pc.m.clock().now();
    auto silent = pc.run("NOLDA COM1");
    EXPECT_EQ(silent.exitCode, 1);
    EXPECT_EQ(silent.output, "no response\r\n");
    EXPECT_GE(pc.m.clock().now() - start, 2 * sim::SECOND - 55 * sim::MS);
    EXPECT_EQ(tools::ToolPc::letters(link.controller()), "A") << "nothing but the 'A'";

    tools::ToolPc wrong;
    Echo echo(wrong.m, {SOH, 'Z', CR});
    auto r = wrong.run("NOLDA COM1");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "");
}

} // namespace

namespace {

// What a tool may change and must give back.
struct Restorables {
    explicit Restorables(sim::Machine& m)
    {
        for (uint8_t v : {irqVector(4), uint8_t(BIOS_BREAK_VECTOR), uint8_t(DOS_BREAK_VECTOR),
                          uint8_t(DOS_CRITICAL_ERROR_VECTOR)})
            vectors.push_back(m.getVectorOf(v));
        masks = uint16_t(m.in(PIC_MASTER_DATA) | m.in(PIC_SLAVE_DATA) << 8);
        uartIer = m.in(0x3F8 + UART_IER);
        uartMcr = m.in(0x3F8 + UART_MCR);
        videoMode = *m.physical(0x449);
    }
    bool operator==(const Restorables& o) const
    {
        return vectors == o.vectors && masks == o.masks && uartIer == o.uartIer && uartMcr == o.uartMcr &&
               videoMode == o.videoMode;
    }
    std::vector<FarCode> vectors;
    uint16_t masks;
    uint8_t uartIer, uartMcr, videoMode;
};

// DOS would end a tool at its next console call, its port hooked: Ctrl-Break
// and Ctrl-C count as Esc instead, with the end letter sent and everything
// the tool changed given back. SKETO ends with 0 on Esc and so on a break.
TEST(ToolStartUp, CtrlBreakAndCtrlCCountAsEsc)
{
    struct Case {
        const char* command;
        std::string letters;
        int exitCode;
    } cases[] = {
        {"NOLDA COM1", "AY", 3},
        {"PERIX COM1", "HAef", 3},
        {"GRUVEN COM1", "HAef", 3},
        {"SKETO COM1", "", 0},
    };
    for (const Case& c : cases) {
        for (auto press : {&sim::Machine::pressCtrlBreak, &sim::Machine::pressCtrlC}) {
            SCOPED_TRACE(std::string(c.command) + (press == &sim::Machine::pressCtrlC ? ", Ctrl-C" : ", Ctrl-Break"));
            tools::ToolPc pc;
            auto& link = tools::controllerWith(pc, tools::Firmware::New);
            Restorables before(pc.m);
            pc.m.clock().schedule(pc.m.clock().now() + 3 * sim::SECOND, [&pc, press] { (pc.m.*press)(); });
            pc.typeKeyAfter(8 * sim::SECOND, tools::KEY_ESCAPE); // SKETO has no time-out of its own
            sim::RunResult r = pc.run(c.command);
            EXPECT_EQ(r.termination, sim::Termination::Normal);
            EXPECT_EQ(r.exitCode, c.exitCode);
            EXPECT_LT(pc.m.clock().now(), 5 * sim::SECOND) << "the break ended it, not the time-out";
            EXPECT_EQ(tools::ToolPc::letters(link.controller()), c.letters);
            EXPECT_TRUE(Restorables(pc.m) == before);
            EXPECT_EQ(biosReadKey(), tools::KEY_ESCAPE) << "the break's key was taken, nothing else";
        }
    }
}

} // namespace
