// The controller's firmware model: the report pipeline against values worked
// out by hand, the session modes, what is kept and what a bad frame changes,
// and the EEPROM file.
#include <gtest/gtest.h>

#include "emu/controller.h"

using namespace emu;

namespace {

void send(Controller& c, const std::string& s)
{
    for (char ch : s)
        c.receive(static_cast<uint8_t>(ch), c.config().baud, 0);
}

std::string frame(char letter, const std::string& payload = "")
{
    return std::string("\x01") + letter + "\r" + payload;
}

// What the controller sends for one sensor reading, read off the wire.
RawPoint reportFor(Controller& c, int x, int y)
{
    while (c.hasOutput())
        c.takeOutput();
    Script s;
    std::string error;
    EXPECT_TRUE(Script::parse("raw " + std::to_string(x) + " " + std::to_string(y), s, error)) << error;
    c.play(s, 0);
    c.advance(0);
    Report r{};
    for (auto& b : r)
        b = c.takeOutput();
    return decodeReport(r).raw;
}

std::string hex4(int x, int y)
{
    char s[9];
    std::snprintf(s, sizeof s, "%04X%04X", static_cast<uint16_t>(x), static_cast<uint16_t>(y));
    return s;
}

// A panel turned half round at half scale and off centre, as it reads at
// new firmware's targets: the centre at (1436, 1436), each corner 460 away
// on both axes, and on the far side of the centre from where it is touched.
const std::string TURNED_CALIBRATION =
    hex4(460, 460) + hex4(-460, 460) + hex4(-460, -460) + hex4(460, -460) + hex4(1436, 1436);

// 25 groups of "%02X%02X" in wire order (bottom row first), all zero but
// those given by wire index (the grid point k = 5 x (4 - i / 5) + i % 5).
std::string correctionPayload(const std::vector<std::pair<int, std::string>>& groups)
{
    std::string p(100, '0');
    for (const auto& g : groups)
        p.replace(4 * g.first, 4, g.second);
    return p;
}

// Grid point 12 (1023, 1024) corrected by (10, -5), 13 (1535, 1024) by
// (4, 0), 14 (1944, 1024) by (-3, 0), and the bottom-left point 20
// (102, 103) by (0, 7).
const std::string SOME_CORRECTIONS =
    correctionPayload({{12, "0AFB"}, {13, "0400"}, {14, "FD00"}, {0, "0007"}});

Controller::Config version(const char* text)
{
    Controller::Config c;
    c.version = text;
    return c;
}

} // namespace

TEST(Firmware, ANewControllerReportsTheSensorAsItIs)
{
    Controller c(Controller::Config{});
    EXPECT_FALSE(c.firmware().memory().hasCalibration);
    EXPECT_FALSE(c.firmware().memory().hasCorrections);
    for (RawPoint p : {RawPoint{0, 0}, RawPoint{100, 2000}, RawPoint{2047, 2047}, RawPoint{1023, 1024}})
        EXPECT_EQ(reportFor(c, p.x, p.y), p) << p.x << "," << p.y;
}

TEST(Firmware, FivePointMapOfEachGeneration)
{
    // The sensor at (1206, 1436) is a quarter of the way to the top-right
    // corner plus a quarter to the bottom-right one: (1024, 1024) plus a
    // quarter of (922, 922) and of (922, -922) on new firmware; (1023, 1024)
    // plus a quarter of (769, 768) and of (769, -769) on old, offsets 384.5
    // and -0.25 truncated toward the centre. (0, 0) lies 3.12 times the
    // top-right corner out and clamps.
    struct Case {
        RawPoint sensor, newFirmware, oldFirmware;
    } cases[] = {
        {{1896, 1896}, {102, 102}, {255, 255}},     // bottom-left corner
        {{976, 1896}, {1946, 102}, {1792, 255}},    // bottom-right
        {{976, 976}, {1946, 1946}, {1792, 1792}},   // top-right
        {{1896, 976}, {102, 1946}, {255, 1792}},    // top-left
        {{1436, 1436}, {1024, 1024}, {1023, 1024}}, // centre
        {{1206, 1436}, {1485, 1024}, {1407, 1024}},
        {{0, 0}, {2047, 2047}, {2047, 2047}},
    };
    Controller fresh(version("1.1.0")), old(version("1.0.9"));
    send(fresh, frame('g', TURNED_CALIBRATION));
    send(old, frame('g', TURNED_CALIBRATION));
    ASSERT_TRUE(fresh.firmware().memory().hasCalibration);
    for (const Case& k : cases) {
        EXPECT_EQ(reportFor(fresh, k.sensor.x, k.sensor.y), k.newFirmware) << k.sensor.x << "," << k.sensor.y;
        EXPECT_EQ(reportFor(old, k.sensor.x, k.sensor.y), k.oldFirmware) << k.sensor.x << "," << k.sensor.y;
    }
}

