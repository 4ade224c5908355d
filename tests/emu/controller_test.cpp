// The controller model: replies, frame record, PS/2 acknowledge, script
// timing and faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "emu/controller.h"

using namespace emu;
using Bytes = std::vector<uint8_t>;

namespace {

constexpr uint64_t MS = 1000000;

Bytes bytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

std::string frame(char letter, const std::string& payload = "")
{
    return std::string("\x01") + letter + "\r" + payload;
}

void send(Controller& c, const std::string& s, uint32_t baud = 9600, uint64_t now = 0)
{
    for (char ch : s)
        c.receive(static_cast<uint8_t>(ch), baud, now);
}

Bytes drain(Controller& c)
{
    Bytes out;
    while (c.hasOutput())
        out.push_back(c.takeOutput());
    return out;
}

Script parsed(const char* text)
{
    Script s;
    std::string error;
    EXPECT_TRUE(Script::parse(text, s, error)) << error;
    return s;
}

struct Timed {
    uint64_t at;
    bool touched;
    RawPoint raw;
};

// Steps the controller from event to event up to `until` and decodes what
// it sends, noting when each report was produced.
std::vector<Timed> runReports(Controller& c, uint64_t until)
{
    std::vector<Timed> out;
    for (uint64_t t = c.nextEventNs(); t <= until; t = c.nextEventNs()) {
        c.advance(t);
        while (c.hasOutput()) {
            Report r;
            for (auto& b : r)
                b = c.takeOutput();
            EXPECT_EQ(r[0] & 0xEF, 0x80) << "at " << t;
            const DecodedReport d = decodeReport(r);
            out.push_back({t, d.touched, d.raw});
        }
    }
    return out;
}

Controller::Config customConfig()
{
    Controller::Config cfg;
    cfg.model = "M-77";
    cfg.firmware = "FW9";
    cfg.version = "1.2.3";
    return cfg;
}

} // namespace

TEST(Controller, AnswersEachCommand)
{
    struct Case {
        char letter;
        std::string reply;
    } cases[] = {
        {'J', "\x01P\r"}, {'A', "\x01" "A\r"}, {'H', "\x01" "E1.2.3\r"},
        {'G', "\x01GM-77\r"}, {'Z', "\x01ZFW9\r"},
        {'Y', ""}, {'e', ""}, {'f', ""}, {'X', ""}, {'j', ""}, // no reply of their own
    };
    for (const Case& k : cases) {
        Controller c(customConfig());
        send(c, frame(k.letter));
        EXPECT_EQ(drain(c), bytes(k.reply)) << k.letter;
    }
}

TEST(Controller, FindsFramesInNoiseAndIgnoresTheWrongRate)
{
    Controller c(Controller::Config{});
    // Leftovers before the SOH, a repeated SOH and a broken head are skipped.
    send(c, "\x90\x12zz\x01\x01J\r");
    EXPECT_EQ(drain(c), bytes("\x01P\r"));
    send(c, "\x01J" "x\x01J\r");
    EXPECT_EQ(drain(c), bytes("\x01P\r"));
    // At another rate every byte arrives garbled, and a garbled byte inside a
    // frame loses it.
    send(c, frame('J'), 19200);
    send(c, "\x01J");
    c.receive('\r', 4800, 0);
    EXPECT_FALSE(c.hasOutput());
    // The PS/2 port has no rate.
    send(c, frame('J'), 0);
    EXPECT_EQ(drain(c), bytes("\xFA\xFA\xFA\x01P\r"));
}

TEST(Controller, RecordsFramesWithTheirPayloads)
{
    Controller c(Controller::Config{});
    const std::string g = "0010FFF00020FFE0FFE00010FFF0FFF004000400";
    const std::string corr(100, '0');
    ASSERT_EQ(g.size(), 40u);
    // Known payload lengths end a frame without a separator: the 'J' right
    // after the 100 characters is a frame of its own.
    send(c, frame('A') + frame('g', g) + frame('C', corr) + frame('J') + frame('f'));
    // An unknown letter's payload runs to the next SOH, or to a quiet line.
    send(c, frame('Q', "free text") + frame('Y'));
    send(c, frame('g', "0123"), 9600, 1 * MS); // cut short by silence
    c.advance(1 * MS + Controller::FRAME_QUIET_NS - 1);
    EXPECT_EQ(c.frames().size(), 7u);
    EXPECT_EQ(c.nextEventNs(), 1 * MS + Controller::FRAME_QUIET_NS);
    c.advance(1 * MS + Controller::FRAME_QUIET_NS);

    const std::vector<std::pair<char, std::string>> expected = {
        {'A', ""}, {'g', g}, {'C', corr}, {'J', ""}, {'f', ""},
        {'Q', "free text"}, {'Y', ""}, {'g', "0123"}};
    ASSERT_EQ(c.frames().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(c.frames()[i].letter, expected[i].first) << i;
        EXPECT_EQ(c.frames()[i].payload, expected[i].second) << i;
    }
    EXPECT_EQ(c.lastFrame('C')->payload, corr);
    EXPECT_EQ(c.lastFrame('g')->payload, "0123");
    EXPECT_EQ(c.lastFrame('x'), nullptr);
    EXPECT_EQ(drain(c), bytes("\x01" "A\r\x01P\r")); // 'A' and 'J' answered in order
}

