// SETUP run as DOS starts it, on a simulated PC with drives C: and D: (and
// no Q:): the batch lines, the messages, the question, the directories it
// creates and the current drive and directory it leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/dos.h"
#include "setup/paths.h"
#include "setup/setup.h"
#include "sim/machine.h"

namespace {

enum : uint16_t {
    KEY_ENTER = 0x1C0D,
    KEY_SPACE = 0x3920,
    KEY_ESC = 0x011B,
    KEY_Y = 0x1559,
    KEY_LOWER_Y = 0x1579,
    KEY_N = 0x314E,
    KEY_LOWER_N = 0x316E,
    KEY_X = 0x2D58,
    KEY_UP = 0x4800,
};

std::string batch(const std::string& source, const std::string& destination)
{
    return "@echo off\r\nset SRC_PATH=" + source + "\r\nset DEST_PATH=" + destination + "\r\n";
}

std::string question(const std::string& destination)
{
    return "\r\nDestination " + destination + " does not exist; shall I create it? (Y/n)";
}

std::string changed(const std::string& destination) { return "\r\n\r\nChange directory to " + destination + "\r\n"; }

const std::string ANOTHER_PATH = "\r\n\r\nPlease choose another path to install.\r\n";

sim::Config twoDrives()
{
    sim::Config c;
    c.driveDPresent = true;
    return c;
}

class Setup : public ::testing::Test {
protected:
    Setup() : m(twoDrives()) { m.addProgram("SETUP", setupMain, "C:\\"); }

    sim::RunResult run(const std::string& command) { return m.run(command); }
    void makeDirectory(const std::string& path) { ASSERT_EQ(dosMakeDirectory(path.c_str()), 0) << path; }
    void enter(const std::string& path) { ASSERT_EQ(dosChangeDirectory(path.c_str()), 0) << path; }
    bool isDirectory(const std::string& path) { return dosFileAttributes(path.c_str()) == DOS_ATTR_DIRECTORY; }
    bool exists(const std::string& path) { return dosFileAttributes(path.c_str()) != -1; }
    std::string currentDirectory(uint8_t drive)
    {
        char dir[64] = "?";
        return dosCurrentDirectory(drive, dir) == 0 ? dir : "(none)";
    }
    void type(const std::vector<uint16_t>& keys)
    {
        for (uint16_t k : keys)
            m.typeKey(k);
    }

    sim::Machine m;
};

TEST_F(Setup, FromTheRootOfCToANewDirectoryOnD)
{
    type({KEY_ENTER});
    sim::RunResult r = run("SETUP d:\\touch");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, batch("C:", "D:\\TOUCH\\"));
    EXPECT_EQ(r.errorOutput, question("D:\\TOUCH\\") + changed("D:\\TOUCH\\"));
    EXPECT_TRUE(isDirectory("D:\\TOUCH"));
    EXPECT_EQ(dosCurrentDrive(), 3);
    EXPECT_EQ(currentDirectory(0), "TOUCH");
    EXPECT_EQ(currentDirectory(3), ""); // C: stays where it was
}

TEST_F(Setup, AnExistingDestinationNeedsNoAnswer)
{
    makeDirectory("C:\\SUITE");
    makeDirectory("D:\\TOUCH");
    enter("C:\\SUITE");
    sim::RunResult r = run("SETUP D:\\TOUCH");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, batch("C:\\SUITE", "D:\\TOUCH\\"));
    EXPECT_EQ(r.errorOutput, changed("D:\\TOUCH\\"));
    EXPECT_FALSE(biosKeyAvailable()); // and nobody typed one
    EXPECT_EQ(dosCurrentDrive(), 3);
    EXPECT_EQ(currentDirectory(0), "TOUCH");
}

// The destination as typed, with C:\SUITE and D:\WORK as the current
// directories and C: current.
TEST_F(Setup, DestinationsBecomeFullUpperCasePathsWithOneTrailingBackslash)
{
    makeDirectory("C:\\SUITE");
    makeDirectory("D:\\WORK");
    makeDirectory("D:\\WORK\\TOUCH");
    makeDirectory("D:\\TOUCH");
    makeDirectory("C:\\SUITE\\NEW");
    struct Case {
        const char* typed;
        const char* destination;
        uint8_t drive;
    } cases[] = {
        {"d:touch", "D:\\WORK\\TOUCH\\", 3},
        {"d:\\\\touch\\\\", "D:\\TOUCH\\", 3},
        {"D:\\\\\\WORK\\\\\\\\TOUCH", "D:\\WORK\\TOUCH\\", 3},
        {"d:", "D:\\WORK\\", 3},
        {"D:\\", "D:\\", 3},
        {"new", "C:\\SUITE\\NEW\\", 2},
        {"\\suite", "C:\\SUITE\\", 2},
        {"d:..\\touch", "D:\\WORK\\..\\TOUCH\\", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(dosSetCurrentDrive(2), 0);
        enter("C:\\SUITE");
        enter("D:\\WORK");
        sim::RunResult r = run(std::string("SETUP ") + c.typed);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.output, batch("C:\\SUITE", c.destination));
        EXPECT_EQ(r.errorOutput, changed(c.destination));
        EXPECT_EQ(dosCurrentDrive(), c.drive);
    }
}

