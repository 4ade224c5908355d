// LINZERO on the simulated PC against the controller emulator: the frame the
// controller received, whole at every rate, usage and a bad port.
#include <gtest/gtest.h>

#include "tests/driver/startup_helpers.h"

int linzeroMain(int argc, char** argv, char** envp);

namespace {

class LinzeroPc : public startup::Pc {
public:
    LinzeroPc() { m.addProgram("LINZERO", linzeroMain); }
};

const std::string ZERO_FRAME_PAYLOAD(100, '0');

} // namespace

TEST(Linzero, SendsTheZeroFrameWholeAtTheRateAsked)
{
    struct Case {
        const char* command;
        int uart;
        uint32_t controllerBaud;
    } cases[] = {
        {"LINZERO COM1", 0, 9600},
        {"LINZERO COM1 300", 0, 9600}, // any other rate is 9600
        {"LINZERO COM1 2400", 0, 2400}, // 0.43 s on the line: the close waits for it
        {"LINZERO COM2 19200", 1, 19200},
    };
    for (const Case& c : cases) {
        LinzeroPc pc;
        auto& link = pc.serial(c.uart, startup::controllerAt(c.controllerBaud));
        auto r = pc.run(c.command);
        EXPECT_EQ(r.exitCode, 0) << c.command;
        EXPECT_EQ(r.output, "") << c.command;
        const auto& frames = link.controller().frames();
        ASSERT_EQ(frames.size(), 1u) << c.command;
        EXPECT_EQ(frames[0].letter, 'C') << c.command;
        EXPECT_EQ(frames[0].payload, ZERO_FRAME_PAYLOAD) << c.command;
        EXPECT_EQ(frames[0].problem, "") << c.command << ": nothing after the data";
    }
}

TEST(Linzero, OnThePs2PortTooEveryByteArrives)
{
    LinzeroPc pc;
    auto& link = pc.ps2();
    EXPECT_EQ(pc.run("LINZERO PS2").exitCode, 0);
    ASSERT_NE(link.controller().lastFrame('C'), nullptr);
    EXPECT_EQ(link.controller().lastFrame('C')->payload, ZERO_FRAME_PAYLOAD);
    EXPECT_EQ(link.controller().lastFrame('C')->problem, "");
}

TEST(Linzero, UsageAndABadPort)
{
    LinzeroPc pc;
    auto& link = pc.serial(0);
    auto usage = pc.run("LINZERO");
    EXPECT_EQ(usage.exitCode, 0);
    EXPECT_EQ(startup::lines(usage.output), "Zero 25-points linearization parameters\n\nsyntax: prgname device_name [baud]\n");
    auto bad = pc.run("LINZERO COM3");
    EXPECT_EQ(bad.exitCode, 255);
    EXPECT_EQ(bad.output, "");
    EXPECT_TRUE(link.controller().frames().empty());
}