TEST(Controller, DataFramesMustBeExactlyTheirLengthOfUpperCaseHex)
{
    const std::string g = "FC72FC68" "0010FFF0" "0020FFE0" "FFE00010" "03E803FC";
    const std::string c = "FD2C" + std::string(96, '0');
    struct Case {
        const char* what;
        std::string bytes;
        std::string problem; // of the first frame
    } cases[] = {
        {"well-formed 'g'", frame('g', g), ""},
        {"well-formed 'C', then a frame", frame('C', c) + frame('f'), ""},
        {"lower-case digits", frame('g', "fc72fc68" + g.substr(8)), "not upper-case hex"},
        {"a blank among the digits", frame('C', " " + c.substr(1)), "not upper-case hex"},
        {"cut short by a frame", frame('g', g.substr(0, 39)) + frame('f'), "short: 39 of 40"},
        {"a CR after the data", frame('C', c) + "\r", "bytes after the data"},
        {"a byte after the data, then a frame", frame('g', g) + "0" + frame('f'), "bytes after the data"},
    };
    for (const Case& k : cases) {
        Controller ctl(Controller::Config{});
        send(ctl, k.bytes);
        ASSERT_FALSE(ctl.frames().empty()) << k.what;
        EXPECT_EQ(ctl.frames()[0].problem, k.problem) << k.what;
        Controller::CalibrationPoints points;
        Controller::Corrections corrections;
        const bool decoded = ctl.frames()[0].letter == 'g' ? Controller::decode(ctl.frames()[0], points)
                                                           : Controller::decode(ctl.frames()[0], corrections);
        EXPECT_EQ(decoded, k.problem.empty()) << k.what;
    }

    Controller ctl(Controller::Config{});
    send(ctl, frame('g', g) + frame('C', c));
    Controller::CalibrationPoints points;
    ASSERT_TRUE(ctl.lastCalibration(points));
    EXPECT_EQ(points.x[0], -910);
    EXPECT_EQ(points.y[0], -920);
    EXPECT_EQ(points.x[2], 32);
    EXPECT_EQ(points.y[3], 16);
    EXPECT_EQ(points.x[4], 1000);
    EXPECT_EQ(points.y[4], 1020);
    // The first group on the wire is the bottom-left grid point, k = 20.
    Controller::Corrections corrections;
    ASSERT_TRUE(ctl.lastCorrections(corrections));
    EXPECT_EQ(corrections.x[20], -3);
    EXPECT_EQ(corrections.y[20], 0x2C);
    for (int k = 0; k < 25; ++k)
        EXPECT_TRUE(k == 20 || (corrections.x[k] == 0 && corrections.y[k] == 0)) << k;
}

TEST(Controller, StrayBytesAfterACommandWithoutDataMarkItsFrame)
{
    // touchdiag's terminal sends a typed line "Jx" as SOH 'J' CR 'x'. The
    // controller answers a command without data at its CR, before the
    // stray bytes arrive; they mark the frame, up to the next SOH.
    struct Case {
        const char* what;
        std::string bytes;
        std::string problem; // of the first frame
        std::string reply;
    } cases[] = {
        {"J alone", frame('J'), "", "\x01P\r"},
        {"J, then a stray byte", frame('J') + "x", "bytes after the command", "\x01P\r"},
        {"A, then a CR", frame('A') + "\r", "bytes after the command", "\x01" "A\r"},
        {"f, then stray bytes and a frame", frame('f') + "xyz" + frame('J'), "bytes after the command", "\x01P\r"},
        {"J, then a frame", frame('J') + frame('A'), "", "\x01P\r\x01" "A\r"},
    };
    for (const Case& k : cases) {
        Controller c(Controller::Config{});
        send(c, k.bytes);
        ASSERT_FALSE(c.frames().empty()) << k.what;
        EXPECT_EQ(c.frames()[0].problem, k.problem) << k.what;
        EXPECT_EQ(c.frames()[0].payload, "") << k.what;
        EXPECT_EQ(drain(c), bytes(k.reply)) << k.what;
        for (size_t i = 1; i < c.frames().size(); ++i)
            EXPECT_EQ(c.frames()[i].problem, "") << k.what << ": the frame after the stray bytes";
    }

    // The command took effect at its CR, stray bytes or not: after 'A' and
    // 'e' the reports are raw.
    Controller c(Controller::Config{});
    send(c, frame('A') + frame('e') + "x");
    EXPECT_EQ(c.frames().back().problem, "bytes after the command");
    EXPECT_EQ(c.firmware().mode(), Firmware::Mode::Raw);
}