TEST_F(Setup, AMissingDriveIsNamedAlone)
{
    sim::RunResult r = run("SETUP q:\\touch");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errorOutput, "Can not access Q:\r\n");
    EXPECT_EQ(dosCurrentDrive(), 2);
}

// A colon belongs after the drive letter only: anywhere else it names no
// directory DOS can make, and the destination is refused before anything
// is asked or created.
TEST_F(Setup, AColonAnywhereButAfterTheDriveIsRefusedUnasked)
{
    makeDirectory("D:\\TOUCH");
    for (const char* typed : {"d:\\touch\\x:", "d:\\touch:", "d:\\new\\x:", "touch:", ":", "d::", "d:\\a:b\\",
                              ":\\touch", "d:x:"}) {
        SCOPED_TRACE(typed);
        type({KEY_Y});
        sim::RunResult r = run(std::string("SETUP ") + typed);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(r.errorOutput, "Can not access " + std::string(typed) + "\r\n");
        EXPECT_FALSE(exists("D:\\NEW"));
        EXPECT_EQ(dosCurrentDrive(), 2);
        EXPECT_EQ(currentDirectory(4), "");
        ASSERT_TRUE(biosKeyAvailable()) << "nothing was asked";
        biosReadKey();
    }
}

TEST_F(Setup, NoArgumentFailsSilently)
{
    sim::RunResult r = run("SETUP");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errorOutput, "");
}

TEST_F(Setup, FiveOtherKeysBeepAndAnswerNo)
{
    // The arrow key is one key although DOS hands it over as two bytes; the
    // sixth key is left for whoever reads next.
    type({KEY_X, KEY_X, KEY_UP, KEY_X, KEY_X, KEY_Y});
    sim::RunResult r = run("SETUP d:\\touch");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errorOutput, question("D:\\TOUCH\\") + "\a\a\a\a\a" + ANOTHER_PATH);
    EXPECT_FALSE(exists("D:\\TOUCH"));
    EXPECT_EQ(dosCurrentDrive(), 2); // back on the source's drive
    ASSERT_TRUE(biosKeyAvailable());
    EXPECT_EQ(biosReadKey(), KEY_Y);
}

TEST_F(Setup, AnswerKeys)
{
    struct Case {
        std::vector<uint16_t> keys;
        bool yes;
        const char* beeps;
    } cases[] = {
        {{KEY_ENTER}, true, ""},   {{KEY_SPACE}, true, ""}, {{KEY_Y}, true, ""},
        {{KEY_LOWER_Y}, true, ""}, {{KEY_ESC}, false, ""},  {{KEY_N}, false, ""},
        {{KEY_LOWER_N}, false, ""}, {{KEY_X, KEY_X, KEY_X, KEY_X, KEY_Y}, true, "\a\a\a\a"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string destination = "D:\\T" + std::to_string(n++) + "\\";
        SCOPED_TRACE(destination);
        type(c.keys);
        sim::RunResult r = run("SETUP " + destination);
        EXPECT_EQ(r.exitCode, c.yes ? 0 : 1);
        EXPECT_EQ(r.errorOutput, question(destination) + c.beeps + (c.yes ? changed(destination) : ANOTHER_PATH));
        EXPECT_EQ(r.output, c.yes ? batch("C:", destination) : "");
        EXPECT_EQ(isDirectory(destination), c.yes);
        ASSERT_EQ(dosSetCurrentDrive(2), 0);
    }
}

TEST_F(Setup, CreatesOnlyWhatIsMissingInsideWhatExists)
{
    makeDirectory("D:\\A");
    type({KEY_Y});
    sim::RunResult r = run("SETUP D:\\A\\B");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(isDirectory("D:\\A\\B"));
    EXPECT_FALSE(exists("D:\\B"));
    EXPECT_FALSE(exists("C:\\B"));
    EXPECT_FALSE(exists("C:\\A"));
    EXPECT_EQ(currentDirectory(0), "A\\B");

    type({KEY_Y});
    r = run("SETUP D:\\X\\Y\\Z");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(isDirectory("D:\\X\\Y\\Z"));
    EXPECT_EQ(currentDirectory(0), "X\\Y\\Z");
}

// DOS takes '/' between directories as well; each directory is made and
// the batch lines carry backslashes, which COPY can not take for a switch.
TEST_F(Setup, SlashesSeparateDirectoriesAsBackslashesDo)
{
    type({KEY_Y});
    sim::RunResult r = run("SETUP d:/new/sub");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, batch("C:", "D:\\NEW\\SUB\\"));
    EXPECT_TRUE(isDirectory("D:\\NEW\\SUB"));
    EXPECT_EQ(currentDirectory(0), "NEW\\SUB");
}

