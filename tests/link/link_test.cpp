// The controller link: report collection and decoding, command frames, and
// text queries against scripted replies and the controller emulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emu/script.h"
#include "link/link.h"
#include "port/port.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "sim/controller_link.h"
#include "sim/machine.h"
#include "sim/uart8250.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> collect(const Bytes& stream)
{
    std::vector<Bytes> reports;
    ReportAssembler a{};
    for (uint8_t b : stream) {
        if (a.add(b))
            reports.push_back(Bytes(a.packet, a.packet + REPORT_SIZE));
        EXPECT_LT(a.count, REPORT_SIZE);
    }
    return reports;
}

TEST(ReportCollection, ASyncByteAlwaysRestartsAndBytesBeforeTheFirstAreDropped)
{
    struct Case {
        Bytes stream;
        std::vector<Bytes> reports;
    };
    const Case cases[] = {
        {{0x81, 0x10, 0x20, 0x90, 0x05, 0x06, 0x07, 0x08}, {{0x90, 0x05, 0x06, 0x07, 0x08}}},
        {{0x10, 0x20, 0x0D, 0x80, 0x01, 0x02, 0x03, 0x04}, {{0x80, 0x01, 0x02, 0x03, 0x04}}},
        {{0x90, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x90, 0x7F, 0x78, 0x00, 0x07},
         {{0x90, 0x01, 0x02, 0x03, 0x04}, {0x90, 0x7F, 0x78, 0x00, 0x07}}},
        {{0x90, 0x01, 0x02, 0x03, 0x90}, {}},
        {{SOH, 'E', '1', '.', '1', CR}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(collect(c.stream), c.reports);
}

TEST(ReportCollection, ACountOutsideItsRangeIsResetNotWrittenPast)
{
    uint8_t packet[REPORT_SIZE + 1] = {0, 0, 0, 0, 0, 0xAA};
    uint16_t count = 5;
    EXPECT_EQ(reportCollect(packet, &count, 0x12), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(packet[5], 0xAA);
}

TEST(ReportDecoding, FourteenBitValuesReducedToElevenAndTheTouchFlag)
{
    const uint8_t max[5] = {0x90, 0x7F, 0x78, 0x00, 0x07};
    EXPECT_EQ(reportX(max), 2047);
    EXPECT_EQ(reportY(max), 0);
    EXPECT_TRUE(reportTouched(max));
    const uint8_t lift[5] = {0x80, 0x08, 0x00, 0x40, 0x00};
    EXPECT_EQ(reportX(lift), 128);
    EXPECT_EQ(reportY(lift), 1024);
    EXPECT_FALSE(reportTouched(lift));
    const uint8_t otherBits[5] = {0xEF, 0x00, 0x08, 0x00, 0x0F};
    EXPECT_EQ(reportX(otherBits), 1);
    EXPECT_EQ(reportY(otherBits), 1);
    EXPECT_FALSE(reportTouched(otherBits));
}

// A controller that answers each frame with fixed bytes, paced at 9600 baud.
struct ScriptedController : sim::SerialPeer {
    sim::Machine& m;
    Bytes reply;
    Bytes heard;
    explicit ScriptedController(sim::Machine& machine) : m(machine) { m.uart(0).attach(this); }
    ~ScriptedController() override { m.uart(0).attach(nullptr); }
    void fromPc(uint8_t byte, uint32_t) override
    {
        heard.push_back(byte);
        if (byte != CR)
            return;
        for (size_t i = 0; i < reply.size(); ++i) {
            uint8_t b = reply[i];
            m.clock().schedule(m.clock().now() + (i + 1) * 1042 * sim::US, [this, b] { m.uart(0).receive(b, 9600); });
        }
    }
};

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        comRegister(nullptr);
        ps2Register();
        handle = portOpen("COM1", 0);
        ASSERT_EQ(handle, 0);
        portIoctl(handle, PORT_SET_DIVISOR, 12, 0);
    }
    void TearDown() override { portClose(handle); }
    // The text, and how long the query took.
    std::string query(char letter, sim::Time* took = nullptr)
    {
        char buffer[LINK_TEXT_SIZE + 10];
        memset(buffer, 0x55, sizeof buffer);
        sim::Time start = m.clock().now();
        queryText(handle, letter, buffer);
        if (took)
            *took = m.clock().now() - start;
        for (size_t i = LINK_TEXT_SIZE; i < sizeof buffer; ++i)
            EXPECT_EQ(buffer[i], 0x55) << "written past the text buffer";
        return std::string(buffer, strnlen(buffer, LINK_TEXT_SIZE));
    }
    sim::Machine m;
    PortHandle handle = -1;
};

TEST_F(LinkTest, SendCommandWritesSohLetterCrInOneFrame)
{
    ScriptedController c(m);
    EXPECT_EQ(sendCommand(handle, 'J'), 3);
    m.wait(10 * sim::MS);
    EXPECT_EQ(c.heard, (Bytes{SOH, 'J', CR}));
}

TEST_F(LinkTest, QueryTextTakesTheTextAfterTheFirstSohAndTheReplyLetter)
{
    struct Case {
        const char* what;
        Bytes reply;
        std::string text;
    };
    const std::string longest(97, 'v');
    const Case cases[] = {
        {"version", Bytes{SOH, 'E'} + text("1.2.3") + Bytes{CR}, "1.2.3"},
        {"report tail before the reply", Bytes{0x90, 0x12, SOH, 'x'} + text("text") + Bytes{CR}, "text"},
        {"only SOH CR", Bytes{SOH, CR}, ""},
        {"letter, no text", Bytes{SOH, 'E', CR}, ""},
        {"no SOH", text("abc") + Bytes{CR}, ""},
        {"a second SOH is text", Bytes{SOH, 'E', 'a', SOH, 'b', CR}, "a\x01" "b"},
        {"longest that fits", Bytes{SOH, 'E'} + text(longest) + Bytes{CR}, longest},
        {"CR beyond the area", Bytes{SOH, 'E'} + text(longest + "w") + Bytes{CR}, ""},
        {"no CR at all", Bytes(150, 'n'), ""},
    };
    for (const Case& c : cases) {
        ScriptedController controller(m);
        controller.reply = c.reply;
        sim::Time took = 0;
        EXPECT_EQ(query('H', &took), c.text) << c.what;
        EXPECT_EQ(controller.heard, (Bytes{SOH, 'H', CR})) << c.what;
        if (!c.text.empty()) {
            EXPECT_LT(took, 200 * sim::MS) << c.what; // returns at the CR, not at the time-out
        }
        m.wait(300 * sim::MS);
        uint8_t rest[200];
        portRead(handle, rest, sizeof rest);
    }
}

TEST_F(LinkTest, QueryTextGivesUpAfterTwoSecondsOfSilence)
{
    ScriptedController silent(m);
    sim::Time took = 0;
    EXPECT_EQ(query('G', &took), "");
    EXPECT_GE(took, 2 * sim::SECOND);
    EXPECT_LT(took, 2 * sim::SECOND + 100 * sim::MS);
}

TEST_F(LinkTest, QueryTextReadsTheEmulatorsTexts)
{
    sim::ControllerLink link(m, 0);
    EXPECT_EQ(query('H'), "1.1.0");
    EXPECT_EQ(query('G'), "TS-4000");
    EXPECT_EQ(query('Z'), "F2.13");
    link.controller().faults().silent = true;
    sim::Time took = 0;
    EXPECT_EQ(query('H', &took), "");
    EXPECT_LT(took, 2 * sim::SECOND + 100 * sim::MS);
}

// Reports assembled in the receive callback, as the driver and the tools do.
std::vector<Bytes> assembled;
ReportAssembler assembler;
uint16_t onReport(uint16_t h)
{
    uint8_t buffer[32];
    int16_t n = portRead(PortHandle(h), buffer, sizeof buffer);
    for (int16_t i = 0; i < n; ++i)
        if (assembler.add(buffer[i]))
            assembled.push_back(Bytes(assembler.packet, assembler.packet + REPORT_SIZE));
    return 0;
}

TEST_F(LinkTest, ReportsFromTheEmulatorSurviveNoiseAndCutReports)
{
    assembled.clear();
    assembler = ReportAssembler{};
    sim::ControllerLink link(m, 0);
    portIoctl(handle, PORT_SET_CALLBACK, nearCodeOf(onReport), uint16_t(handle));
    emu::Faults& f = link.controller().faults();
    f.noisePattern = {0x85, 0x05, 0x41}; // a stray sync byte and two data bytes
    f.noiseEvery = 2;
    f.noiseLength = 3;
    f.cutReports = 2;
    f.cutAfter = 3;
    emu::Script script;
    std::string error;
    ASSERT_TRUE(emu::Script::parse("raw 100 200\nwait 20ms\nraw 2047 0\nwait 20ms\nraw 0 2047\nwait 20ms\n"
                                   "raw 1024 1500\nwait 20ms\nraw 7 9\nwait 20ms\nlift\nwait 20ms\n",
                                   script, error))
        << error;
    link.play(script);
    m.wait(300 * sim::MS);
    // The first two reports were cut; everything assembled is a real report.
    std::vector<std::pair<int, int>> points;
    for (const Bytes& r : assembled)
        points.push_back({reportX(r.data()), reportY(r.data())});
    EXPECT_EQ(points, (std::vector<std::pair<int, int>>{{0, 2047}, {1024, 1500}, {7, 9}, {7, 9}}));
    ASSERT_EQ(assembled.size(), 4u);
    EXPECT_TRUE(reportTouched(assembled[2].data()));
    EXPECT_FALSE(reportTouched(assembled[3].data()));
}

} // namespace