TEST(Controller, Ps2AcknowledgesEveryByteAndRefusesOnResend)
{
    Controller c(Controller::Config{});
    c.faults().resendNext = 1;
    c.receive(SOH, 0, 0); // refused: not taken
    c.receive('J', 0, 0); // a letter without SOH is no frame
    c.receive('\r', 0, 0);
    EXPECT_EQ(drain(c), (Bytes{0xFE, 0xFA, 0xFA}));
    send(c, frame('J'), 0);
    EXPECT_EQ(drain(c), (Bytes{0xFA, 0xFA, 0xFA, SOH, 'P', CR}));
    EXPECT_EQ(c.frames().size(), 1u);

    // The acknowledgement is the device's next byte, ahead of a waiting report.
    c.play(parsed("raw 2047 0"), 0);
    c.advance(0);
    EXPECT_EQ(c.takeOutput(), 0x90);
    c.receive('x', 0, 0);
    EXPECT_EQ(drain(c), (Bytes{0xFA, 0x7F, 0x78, 0x00, 0x00}));
}

TEST(Controller, RepliesWaitForTheReportInProgress)
{
    Controller c(Controller::Config{});
    c.play(parsed("raw 0 2047\nraw 5 5"), 0);
    c.advance(0);
    c.takeOutput();
    c.takeOutput();
    send(c, frame('J'));
    const Bytes rest = drain(c);
    const Bytes expectedStart{0x00, 0x7F, 0x78}; // the rest of the first report
    ASSERT_EQ(rest.size(), 3u + 5u + 3u);
    EXPECT_EQ(Bytes(rest.begin(), rest.begin() + 3), expectedStart);
    EXPECT_EQ(Bytes(rest.begin() + 8, rest.end()), bytes("\x01P\r"));
}

TEST(Controller, ScriptReportsAtTheRateWhileTouched)
{
    Controller c(Controller::Config{});
    const uint64_t start = 1000 * MS;
    c.play(parsed("touch 320 100\nhold 50ms\nlift\nwait 1s\nrate 50\ntouch 0 0\nhold 40ms\nlift"),
           start);
    EXPECT_EQ(c.nextEventNs(), start);
    c.advance(start - 1);
    EXPECT_FALSE(c.hasOutput());

    const auto reports = runReports(c, UINT64_MAX - 1);
    ASSERT_EQ(reports.size(), 5u + 1u + 2u + 1u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(reports[i].at, start + i * 10 * MS);
        EXPECT_TRUE(reports[i].touched);
        EXPECT_EQ(reports[i].raw, (RawPoint{1024, 1023}));
    }
    EXPECT_EQ(reports[5].at, start + 50 * MS);
    EXPECT_FALSE(reports[5].touched);
    EXPECT_EQ(reports[5].raw, (RawPoint{1024, 1023})); // lift-off keeps the coordinates
    const uint64_t second = start + 1050 * MS;
    EXPECT_EQ(reports[6].at, second);
    EXPECT_EQ(reports[7].at, second + 20 * MS);
    EXPECT_EQ(reports[7].raw, (RawPoint{0, 2047}));
    EXPECT_EQ(reports[8].at, second + 40 * MS);
    EXPECT_FALSE(reports[8].touched);
    EXPECT_EQ(c.reportsSent(), 9u);
    EXPECT_TRUE(c.scriptDone());
    EXPECT_EQ(c.nextEventNs(), UINT64_MAX);
}

TEST(Controller, ReportRateIsCappedByTheLine)
{
    Controller::Config cfg;
    cfg.baud = 2400; // 240 bytes a second: 48 reports
    Controller c(cfg);
    c.play(parsed("rate 100\ntouch 1 1\nhold 100ms\nlift"), 0);
    const auto r = runReports(c, 1000 * MS);
    ASSERT_EQ(r.size(), 5u + 1u);
    EXPECT_EQ(r[1].at, 20833333u);
    EXPECT_EQ(r[4].at, 4 * 20833333u);
}

