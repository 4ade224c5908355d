// The tool launcher: stand-in tools found in the current directory or on
// the PATH, started with the selected panel's port name, their exit codes
// and start errors on the status line, and touchdiag's screen put back.
#include <gtest/gtest.h>

#include <filesystem>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "tests/diag/diag_fixture.h"
#include "tests/mouse_call.h"

int noldaMain(int argc, char** argv, char** envp);

namespace {

using diagtest::Session;
using namespace kit;

int standInExitCode;
std::vector<std::string> standInArguments;
int standInButtons; // INT 33h function 3's buttons as the tool started
// How the stand-in ends: normally, or at DOS's hands. A child inherits
// touchdiag's break and critical error handlers, which end nothing: the
// stand-in takes DOS's own back to be ended.
enum class StandInEnd { Exit, ConsoleUntilBreak, CreateOnAProtectedDisk } standInEnd = StandInEnd::Exit;
FarCode shellBreakHandler, shellCriticalErrorHandler;

// A tool that scribbles over the screen and the cursor shape, as the
// graphics tools do, and ends with the exit code the test chose.
int standInMain(int argc, char** argv, char**)
{
    standInArguments.assign(argv, argv + argc);
    standInButtons = mouse(3).bx;
    for (uint16_t cell = 0; cell < 2000; ++cell)
        farWrite16(farPtr(0xB800, uint16_t(cell * 2)), 0x4F58);
    biosSetCursorShape(6, 7);
    if (standInEnd == StandInEnd::ConsoleUntilBreak) {
        setVector(DOS_BREAK_VECTOR, shellBreakHandler);
        for (int i = 0; i < 1000; ++i) {
            dosWrite(DOS_STDOUT, ".", 1);
            biosWaitMs(10);
        }
    } else if (standInEnd == StandInEnd::CreateOnAProtectedDisk) {
        setVector(DOS_CRITICAL_ERROR_VECTOR, shellCriticalErrorHandler);
        dosCreate("C:\\OUT.TXT");
    }
    return standInExitCode;
}

struct Tools {
    explicit Tools(Session& s)
    {
        sim::Machine& m = s.pc.m;
        std::filesystem::create_directories(m.hostPath("C:\\BIN"));
        for (const char* name : {"NOLDA", "SKETO"}) {
            m.addProgram(name, standInMain, "C:\\");
            m.writeFile(std::string("C:\\") + name + ".EXE", "MZ");
        }
        for (const char* name : {"PERIX", "GRUVEN"}) {
            m.addProgram(name, standInMain, "C:\\BIN\\");
            m.writeFile(std::string("C:\\BIN\\") + name + ".EXE", "MZ");
        }
    }
};

sim::Config withPath()
{
    sim::Config config;
    config.environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;C:\\BIN"};
    return config;
}

TEST(Launcher, ExitCodesAndStartErrorsEndUpOnTheStatusLineAndTheScreenComesBack)
{
    struct Case {
        const char* keys;
        const char* program; // nullptr: the file is missing
        int exitCode;
        std::string status;
    };
    const Case cases[] = {
        {"td", "SKETO", 0, "Call full-screen draw...OK"},
        {"tc", "PERIX", 1, "Call 5-point calibration...no response"},
        {"tl", "GRUVEN", 2, "Call 25-point linearization...can not switch to graphic mode"},
        {"op", "NOLDA", 3, "Call 2-point calibration...user break"},
        {"td", "SKETO", 4, "Call full-screen draw...timeout"},
        {"td", "SKETO", 5, "Call full-screen draw..."},
        {"op", "NOLDA", 6, "Call 2-point calibration...calibration NOT stored"},
        {"tc", "PERIX", 255, "Call 5-point calibration..."},
        {"tl", nullptr, 0, "Call 25-point linearization...file not found"},
    };
    for (const Case& c : cases) {
        Session s(withPath());
        Tools tools(s);
        if (!c.program)
            std::filesystem::remove(s.pc.m.hostPath("C:\\BIN\\GRUVEN.EXE"));
        s.pc.serial(0);
        ASSERT_TRUE(s.pc.run("KORIN").resident);
        s.pc.m.writeFile(diagtest::SETTINGS, "untouched\r\n");
        standInExitCode = c.exitCode;
        standInArguments.clear();
        std::vector<uint8_t> before;
        s.key(BIOS_ENTER);
        s.look([&] { before = s.screen.bytes(); });
        s.keys(c.keys);
        s.look([&] {
            // All as before but the status line and the bar's highlight,
            // which moved to the menu the tool was started from.
            std::vector<uint8_t> after = s.screen.bytes();
            for (size_t i = 0; i < 24 * 160; ++i) {
                bool barAttribute = i / 160 == 1 && i % 2 == 1;
                if (!barAttribute) {
                    ASSERT_EQ(after[i], before[i]) << c.keys << " row " << i / 160 + 1 << " column " << i % 160 / 2 + 1;
                }
            }
            std::string status = s.screen.text(25, 3, 70);
            EXPECT_EQ(status.substr(0, c.status.size()), c.status) << c.keys;
            EXPECT_EQ(status.substr(c.status.size()), std::string(70 - c.status.size(), ' ')) << c.keys;
            EXPECT_EQ(s.pc.m.cursorShape(), 0x1000) << c.keys;
        });
        s.keys("fe");
        EXPECT_EQ(s.run().exitCode, 0);
        if (c.program) {
            EXPECT_EQ(standInArguments.size(), 2u) << c.keys;
            if (standInArguments.size() == 2) {
                EXPECT_EQ(standInArguments[1], "COM1") << c.keys;
            }
        } else {
            EXPECT_TRUE(standInArguments.empty());
        }
        EXPECT_EQ(s.pc.m.readFile(diagtest::SETTINGS), "untouched\r\n") << c.keys;
    }
}

TEST(Launcher, APanelOnPs2StartsTheToolWithTheSingleArgumentPs2)
{
    Session s(withPath());
    Tools tools(s);
    s.pc.ps2();
    ASSERT_TRUE(s.pc.run("KORIN").resident);
    standInExitCode = 0;
    standInArguments.clear();
    s.key(BIOS_ENTER).keys("tc");
    s.look([&] { EXPECT_EQ(s.screen.text(25, 3, 30), "Call 5-point calibration...OK "); });
    s.keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
    EXPECT_EQ(standInArguments, (std::vector<std::string>{"C:\\BIN\\PERIX.EXE", "PS2"}));
}

// A real tool opens the port: a lift that comes after its start never
// reaches KORIN, which would then give the next touch no press.
TEST(Launcher, AToolChosenByTouchStartsOnceTheFingerIsUp)
{
    Session s(withPath());
    Tools tools(s);
    sim::ControllerLink& com1 = s.pc.serial(0);
    ASSERT_TRUE(s.pc.run("KORIN").resident);
    standInExitCode = 0;
    standInButtons = -1;
    s.tap(com1, 12, 40); // acknowledges Driver Info
    s.tap(com1, 2, 22);  // "Tools" on the bar
    s.tap(com1, 6, 30);  // Draw Test
    s.look([&] { EXPECT_EQ(s.screen.text(25, 3, 27), "Call full-screen draw...OK "); });
    s.keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
    EXPECT_EQ(standInButtons, 0);
}

TEST(Launcher, AFingerStillDownAfterThreeSecondsNoLongerHoldsTheToolBack)
{
    Session s(withPath());
    Tools tools(s);
    sim::ControllerLink& com1 = s.pc.serial(0);
    ASSERT_TRUE(s.pc.run("KORIN").resident);
    standInExitCode = 0;
    standInButtons = -1;
    s.tap(com1, 12, 40);
    s.tap(com1, 2, 22);
    s.tap(com1, 6, 30, 4000); // Draw Test, held for 4 s
    s.keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
    EXPECT_EQ(standInButtons, 1) << "the tool waited for the lift";
}

TEST(Launcher, AToolThatDosEndedShowsHowItEndedAndNotItsExitCode)
{
    struct Case {
        StandInEnd end;
        std::string status;
    };
    const Case cases[] = {
        {StandInEnd::ConsoleUntilBreak, "Call full-screen draw...user break"},
        {StandInEnd::CreateOnAProtectedDisk, "Call full-screen draw...critical error"},
    };
    for (const Case& c : cases) {
        Session s(withPath());
        Tools tools(s);
        s.pc.serial(0);
        ASSERT_TRUE(s.pc.run("KORIN").resident);
        shellBreakHandler = s.pc.m.getVectorOf(DOS_BREAK_VECTOR);
        shellCriticalErrorHandler = s.pc.m.getVectorOf(DOS_CRITICAL_ERROR_VECTOR);
        standInExitCode = 0;
        standInEnd = c.end;
        s.key(BIOS_ENTER);
        if (c.end == StandInEnd::CreateOnAProtectedDisk)
            s.look([&] { s.pc.m.setDriveState('C', sim::DriveState::WriteProtected); });
        s.keys("td").pause(500 * sim::MS);
        if (c.end == StandInEnd::ConsoleUntilBreak)
            s.look([&] { s.pc.m.pressCtrlC(); });
        s.pause(2 * sim::SECOND);
        s.look([&] {
            s.pc.m.setDriveState('C', sim::DriveState::Ready);
            EXPECT_EQ(s.screen.text(25, 3, int(c.status.size()) + 1), c.status + " ");
        });
        s.keys("fe");
        sim::RunResult r = s.run();
        EXPECT_EQ(r.termination, sim::Termination::Normal);
        EXPECT_EQ(r.exitCode, 0);
        standInEnd = StandInEnd::Exit;
    }
}

// With BREAK ON every DOS call looks for a break, the search for the tool
// and its start among them: touchdiag ignores it, and nothing reaches the
// screen or the menus.
TEST(Launcher, CtrlBreakAndCtrlCAreIgnoredWithBreakOn)
{
    for (auto press : {&sim::Machine::pressCtrlBreak, &sim::Machine::pressCtrlC}) {
        sim::Config config = withPath();
        config.breakOn = true;
        Session s(config);
        Tools tools(s);
        s.pc.serial(0);
        ASSERT_TRUE(s.pc.run("KORIN").resident);
        standInExitCode = 0;
        std::vector<uint8_t> before;
        s.key(BIOS_ENTER);
        s.look([&] { before = s.screen.bytes(); });
        s.look([&] { (s.pc.m.*press)(); }).pause(200 * sim::MS);
        s.look([&] { EXPECT_EQ(s.screen.bytes(), before); });
        s.keys("td");
        s.look([&] { EXPECT_EQ(s.screen.text(25, 3, 27), "Call full-screen draw...OK "); });
        s.keys("fe");
        sim::RunResult r = s.run();
        EXPECT_EQ(r.termination, sim::Termination::Normal);
        EXPECT_EQ(r.output.find("^C"), std::string::npos);
    }
}

// DOS hands a child its name as the parent wrote it: a tool started by a
// bare name would look for korin.ini in C:\ instead of its own directory.
TEST(Launcher, NoldaStartedFromItsOwnDirectoryUpdatesTheKorinIniThere)
{
    sim::Config config = withPath();
    config.driveDPresent = true;
    Session s(config, "D:\\TOUCH\\");
    s.pc.m.addProgram("NOLDA", noldaMain, "D:\\TOUCH\\");
    sim::ControllerLink& com1 = s.pc.serial(0);
    ASSERT_TRUE(s.pc.run("KORIN").resident);
    ASSERT_EQ(dosSetCurrentDrive(3), 0);
    ASSERT_EQ(dosChangeDirectory("D:\\TOUCH"), 0);
    const std::string before = s.pc.m.readFile("D:\\TOUCH\\KORIN.INI");
    ASSERT_NE(before.find("COM1 = 0, 0, 1000, 1000, 0"), std::string::npos) << before;

    // NOLDA's two targets in its 640 x 480 screen, touched after it started.
    const std::string targets = "screen 640 480\nwait 500ms\ntouch 79.5 210.5\nhold 1500ms\nlift\n"
                                "wait 300ms\ntouch 560.5 59.5\nhold 1500ms\nlift\n";
    s.key(BIOS_ENTER).keys("op");
    s.look([&] { com1.play(startup::script(targets)); });
    s.pause(6 * sim::SECOND);
    s.look([&] { EXPECT_EQ(s.screen.text(25, 3, 30), "Call 2-point calibration...OK "); });
    s.keys("fe");
    EXPECT_EQ(s.run().exitCode, 0);
    std::string after = s.pc.m.readFile("D:\\TOUCH\\KORIN.INI");
    EXPECT_EQ(after.find("COM1 = 0, 0, 1000, 1000, 0"), std::string::npos) << after;
    EXPECT_NE(after.find("COM1 = "), std::string::npos) << after;
    EXPECT_FALSE(std::filesystem::exists(s.pc.m.hostPath("C:\\KORIN.INI")));
}

} // namespace
