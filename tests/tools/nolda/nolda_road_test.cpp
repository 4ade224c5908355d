// The road of a calibration: KORIN resident on COM1, NOLDA calibrates a
// panel mounted in each orientation with scale and offset errors, and the
// resident driver then puts the cursor where the finger is on a 9 x 9 grid.
// Prints the largest and mean finger-to-cursor distance (virtual screen
// units) per panel; scripts/measure/calibration_accuracy.py collects them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "driver/install.h"
#include "pc/dos.h"
#include "tests/tools/tool_helpers.h"

namespace {

using tools::at;
using tools::ToolPc;

const int T0X = 255 * 640 / 2048, T0Y = 1792 * 480 / 2048;
const int T1X = 1792 * 640 / 2048, T1Y = 255 * 480 / 2048;

struct Mounting {
    int orientation;
    double scaleX, scaleY, offsetX, offsetY; // offsets in raw units; 10 % = 205
};

struct Record {
    int16_t llX, llY, urX, urY, orientation;
};

// The resident record of a port id (the list's first record by default).
Record residentRecord(ToolPc& pc, int portId = -1)
{
    Regs r = pc.mouse(PRIV_PANEL_LIST);
    FarPtr p = farPtr(r.dx, r.bx);
    while (portId >= 0 && p.offset != 0 && pc.read16(p) != portId)
        p.offset = pc.read16(farAdd(p, offsetof(PanelRecord, next)));
    auto field = [&](size_t offset) { return int16_t(pc.read16(farAdd(p, uint16_t(offset)))); };
    return Record{field(offsetof(PanelRecord, llX)), field(offsetof(PanelRecord, llY)),
                  field(offsetof(PanelRecord, urX)), field(offsetof(PanelRecord, urY)),
                  field(offsetof(PanelRecord, orientation))};
}

TEST(NoldaRoad, AfterCalibrationTheResidentDriverPutsTheCursorUnderTheFinger)
{
    const Mounting mountings[] = {
        {0, 1.0, 1.0, 0, 0},
        {0, 0.9, 1.1, 150, -100},
        {1, 1.1, 0.92, -100, 160},
        {2, 0.93, 1.08, 120, -80},
        {3, 1.06, 0.9, -60, 200},
    };
    for (const Mounting& mount : mountings) {
        SCOPED_TRACE("orientation " + std::to_string(mount.orientation));
        ToolPc pc;
        emu::Controller::Config config;
        config.panel.orientation = mount.orientation;
        config.panel.scaleX = mount.scaleX;
        config.panel.scaleY = mount.scaleY;
        config.panel.offsetX = mount.offsetX;
        config.panel.offsetY = mount.offsetY;
        auto& link = pc.serial(0, config);
        ASSERT_TRUE(pc.run("KORIN").resident);

        link.play(startup::script("screen 640 480\nwait 300ms\ntouch " + at(T0X, T0Y) +
                                  "\nhold 1500ms\nlift\nwait 300ms\ntouch " + at(T1X, T1Y) + "\nhold 1500ms\nlift\n"));
        ASSERT_EQ(pc.run("NOLDA com1").exitCode, 0) << "a lower-case name finds the COM1 record";
        pc.m.wait(500 * sim::MS);

        Record rec = residentRecord(pc);
        EXPECT_EQ(rec.orientation, mount.orientation);
        char line[80];
        snprintf(line, sizeof line, "COM1 = %d, %d, %d, %d, %d\r\n", rec.llX, rec.llY, rec.urX, rec.urY,
                 rec.orientation);
        std::string ini = pc.m.readFile("C:\\korin.ini");
        EXPECT_NE(ini.find("\r\n[Mapping]\r\n" + std::string(line)), std::string::npos)
            << "the spaced line holds what the record holds:\n" << ini;

        double largest = 0, sum = 0;
        int points = 0;
        for (int j = 0; j < 9; ++j) {
            for (int i = 0; i < 9; ++i) {
                // Cell centres of a 9 x 9 division of the 640 x 200 virtual screen.
                int gx = (2 * i + 1) * 640 / 18, gy = (2 * j + 1) * 200 / 18;
                link.play(startup::script("screen 640 200\ntouch " + at(gx, gy) + "\nhold 30ms\nlift\n"));
                pc.m.wait(80 * sim::MS);
                Regs r = pc.mouse(3);
                double d = std::hypot(double(int16_t(r.cx)) - gx, double(int16_t(r.dx)) - gy);
                largest = std::max(largest, d);
                sum += d;
                ++points;
            }
        }
        printf("calibration orientation %d scale %.2f,%.2f offset %.0f,%.0f: mapping %d,%d,%d,%d; "
               "largest %.2f mean %.2f virtual units\n",
               mount.orientation, mount.scaleX, mount.scaleY, mount.offsetX, mount.offsetY, rec.llX, rec.llY,
               rec.urX, rec.urY, largest, sum / points);
        // A wrong orientation or mapping is off by tens of units.
        EXPECT_LE(largest, 3.0);
    }
}

TEST(NoldaRoad, OnlyThePanelOfTheNamedPortChanges)
{
    ToolPc pc;
    emu::Controller::Config turned;
    turned.panel.orientation = 1;
    pc.serial(0);
    auto& com2 = pc.serial(1, turned);
    ASSERT_TRUE(pc.run("KORIN").resident);
    const std::string before = pc.m.readFile("C:\\korin.ini");
    com2.play(startup::script("screen 640 480\nwait 300ms\ntouch " + at(T0X, T0Y) + "\nhold 1500ms\nlift\nwait 300ms\ntouch " +
                              at(T1X, T1Y) + "\nhold 1500ms\nlift\n"));
    EXPECT_EQ(pc.run("NOLDA COM2").exitCode, 0);
    Record com1 = residentRecord(pc, PORT_ID_COM1), changed = residentRecord(pc, PORT_ID_COM2);
    EXPECT_EQ(com1.llX, 0);
    EXPECT_EQ(com1.urX, 1000);
    EXPECT_EQ(com1.orientation, 0);
    EXPECT_EQ(changed.orientation, 1);
    char line[80];
    snprintf(line, sizeof line, "COM2 = %d, %d, %d, %d, 1\r\n", changed.llX, changed.llY, changed.urX, changed.urY);
    std::string expected = before;
    size_t at2 = expected.find("COM2 = 0, 0, 1000, 1000, 0\r\n");
    ASSERT_NE(at2, std::string::npos) << before;
    expected.replace(at2, strlen("COM2 = 0, 0, 1000, 1000, 0\r\n"), line);
    EXPECT_EQ(pc.m.readFile("C:\\korin.ini"), expected) << "the COM2 line alone replaced";
}

// Each spelling of a port's name that opens it updates the port's own line
// and record, under the name KORIN reads; a name that opens no port stops
// before anything is sent or stored.
TEST(NoldaRoad, AnySpellingThatOpensCom1UpdatesTheCom1LineAndRecord)
{
    const std::string twoTargets = "screen 640 480\nwait 300ms\ntouch " + at(T0X, T0Y) +
                                   "\nhold 1500ms\nlift\nwait 300ms\ntouch " + at(T1X, T1Y) + "\nhold 1500ms\nlift\n";
    for (const char* name : {"COM1:", "com01", "Com001:"}) {
        SCOPED_TRACE(name);
        ToolPc pc;
        emu::Controller::Config config;
        config.panel.orientation = 2;
        auto& link = pc.serial(0, config);
        ASSERT_TRUE(pc.run("KORIN").resident);
        const std::string before = pc.m.readFile("C:\\korin.ini");
        link.play(startup::script(twoTargets));
        ASSERT_EQ(pc.run(std::string("NOLDA ") + name).exitCode, 0);
        Record rec = residentRecord(pc, PORT_ID_COM1);
        EXPECT_EQ(rec.orientation, 2);
        char line[80];
        snprintf(line, sizeof line, "COM1 = %d, %d, %d, %d, 2\r\n", rec.llX, rec.llY, rec.urX, rec.urY);
        std::string expected = before;
        const std::string defaults = "COM1 = 0, 0, 1000, 1000, 0\r\n";
        size_t at1 = expected.find(defaults);
        ASSERT_NE(at1, std::string::npos) << before;
        expected.replace(at1, defaults.size(), line);
        EXPECT_EQ(pc.m.readFile("C:\\korin.ini"), expected) << "the COM1 line alone replaced";
    }

    ToolPc pc;
    auto& link = pc.serial(0);
    ASSERT_TRUE(pc.run("KORIN").resident);
    const std::string before = pc.m.readFile("C:\\korin.ini");
    const std::string korinFrames = ToolPc::letters(link.controller());
    link.play(startup::script(twoTargets));
    EXPECT_EQ(pc.run("NOLDA COM4294967297").exitCode, 255);
    EXPECT_EQ(ToolPc::letters(link.controller()), korinFrames) << "NOLDA sent nothing";
    EXPECT_EQ(pc.m.readFile("C:\\korin.ini"), before);
}

TEST(NoldaRoad, WithoutASettingsFileOnlyTheResidentRecordChanges)
{
    ToolPc pc;
    emu::Controller::Config config;
    config.panel.orientation = 2;
    auto& link = pc.serial(0, config);
    ASSERT_TRUE(pc.run("KORIN").resident);
    ASSERT_TRUE(std::filesystem::remove(pc.m.hostPath("C:\\korin.ini")));
    link.play(startup::script("screen 640 480\nwait 300ms\ntouch " + at(T0X, T0Y) + "\nhold 1500ms\nlift\nwait 300ms\ntouch " +
                              at(T1X, T1Y) + "\nhold 1500ms\nlift\n"));
    EXPECT_EQ(pc.run("NOLDA COM1").exitCode, 0);
    EXPECT_EQ(residentRecord(pc).orientation, 2);
    EXPECT_FALSE(std::filesystem::exists(pc.m.hostPath("C:\\korin.ini")));
}

// A calibration that could not be stored is never silent: a korin.ini that
// would not take it is named on the text screen, and exit code 6 says that
// neither the file nor a resident driver has it.
TEST(NoldaRoad, AMappingThatCouldNotBeStoredIsSaidAndNeverExitCode0)
{
    const std::string ini = "[Mapping]\r\nCOM1 = 10, 20, 990, 980, 2\r\n";
    struct Case {
        const char* name;
        bool korin;
        bool file;
        void (*spoil)(sim::Machine&);
        int exitCode;
        std::string words;
    };
    auto readOnly = [](sim::Machine& m) { m.setReadOnly("C:\\KORIN.INI", true); };
    auto full = [](sim::Machine& m) { m.setFreeBytes('C', 20); };
    auto noChange = [](sim::Machine&) {};
    const Case cases[] = {
        {"read-only, KORIN resident", true, true, readOnly, 0, "Can not write C:\\korin.ini: mapping NOT saved\n"},
        {"full disk, no KORIN", false, true, full, 6, "Can not write C:\\korin.ini: mapping NOT saved\n"},
        {"no file, no KORIN", false, false, noChange, 6, "No korin.ini and no driver: mapping NOT stored\n"},
        {"file, no KORIN", false, true, noChange, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolPc pc;
        emu::Controller::Config turned;
        turned.panel.orientation = 2;
        auto& link = pc.serial(0, turned);
        if (c.korin) {
            ASSERT_TRUE(pc.run("KORIN").resident);
        }
        std::filesystem::remove(pc.m.hostPath("C:\\korin.ini"));
        if (c.file)
            pc.m.writeFile("C:\\KORIN.INI", ini);
        c.spoil(pc.m);
        link.play(startup::script("screen 640 480\nwait 300ms\ntouch " + at(T0X, T0Y) + "\nhold 1500ms\nlift\nwait 300ms\ntouch " +
                                  at(T1X, T1Y) + "\nhold 1500ms\nlift\n"));
        sim::RunResult r = pc.run("NOLDA COM1");
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(tools::textScreen(pc.m), c.words) << "printed after the return to text mode";
        pc.m.setFreeBytes('C', -1);
        if (c.file && c.spoil != noChange) {
            EXPECT_EQ(pc.m.readFile("C:\\KORIN.INI"), ini);
        }
        if (c.korin) {
            EXPECT_EQ(residentRecord(pc).orientation, 2) << "the resident driver took the mapping";
        }
    }
}

// KORIN moved into an upper block of its own: the record NOLDA writes is there.
TEST(NoldaRoad, TheMappingReachesTheDriverInItsUpperBlock)
{
    sim::Config config;
    config.upperMemoryParagraphs = uint16_t(residentParagraphs() - DOS_PSP_PARAGRAPHS);
    ToolPc pc(config);
    emu::Controller::Config turned;
    turned.panel.orientation = 2;
    sim::ControllerLink& com1 = pc.serial(0, turned);
    ASSERT_TRUE(pc.run("KORIN").resident);
    ASSERT_GE(pc.mouse(PRIV_GET_MODE_BLOCK).dx, DOS_UPPER_MEMORY_START);
    const int x0 = 255 * 640 / 2048, y0 = 1792 * 480 / 2048, x1 = 1792 * 640 / 2048, y1 = 255 * 480 / 2048;
    com1.play(startup::script("screen 640 480\nwait 300ms\ntouch " + at(x0, y0) +
                              "\nhold 1500ms\nlift\nwait 300ms\ntouch " + at(x1, y1) + "\nhold 1500ms\nlift\n"));
    ASSERT_EQ(pc.run("NOLDA COM1").exitCode, 0);
    Regs list = pc.mouse(PRIV_PANEL_LIST);
    FarPtr record = farPtr(list.dx, list.bx);
    EXPECT_EQ(pc.read16(farAdd(record, offsetof(PanelRecord, orientation))), 2);
}

} // namespace