TEST_F(Setup, ADirectoryThatCanNotBeMadeFailsAfterTheAnswer)
{
    makeDirectory("D:\\A");
    m.writeFile("D:\\A\\FILE", "not a directory");
    type({KEY_Y});
    sim::RunResult r = run("SETUP D:\\A\\FILE\\SUB");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errorOutput, question("D:\\A\\FILE\\SUB\\") + "\r\n\r\nCan not access directory D:\\A\\FILE\\SUB\\ .\r\n");
    EXPECT_EQ(dosCurrentDrive(), 2);
}

// 80 characters with the trailing backslash is the longest path; anything
// longer, typed or made so by a relative part, is refused unasked.
TEST_F(Setup, OverlongPathsAreRefusedUnasked)
{
    std::string longest = "D:\\" + std::string(76, 'L'); // the backslash makes it 80
    type({KEY_N});
    sim::RunResult r = run("SETUP " + longest);
    EXPECT_EQ(r.errorOutput, question(longest + "\\") + ANOTHER_PATH);

    for (const std::string& typed : {longest + "L", "D:\\" + std::string(120, 'L'), std::string(126, '\\') + "X"}) {
        r = run("SETUP " + typed);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.output, "");
        EXPECT_EQ(r.errorOutput, "Can not access " + typed + "\r\n");
    }

    std::string deep = std::string(30, 'W') + "\\" + std::string(30, 'W');
    makeDirectory("D:\\" + std::string(30, 'W'));
    makeDirectory("D:\\" + deep);
    enter("D:\\" + deep);
    std::string relative = "D:" + std::string(20, 'R');
    r = run("SETUP " + relative);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, "Can not access " + relative + "\r\n");
}

TEST(Normalize, UpperCaseOneTrailingBackslashNoDoubledOnes)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"d:\\touch", "D:\\TOUCH\\"}, {"d:", "D:"},           {"d:\\\\a\\\\\\b\\\\", "D:\\A\\B\\"},
        {"", "\\"},                   {"\\\\", "\\"},         {"a", "A\\"},
        {"d:/touch/", "D:\\TOUCH\\"}, {"d:/\\a//b", "D:\\A\\B\\"}, {"/", "\\"},
    };
    for (const Case& c : cases) {
        PathText out;
        EXPECT_TRUE(normalize(c.in, out)) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
    PathText out;
    EXPECT_TRUE(normalize(std::string(79, 'a').append("\\\\").c_str(), out));
    EXPECT_FALSE(normalize(std::string(80, 'a').c_str(), out)); // 81 with the backslash
    EXPECT_STREQ(out, "");
}

} // namespace

// The installation script tells success by the exit code alone: DOS, which
// ends a program with exit code 0 after Ctrl-C or a critical error, must not
// end SETUP, and output that did not reach the batch file is a failure.
namespace {

class SetupOnMsDos : public Setup {};

TEST_F(SetupOnMsDos, AWriteProtectedDestinationDiskFailsWithExitCode1)
{
    m.setDriveState('D', sim::DriveState::WriteProtected);
    type({KEY_ENTER});
    sim::RunResult r = run("SETUP d:\\touch");
    EXPECT_EQ(r.termination, sim::Termination::Normal);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errorOutput, question("D:\\TOUCH\\") + "\r\n\r\nCan not access directory D:\\TOUCH\\ .\r\n");
    m.setDriveState('D', sim::DriveState::Ready);
    EXPECT_FALSE(exists("D:\\TOUCH"));
}

TEST_F(SetupOnMsDos, CtrlCOrCtrlBreakAtTheQuestionIsANo)
{
    for (auto press : {&sim::Machine::pressCtrlC, &sim::Machine::pressCtrlBreak}) {
        m.clock().schedule(m.clock().now() + 100 * sim::MS, [this, press] { (m.*press)(); });
        sim::RunResult r = run("SETUP d:\\touch");
        EXPECT_EQ(r.termination, sim::Termination::Normal);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.errorOutput, question("D:\\TOUCH\\") + ANOTHER_PATH);
        EXPECT_FALSE(exists("D:\\TOUCH"));
        EXPECT_FALSE(biosKeyAvailable());
    }
}

TEST_F(SetupOnMsDos, BatchLinesThatDoNotAllReachTheFileFailWithExitCode1)
{
    makeDirectory("D:\\TOUCH");
    m.setFreeBytes('C', 30);
    sim::RunResult r = run("SETUP d:\\touch > C:\\SETUPOUT.BAT");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errorOutput, changed("D:\\TOUCH\\") + "\r\nCan not write the batch lines.\r\n");
    EXPECT_EQ(m.readFile("C:\\SETUPOUT.BAT"), batch("C:", "D:\\TOUCH\\").substr(0, 30));
}

} // namespace