TEST(Controller, DragReportsAlongTheWayAndRepeatsNest)
{
    Controller c(Controller::Config{});
    c.play(parsed("touch 0 100\ndrag 640 100 100ms\nlift"), 0);
    auto r = runReports(c, 1000 * MS);
    ASSERT_EQ(r.size(), 11u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(r[i].at, i * 10 * MS);
        EXPECT_EQ(r[i].raw.x, static_cast<int>(std::lround(i * 204.8))) << i;
        EXPECT_EQ(r[i].raw.y, 1023);
    }
    EXPECT_EQ(r[10].raw, (RawPoint{2047, 1023})); // lifted at the end of the drag

    Controller n(Controller::Config{});
    n.play(parsed("repeat 2\n repeat 3\n  touch 10 10\n  hold 20ms\n  lift\n end\n wait 1s\nend"),
           0);
    r = runReports(n, 10000 * MS);
    ASSERT_EQ(r.size(), 2u * 3u * 3u);
    EXPECT_EQ(r[3].at, 20 * MS);        // second touch starts as the first lifts
    EXPECT_EQ(r[9].at, 1060 * MS);      // second pass after the wait
    EXPECT_FALSE(r[17].touched);
}

TEST(Controller, ScriptScreenAndRawBypassThePanel)
{
    Controller::Config cfg;
    cfg.panel.orientation = 2;
    Controller c(cfg);
    c.play(parsed("screen 100 100\ntouch 25 25\nraw 7 9\nlift"), 0);
    const auto r = runReports(c, 0);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].raw, (RawPoint{2047 - 512, 2047 - 1535}));
    EXPECT_EQ(r[1].raw, (RawPoint{7, 9}));
    EXPECT_EQ(r[2].raw, (RawPoint{7, 9}));
}

TEST(Faults, NoiseDropAndCut)
{
    {
        Controller c(Controller::Config{});
        c.faults().noisePattern = {0x55, 0xAA};
        send(c, frame('J'));
        c.faults().injectNoise(3);
        EXPECT_EQ(drain(c), (Bytes{SOH, 'P', CR, 0x55, 0xAA, 0x55}));
    }
    {
        Controller c(Controller::Config{});
        c.faults().noisePattern = {0xC3};
        c.faults().noiseEvery = 2;
        c.faults().noiseLength = 2;
        c.play(parsed("raw 0 0\nraw 0 0\nraw 0 0"), 0);
        c.advance(0);
        const Bytes out = drain(c);
        ASSERT_EQ(out.size(), 17u);
        EXPECT_EQ(out[10], 0xC3);
        EXPECT_EQ(out[11], 0xC3);
        EXPECT_EQ(out[12], 0x90);
    }
    {
        Controller c(Controller::Config{}); // random noise: any byte value, the same each run
        c.faults().injectNoise(64);
        Controller d(Controller::Config{});
        d.faults().injectNoise(64);
        const Bytes a = drain(c);
        EXPECT_EQ(a, drain(d));
        EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](uint8_t b) { return b & 0x80; }));
        EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](uint8_t b) { return !(b & 0x80); }));
    }
    {
        Controller c(Controller::Config{});
        c.faults().dropEvery = 3;
        send(c, frame('H')); // SOH E 1 . 1 . 0 CR: the 3rd and 6th bytes are lost
        EXPECT_EQ(drain(c), bytes("\x01" "E.10\r"));
    }
    {
        Controller c(Controller::Config{});
        c.faults().cutReports = 2;
        c.faults().cutAfter = 2;
        c.play(parsed("raw 2047 2047\nraw 2047 2047\nraw 2047 2047"), 0);
        c.advance(0);
        EXPECT_EQ(drain(c), (Bytes{0x90, 0x7F, 0x90, 0x7F, 0x90, 0x7F, 0x78, 0x7F, 0x78}));
        EXPECT_EQ(c.reportsSent(), 3u);
    }
}

TEST(Faults, UnansweredLettersAreRecordedOnly)
{
    Controller c(Controller::Config{});
    c.faults().unanswered = "H";
    send(c, frame('H') + frame('A'));
    EXPECT_EQ(drain(c), bytes("\x01" "A\r"));
    EXPECT_EQ(c.frames().size(), 2u);
}

TEST(Faults, SilentAndWrongRate)
{
    Controller c(Controller::Config{});
    c.faults().silent = true;
    send(c, frame('J') + frame('H'));
    EXPECT_FALSE(c.hasOutput());
    EXPECT_EQ(c.frames().size(), 2u); // still taken

    Controller w(Controller::Config{});
    w.faults().wrongBaud = 19200;
    EXPECT_EQ(w.baud(), 19200u);
    send(w, frame('J'), 9600);
    EXPECT_FALSE(w.hasOutput());
    send(w, frame('J'), 19200);
    EXPECT_EQ(drain(w), bytes("\x01P\r"));
    w.faults().wrongBaud = 0;
    w.setBaud(2400);
    send(w, frame('J'), 2400);
    EXPECT_EQ(drain(w), bytes("\x01P\r"));
}
