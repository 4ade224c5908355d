// KORIN's probe of COM1, COM2 and PS2: the rates in their order, at most
// 2900 ms per attempt on the virtual clock, what counts as an answer, ports
// that cannot answer, and the lines it prints.
#include <gtest/gtest.h>

#include "sim/uart8250.h"
#include "tests/driver/startup_helpers.h"

namespace {

using startup::BANNER;
using startup::controllerAt;
using startup::Pc;

const std::string TESTING = "Testing only; driver will NOT be installed\n";

TEST(Probe, EachRateIsTriedInOrderWithUpTo2900msEachUntilTheControllerAnswers)
{
    struct Case {
        uint32_t baud;
        int attempts; // the attempt that finds it; 4 attempts without an answer otherwise
        bool found;
    };
    const Case cases[] = {
        {9600, 1, true}, {19200, 2, true}, {4800, 3, true}, {2400, 4, true}, {1200, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        Pc pc;
        pc.serial(0, controllerAt(c.baud));
        pc.traceOutput();
        sim::RunResult r = pc.run("KORIN -t");
        EXPECT_FALSE(r.resident);
        EXPECT_EQ(r.exitCode, 0);
        std::string result = c.found ? "OK\n" : "no panel found\n";
        EXPECT_EQ(startup::lines(r.output), BANNER + TESTING + "Test COM1..." + result +
                                                "Test COM2...no panel found\nTest  PS2...no panel found\n");

        sim::Time began = pc.timeOf("Test COM1...");
        sim::Time ended = pc.timeOf("Test COM1..." + result);
        double seconds = double(ended - began) / sim::SECOND;
        // An attempt that got its answer ends with the reply's third byte.
        double expected = 2.9 * (c.found ? c.attempts - 1 : c.attempts);
        EXPECT_GE(seconds, expected);
        EXPECT_LT(seconds, expected + 0.1);
        // The port with nothing on it waits all four attempts.
        double com2 = double(pc.timeOf("Test COM2...no") - pc.timeOf("Test COM2...")) / sim::SECOND;
        EXPECT_NEAR(com2, 4 * 2.9, 0.1);
        // The controller heard the detection command at its own rate.
        if (c.found) {
            EXPECT_NE(pc.links[0]->controller().lastFrame('J'), nullptr);
        }
    }
}

// Answers every command frame with `reply`, at the rate the PC sent it.
struct Replier : sim::SerialPeer {
    sim::Machine& m;
    std::vector<uint8_t> reply;
    int frames = 0;
    Replier(sim::Machine& machine, std::vector<uint8_t> bytes) : m(machine), reply(std::move(bytes))
    {
        m.uart(0).attach(this);
    }
    ~Replier() override { m.uart(0).attach(nullptr); }
    void fromPc(uint8_t byte, uint32_t baud) override
    {
        if (byte != 0x0D)
            return;
        ++frames;
        sim::Time bit = sim::SECOND / baud;
        for (size_t i = 0; i < reply.size(); ++i) {
            uint8_t b = reply[i];
            m.clock().schedule(m.clock().now() + (i + 1) * 10 * bit, [this, b, baud] { m.uart(0).receive(b, baud); });
        }
    }
};

TEST(Probe, OnlySohPCrAtTheStartOfWhatArrivedCountsAsAnAnswer)
{
    struct Case {
        std::vector<uint8_t> reply;
        bool found;
    };
    const Case cases[] = {
        {{0x01, 'P', 0x0D}, true},
        {{0x01, 'P', 0x0D, 0x90, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, true}, // more than 10 bytes
        {{0x55, 0x01, 'P', 0x0D}, false}, // a stray byte before the reply
        {{0x01, 'Q', 0x0D}, false},
        {{0x01, 'P'}, false},
    };
    for (const Case& c : cases) {
        Pc pc;
        Replier replier(pc.m, c.reply);
        std::string out = pc.out("KORIN -t");
        EXPECT_NE(out.find(c.found ? "Test COM1...OK\n" : "Test COM1...no panel found\n"), std::string::npos) << out;
        EXPECT_EQ(replier.frames, c.found ? 1 : 4);
    }
}

TEST(Probe, APanelOnEachPortIsFoundAndOnlyTested)
{
    Pc pc;
    pc.serial(0, controllerAt(2400));
    pc.serial(1, controllerAt(19200));
    pc.ps2();
    sim::RunResult r = pc.run("KORIN -t");
    EXPECT_EQ(startup::lines(r.output), BANNER + TESTING + "Test COM1...OK\nTest COM2...OK\nTest  PS2...OK\n");
    EXPECT_FALSE(r.resident);
    EXPECT_EQ(pc.m.residentCount(), 0);
    // The probe closed its ports: the UARTs interrupt nothing any more.
    EXPECT_EQ(pc.m.uart(0).state().ier, 0);
    EXPECT_EQ(pc.m.uart(1).state().ier, 0);
    EXPECT_EQ(pc.m.readFile("C:\\korin.ini"), "");
}

TEST(Probe, NoPanelAnywhereEndsAfterTheProbeLinesAndInstallsNothing)
{
    sim::Config noAux;
    noAux.auxDevicePresent = false;
    Pc pc(noAux);
    FarCode before = pc.m.getVectorOf(MOUSE_VECTOR);
    sim::RunResult r = pc.run("KORIN");
    EXPECT_EQ(startup::lines(r.output),
              BANNER + "Test COM1...no panel found\nTest COM2...no panel found\nTest  PS2...no panel found\n");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(r.resident);
    EXPECT_EQ(pc.m.getVectorOf(MOUSE_VECTOR), before);
}

TEST(Probe, PortsThatCannotAnswerEndAtOnce)
{
    // Nothing at 2F8h (the second UART moved away), and an 8042 whose
    // auxiliary port has no device: INT 15h still says there is one.
    sim::Config config;
    config.uartBase[1] = 0x3E8;
    Pc pc(config);
    pc.serial(0);
    pc.traceOutput();
    sim::RunResult r = pc.run("KORIN");
    EXPECT_EQ(startup::lines(r.output),
              BANNER + "Test COM1...OK\nTest COM2...no panel found\nTest  PS2...no panel found\nDriver installed\n");
    pc.m.wait(2 * Pc::POLL); // the trace takes the last lines
    double com2 = double(pc.timeOf("Test COM2...no") - pc.timeOf("Test COM2...")) / sim::SECOND;
    EXPECT_LT(com2, 0.01);
    double ps2 = double(pc.timeOf("Test  PS2...no") - pc.timeOf("Test  PS2...")) / sim::SECOND;
    EXPECT_GE(ps2, 0.1);
    EXPECT_LT(ps2, 0.15);
    // From start to installed: well under 3 s with one panel on COM1.
    EXPECT_LT(double(pc.timeOf("Driver installed")) / sim::SECOND, 3.0);
}

} // namespace