TEST(Firmware, CorrectionsAtGridPointsBetweenThemAndOutside)
{
    // Twice the correction comes off; between two points it is weighed by
    // the distance, outside the grid the edge's holds, and the result is
    // clamped.
    struct Case {
        RawPoint sensor, sent;
    } cases[] = {
        {{1023, 1024}, {1003, 1034}}, // on point 12
        {{1535, 1024}, {1527, 1024}}, // on point 13
        {{1279, 1024}, {1265, 1029}}, // half way: 2 x 7 and 2 x -2.5
        {{1023, 1280}, {1013, 1285}}, // half way up to row 1, which is zero
        {{1151, 1152}, {1138, 1158}}, // a quarter across and up: 2 x 6.375 and 2 x -2.8125
        {{2000, 1024}, {2006, 1024}}, // right of point 14: its -3 holds
        {{2047, 1024}, {2047, 1024}}, // clamped
        {{102, 103}, {102, 89}},      // on the bottom-left point
        {{50, 20}, {50, 6}},          // below and left of it
        {{102, 308}, {102, 301}},     // about half way up to row 3 (y 512): 2 x 3.49
    };
    Controller c(Controller::Config{});
    send(c, frame('C', SOME_CORRECTIONS));
    ASSERT_TRUE(c.firmware().memory().hasCorrections);
    for (const Case& k : cases)
        EXPECT_EQ(reportFor(c, k.sensor.x, k.sensor.y), k.sent) << k.sensor.x << "," << k.sensor.y;
}

TEST(Firmware, CorrectionsApplyAtTheCalibratedPosition)
{
    // The sensor's (1436, 1436) is the calibrated centre (1024, 1024): grid
    // point 12's correction takes 20 and adds 10 there.
    Controller c(Controller::Config{});
    send(c, frame('g', TURNED_CALIBRATION) + frame('C', SOME_CORRECTIONS));
    EXPECT_EQ(reportFor(c, 1436, 1436), (RawPoint{1004, 1034}));
}

TEST(Firmware, SessionModes)
{
    // Raw after 'e', calibrated but not corrected after 'X', normal in
    // NOLDA's session ('A' alone) and again after 'f' and 'Y'.
    const RawPoint sensor{1436, 1436}, raw = sensor, calibrated{1024, 1024}, normal{1004, 1034};
    struct Step {
        std::string letters;
        RawPoint expected;
        Firmware::Mode mode;
    } steps[] = {
        {"", normal, Firmware::Mode::Normal},
        {"e", normal, Firmware::Mode::Normal}, // no session open
        {"X", normal, Firmware::Mode::Normal},
        {"A", normal, Firmware::Mode::Normal},
        {"e", raw, Firmware::Mode::Raw},
        {"f", normal, Firmware::Mode::Normal},
        {"AX", calibrated, Firmware::Mode::Calibrated},
        {"Y", normal, Firmware::Mode::Normal},
        {"AeJ", raw, Firmware::Mode::Raw}, // other letters leave the session be
        {"Y", normal, Firmware::Mode::Normal},
        {"AXf", normal, Firmware::Mode::Normal},
        {"AeA", normal, Firmware::Mode::Normal}, // 'A' starts a session afresh
    };
    Controller c(Controller::Config{});
    send(c, frame('g', TURNED_CALIBRATION) + frame('C', SOME_CORRECTIONS));
    std::string sent;
    for (const Step& s : steps) {
        for (char letter : s.letters)
            send(c, frame(letter));
        sent += s.letters + " ";
        EXPECT_EQ(c.firmware().mode(), s.mode) << sent;
        EXPECT_EQ(reportFor(c, sensor.x, sensor.y), s.expected) << sent;
    }
}

TEST(Firmware, WhatANewFrameKeepsAndClears)
{
    Controller c(Controller::Config{});
    send(c, frame('g', TURNED_CALIBRATION) + frame('C', SOME_CORRECTIONS));
    // A new calibration clears the corrections measured under the old one.
    const std::string shifted =
        hex4(460, 460) + hex4(-460, 460) + hex4(-460, -460) + hex4(460, -460) + hex4(1446, 1436);
    send(c, frame('g', shifted));
    EXPECT_TRUE(c.firmware().memory().hasCalibration);
    EXPECT_FALSE(c.firmware().memory().hasCorrections);
    EXPECT_EQ(reportFor(c, 1446, 1436), (RawPoint{1024, 1024}));
    // Corrections again, then LINZERO's all-zero frame clears them and
    // keeps the calibration.
    send(c, frame('C', SOME_CORRECTIONS));
    EXPECT_EQ(reportFor(c, 1446, 1436), (RawPoint{1004, 1034}));
    send(c, frame('C', std::string(100, '0')));
    EXPECT_FALSE(c.firmware().memory().hasCorrections);
    EXPECT_TRUE(c.firmware().memory().hasCalibration);
    EXPECT_EQ(reportFor(c, 1446, 1436), (RawPoint{1024, 1024}));
}

