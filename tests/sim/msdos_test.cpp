// Where the simulated DOS is as strict as MS-DOS: Ctrl-Break and Ctrl-C end a
// program at DOS's next check and leave its vectors behind, critical errors
// go through INT 24h, EXEC hands the child its name as given, function 4Dh
// tells how a child ended, and a vector or a far address into freed memory
// stops the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "sim/machine.h"
#include "tests/sim/programs/dosprobe.h"

namespace {

constexpr uint8_t SPARE_VECTOR = 0x61;

struct Probe {
    explicit Probe(sim::Config config = {}, const char* directory = "C:\\") : m(config)
    {
        m.addProgram("DOSPROBE", dosProbeMain, directory);
    }
    // Presses a key combination once the program has run for a while.
    void at(sim::Time when, void (sim::Machine::*press)())
    {
        m.clock().schedule(m.clock().now() + when, [this, press] { (m.*press)(); });
    }
    sim::Machine m;
};

TEST(MsDos, CtrlBreakAndCtrlCEndAProgramAtItsNextConsoleCallAndLeaveItsVectors)
{
    for (auto press : {&sim::Machine::pressCtrlBreak, &sim::Machine::pressCtrlC}) {
        Probe p;
        p.at(100 * sim::MS, press);
        sim::RunResult r = p.m.run("DOSPROBE console 50 hook 97");
        EXPECT_EQ(r.termination, sim::Termination::CtrlC);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_LT(r.output.size(), 20u); // it did not write its 50 dots
        EXPECT_EQ(r.output.substr(r.output.size() - 4), "^C\r\n");
        EXPECT_FALSE(biosKeyAvailable()); // DOS took the break's key

        // The vector still points into the program's freed memory.
        Regs regs{};
        try {
            int86(SPARE_VECTOR, regs);
            FAIL() << "a call into freed memory went unnoticed";
        } catch (const sim::MachineFault& fault) {
            EXPECT_NE(std::string(fault.what()).find("INT 61h"), std::string::npos) << fault.what();
            EXPECT_NE(std::string(fault.what()).find("DOSPROBE"), std::string::npos) << fault.what();
        }
    }
}

TEST(MsDos, OtherCallsLookForTheBreakOnlyWithBreakOn)
{
    for (bool breakOn : {false, true}) {
        sim::Config config;
        config.breakOn = breakOn;
        Probe p(config);
        p.at(100 * sim::MS, &sim::Machine::pressCtrlBreak);
        sim::RunResult r = p.m.run("DOSPROBE files 30");
        EXPECT_EQ(r.termination, breakOn ? sim::Termination::CtrlC : sim::Termination::Normal) << breakOn;
        if (!breakOn) { // the break waits for a console call; the key stays for the BIOS
            EXPECT_EQ(biosReadKey(), BIOS_BREAK_KEY);
        }
    }
}

TEST(MsDos, AProgramsOwnBreakHandlerKeepsItRunning)
{
    Probe p;
    p.at(100 * sim::MS, &sim::Machine::pressCtrlBreak);
    p.at(200 * sim::MS, &sim::Machine::pressCtrlC);
    sim::RunResult r = p.m.run("DOSPROBE console 30 catch");
    EXPECT_EQ(r.termination, sim::Termination::Normal);
    EXPECT_EQ(r.exitCode, 2);
    // DOS put the shell's handler back when the program ended.
    p.at(50 * sim::MS, &sim::Machine::pressCtrlC);
    EXPECT_EQ(p.m.run("DOSPROBE console 30").termination, sim::Termination::CtrlC);
}

TEST(MsDos, ConsoleInputTakesCtrlCAsABreak)
{
    for (const char* command : {"DOSPROBE key", "DOSPROBE key catch"}) {
        Probe p;
        p.m.typeKey(0x2E03);
        p.m.typeKey(0x1E61);
        sim::RunResult r = p.m.run(command);
        if (std::string(command).find("catch") == std::string::npos) {
            EXPECT_EQ(r.termination, sim::Termination::CtrlC);
        } else {
            EXPECT_EQ(r.termination, sim::Termination::Normal);
            EXPECT_EQ(r.exitCode, 100 + 'a'); // one break, then the call read on
        }
    }
}

TEST(MsDos, AWriteProtectedOrMissingDiskIsACriticalError)
{
    struct Case {
        sim::DriveState state;
        const char* command;
        sim::Termination termination;
        int exitCode;
        const char* shellText;
    };
    const Case cases[] = {
        {sim::DriveState::WriteProtected, "DOSPROBE create C:\\A.TXT", sim::Termination::CriticalError, 0,
         "Write protect error writing drive C"},
        {sim::DriveState::NotReady, "DOSPROBE create C:\\A.TXT", sim::Termination::CriticalError, 0,
         "Not ready error writing drive C"},
        {sim::DriveState::WriteProtected, "DOSPROBE create C:\\A.TXT fail", sim::Termination::Normal,
         DOS_FAIL_ON_INT24, ""},
        {sim::DriveState::Ready, "DOSPROBE create C:\\A.TXT", sim::Termination::Normal, 0, ""},
    };
    for (const Case& c : cases) {
        Probe p;
        p.m.setDriveState('C', c.state);
        sim::RunResult r = p.m.run(c.command);
        EXPECT_EQ(r.termination, c.termination) << c.command;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.command;
        EXPECT_NE(p.m.console().find(c.shellText), std::string::npos) << p.m.console();
        p.m.setDriveState('C', sim::DriveState::Ready);
        EXPECT_EQ(std::filesystem::exists(p.m.hostPath("C:\\A.TXT")), c.state == sim::DriveState::Ready) << c.command;
    }
}

TEST(MsDos, ReadOnlyFilesAndAFullDriveRefuseAsDosDoes)
{
    sim::Machine m;
    m.writeFile("C:\\KORIN.INI", "old");
    m.setReadOnly("C:\\KORIN.INI", true);
    EXPECT_EQ(dosFileAttributes("C:\\KORIN.INI"), DOS_ATTR_ARCHIVE | DOS_ATTR_READ_ONLY);
    EXPECT_EQ(dosOpen("C:\\KORIN.INI", DOS_WRITE), -1);
    EXPECT_EQ(dosLastError(), DOS_ACCESS_DENIED);
    EXPECT_EQ(dosCreate("C:\\KORIN.INI"), -1);
    EXPECT_EQ(dosDelete("C:\\KORIN.INI"), -1);
    EXPECT_GE(dosOpen("C:\\KORIN.INI", DOS_READ), 0);
    EXPECT_EQ(m.readFile("C:\\KORIN.INI"), "old");

    m.setFreeBytes('C', 4);
    int16_t h = dosCreate("C:\\NEW.TXT");
    ASSERT_GE(h, 0);
    EXPECT_EQ(dosWrite(h, "abcdef", 6), 4); // a full disk shows in the count alone
    EXPECT_EQ(dosWrite(h, "gh", 2), 0);
    dosClose(h);
    EXPECT_EQ(m.readFile("C:\\NEW.TXT"), "abcd");
    EXPECT_EQ(dosMakeDirectory("C:\\SUB"), -1);
}

TEST(MsDos, ExecHandsTheChildItsNameAsGivenAndFindsNothingElsewhere)
{
    sim::Config config;
    config.driveDPresent = true;
    Probe p(config, "D:\\TOUCH\\");
    ASSERT_EQ(dosChangeDirectory("D:\\TOUCH"), 0);
    ASSERT_EQ(dosSetCurrentDrive(3), 0);
    // From its own directory a bare name runs, and the child sees it bare.
    sim::RunResult r = p.m.run("DOSPROBE exec DOSPROBE.EXE name");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "DOSPROBE.EXE");
    r = p.m.run("DOSPROBE exec d:\\touch\\dosprobe.exe name");
    EXPECT_EQ(r.output, "d:\\touch\\dosprobe.exe");
    // The shell hands a program the full name it found.
    EXPECT_EQ(p.m.run("DOSPROBE name").output, "D:\\TOUCH\\DOSPROBE.EXE");
    // EXEC searches no PATH and adds no extension.
    ASSERT_EQ(dosSetCurrentDrive(2), 0);
    EXPECT_EQ(p.m.run("DOSPROBE exec DOSPROBE.EXE name").exitCode, 200 + DOS_FILE_NOT_FOUND);
    EXPECT_EQ(p.m.run("DOSPROBE exec D:\\TOUCH\\DOSPROBE name").exitCode, 200 + DOS_FILE_NOT_FOUND);
}