TEST(Firmware, ABadFrameChangesNothing)
{
    const std::string lower = "0001cc" + std::string(94, '0');
    struct Case {
        const char* what;
        std::string bytes;
        bool recordedWithAProblem;
    } cases[] = {
        {"lower-case digits", frame('C', lower), true},
        {"a 'g' cut short by a frame", frame('g', TURNED_CALIBRATION.substr(0, 36)) + frame('J'), true},
        {"a 'C' cut short by a frame", frame('C', std::string(99, '0')) + frame('J'), true},
        {"a CR after the data", frame('C', std::string(100, '0')) + "\r", true},
        {"a byte after a 'g', then a frame", frame('g', TURNED_CALIBRATION) + "0" + frame('f'), true},
        // Well-formed, but the top corners lie on one line through the
        // centre: the top sector has no area and the map none.
        {"corners in line", frame('g', hex4(460, 460) + hex4(-460, 460) + hex4(-460, -460) + hex4(460, 460) +
                                           hex4(1436, 1436)),
         false},
    };
    for (const Case& k : cases) {
        Controller c(Controller::Config{});
        const std::string shifted =
            hex4(-900, -900) + hex4(900, -900) + hex4(900, 900) + hex4(-900, 900) + hex4(1000, 1000);
        send(c, frame('g', shifted) + frame('C', SOME_CORRECTIONS));
        const RawPoint before = reportFor(c, 1700, 300);
        const FirmwareMemory kept = c.firmware().memory();
        send(c, k.bytes);
        EXPECT_EQ(c.frames()[2].problem.empty(), !k.recordedWithAProblem) << k.what;
        EXPECT_EQ(c.firmware().memory().calibration.x[4], kept.calibration.x[4]) << k.what;
        EXPECT_TRUE(c.firmware().memory().hasCorrections) << k.what;
        EXPECT_EQ(reportFor(c, 1700, 300), before) << k.what;
    }
}

TEST(Firmware, TheGenerationFollowsTheVersionAsTheToolsReadIt)
{
    struct Case {
        const char* version;
        Generation generation;
    } cases[] = {
        {"1.1.0", Generation::New}, {"1.2.3", Generation::New}, {"2.0.1", Generation::New},
        {"1.0.99", Generation::Old}, // 10099 is not above 10099
        {"1.0.9", Generation::Old},  {"1.1", Generation::Old},   {"1.1.0.0", Generation::Old},
        {"", Generation::Old},       {"x.y.z", Generation::Old},
    };
    for (const Case& k : cases)
        EXPECT_EQ(generationOf(k.version), k.generation) << k.version;

    Controller c(version("1.1.0"));
    EXPECT_EQ(c.generation(), Generation::New);
    c.faults().unanswered = "H"; // the tools take it for old firmware
    EXPECT_EQ(c.generation(), Generation::Old);
}

TEST(Firmware, TheEepromTextKeepsWhatWasStored)
{
    Controller c(Controller::Config{});
    EXPECT_EQ(memoryText(c.firmware().memory()).find("\ng "), std::string::npos);
    send(c, frame('g', TURNED_CALIBRATION) + frame('C', SOME_CORRECTIONS));
    const std::string text = memoryText(c.firmware().memory());
    EXPECT_NE(text.find("\ng " + TURNED_CALIBRATION + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nC " + SOME_CORRECTIONS + "\n"), std::string::npos) << text;

    // Powered up again with it: the same reports.
    Controller::Config config;
    std::string error;
    ASSERT_TRUE(parseMemory(text, config.memory, error)) << error;
    Controller again(config);
    EXPECT_EQ(reportFor(again, 1436, 1436), (RawPoint{1004, 1034}));
    EXPECT_EQ(reportFor(again, 1206, 1436), reportFor(c, 1206, 1436));

    FirmwareMemory blank;
    ASSERT_TRUE(parseMemory("", blank, error));
    EXPECT_FALSE(blank.hasCalibration || blank.hasCorrections);

    const std::string bad[] = {
        "g 0123\n",                                                              // short
        "C 00\n",                                                                // short
        "x " + TURNED_CALIBRATION + "\n",                                        // unknown
        "g " + TURNED_CALIBRATION + "\r\ng " + TURNED_CALIBRATION + "\n",         // twice
        "g " + std::string(40, '0') + "\n",                                      // no map
    };
    FirmwareMemory untouched;
    for (const std::string& b : bad) {
        EXPECT_FALSE(parseMemory(b, untouched, error)) << b;
        EXPECT_FALSE(untouched.hasCalibration) << b;
    }
    EXPECT_TRUE(parseMemory("# comment\r\nC " + SOME_CORRECTIONS + "\r\n", untouched, error)) << error;
    EXPECT_TRUE(untouched.hasCorrections);
}