TEST(MsDos, FunctionFourDhTellsHowTheChildEnded)
{
    Probe p;
    EXPECT_EQ(p.m.run("DOSPROBE exec C:\\DOSPROBE.EXE name").exitCode, 0);
    EXPECT_EQ(p.m.run("DOSPROBE exec C:\\DOSPROBE.EXE stay").exitCode, 3 * 50 + 9);
    // The break ends the child, which made the console call, not its parent.
    p.at(60 * sim::MS, &sim::Machine::pressCtrlC);
    sim::RunResult r = p.m.run("DOSPROBE exec C:\\DOSPROBE.EXE console_50");
    EXPECT_EQ(r.termination, sim::Termination::Normal);
    EXPECT_EQ(r.exitCode, 1 * 50 + 0);
    p.m.setDriveState('C', sim::DriveState::WriteProtected);
    EXPECT_EQ(p.m.run("DOSPROBE exec C:\\DOSPROBE.EXE create_C:\\A.TXT").exitCode, 2 * 50 + 0);
}

TEST(MsDos, AFarAddressIntoFreedMemoryStopsTheTest)
{
    Probe p;
    sim::RunResult r = p.m.run("DOSPROBE address");
    ASSERT_EQ(r.output.size(), 9u);
    FarPtr freed = farPtr(uint16_t(std::stoul(r.output.substr(0, 4), nullptr, 16)),
                          uint16_t(std::stoul(r.output.substr(5), nullptr, 16)));
    try {
        farWrite8(freed, 1);
        FAIL() << "a write into freed memory went unnoticed";
    } catch (const sim::MachineFault& fault) {
        EXPECT_NE(std::string(fault.what()).find("DOSPROBE freed"), std::string::npos) << fault.what();
    }
    // As DOS does, the next program gets the same memory (first fit).
    EXPECT_EQ(p.m.run("DOSPROBE address").output, r.output);
}

} // namespace

namespace {

// DOS's memory: programs get their blocks from the chain and give them back,
// a resident one keeps what it asked to keep, and upper memory is used only
// while it is linked in and the strategy asks for it.
TEST(MsDosMemory, ProgramsTakeTheirBlocksAndGiveThemBack)
{
    sim::Machine m;
    m.addProgram("DOSPROBE", dosProbeMain, "C:\\", 0x400);
    uint16_t free = dosLargestFreeBlock();
    EXPECT_GT(free, 0x9000);
    m.run("DOSPROBE name");
    EXPECT_EQ(dosLargestFreeBlock(), free);
    // A program too big for what is free does not start.
    m.addProgram("DOSPROBE", dosProbeMain, "C:\\", uint16_t(free + 1));
    sim::RunResult r = m.run("DOSPROBE name");
    EXPECT_FALSE(r.started);
    m.addProgram("DOSPROBE", dosProbeMain, "C:\\", 0x400);
    // A resident program keeps the paragraphs it names and its environment.
    r = m.run("DOSPROBE stay");
    ASSERT_TRUE(r.resident);
    uint16_t kept = uint16_t((staticDataEnd() + 15) / 16);
    EXPECT_LT(dosLargestFreeBlock(), free - kept);
    EXPECT_GT(dosLargestFreeBlock(), free - kept - 8);
}

TEST(MsDosMemory, UpperMemoryOnlyWhenLinkedAndAskedFor)
{
    sim::Config config;
    config.upperMemoryParagraphs = 0x200;
    sim::Machine m(config);
    uint16_t segment = 0;
    EXPECT_FALSE(dosUpperMemoryLinked());
    ASSERT_EQ(dosAllocate(0x100, segment), 0);
    EXPECT_LT(segment, 0xA000) << "by default DOS gives conventional memory";
    dosFree(segment);
    dosSetAllocationStrategy(DOS_HIGH_FIRST_FIT);
    ASSERT_EQ(dosAllocate(0x100, segment), 0);
    EXPECT_LT(segment, 0xA000) << "not linked: no upper memory";
    dosFree(segment);
    ASSERT_EQ(dosLinkUpperMemory(true), 0);
    EXPECT_TRUE(dosUpperMemoryLinked());
    ASSERT_EQ(dosAllocate(0x100, segment), 0);
    EXPECT_EQ(segment, 0xD001);
    DosBlock block;
    ASSERT_TRUE(dosReadBlock(segment, block));
    EXPECT_EQ(block.paragraphs, 0x100);
    dosOwnBlock(segment, "KORIN");
    ASSERT_TRUE(dosReadBlock(segment, block));
    EXPECT_EQ(block.owner, segment);
    EXPECT_STREQ(block.name, "KORIN");
    // High only: what does not fit up there is refused; high first falls back.
    dosSetAllocationStrategy(DOS_HIGH_ONLY_FIRST_FIT);
    uint16_t other = 0;
    EXPECT_EQ(dosAllocate(0x200, other), -1);
    EXPECT_EQ(dosLastError(), DOS_NOT_ENOUGH_MEMORY);
    dosSetAllocationStrategy(DOS_HIGH_FIRST_FIT);
    ASSERT_EQ(dosAllocate(0x200, other), 0);
    EXPECT_LT(other, 0xA000);

    sim::Machine none;
    EXPECT_EQ(dosLinkUpperMemory(true), -1);
}

TEST(MsDosMemory, LoadHighPutsAProgramUpThereWhenItFits)
{
    sim::Config config;
    config.upperMemoryParagraphs = 0x500;
    Probe p(config);
    p.m.addProgram("DOSPROBE", dosProbeMain, "C:\\", 0x400);
    uint16_t low = dosLargestFreeBlock();
    std::string address = p.m.run("LH DOSPROBE address").output;
    EXPECT_GE(std::stoul(address.substr(0, 4), nullptr, 16), 0xD000u) << address;
    EXPECT_FALSE(dosUpperMemoryLinked()) << "LOADHIGH gives the link back";
    p.m.addProgram("DOSPROBE", dosProbeMain, "C:\\", 0x600);
    address = p.m.run("LH DOSPROBE address").output;
    EXPECT_LT(std::stoul(address.substr(0, 4), nullptr, 16), 0xA000u) << "too big: loaded low";
    EXPECT_EQ(dosLargestFreeBlock(), low);
}

} // namespace
