// KORIN's options against a resident copy and without one; what -i and -t
// show of the resident driver; and a second start that keeps its own
// state apart from the resident one's.
#include <gtest/gtest.h>

#include "api/korin_client.h"
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "tests/driver/startup_helpers.h"

namespace {

using startup::BANNER;
using startup::Pc;

const std::string USAGE =
    "Syntax:  KORIN [options]\n"
    "Options: -h  this page\n"
    "         -i  show info of existing driver\n"
    "         -t  test panel(s); do NOT keep resident\n"
    "         -l  keep the driver in conventional memory\n";

emu::Controller::Config named()
{
    emu::Controller::Config c;
    c.model = "TX-77 Duo";
    c.firmware = "F4.02";
    c.version = "3.1.4";
    return c;
}

const std::string MODE_AND_PANELS =
    "Current Mode: [Normal]\n"
    "SelectDelay: 32   ClickDelay: 32   InPlace: (8, 8)\n"
    "\n"
    "COM2:\tMapping: (0,0)-(1000,1000) 0\n"
    "\tModel: TS-4000\n"
    "\tFirmware: F2.13 version 1.1.0\n"
    "COM1:\tMapping: (0,0)-(1000,1000) 0\n"
    "\tModel: TX-77 Duo\n"
    "\tFirmware: F4.02 version 3.1.4\n";

class Resident : public ::testing::Test {
protected:
    void SetUp() override
    {
        com1 = &pc.serial(0, named());
        pc.serial(1);
        ASSERT_TRUE(pc.run("KORIN").resident);
        // Where DOS left the resident copy: its PSP's block.
        uint16_t psp = pc.mouse(PRIV_GET_MODE_BLOCK).dx;
        DosBlock block;
        ASSERT_TRUE(dosReadBlock(psp, block));
        char line[80];
        snprintf(line, sizeof line, "Resident in conventional memory at %04Xh, %u bytes\n", psp,
                 unsigned(block.paragraphs) * 16);
        info = line + MODE_AND_PANELS;
    }
    Pc pc;
    sim::ControllerLink* com1 = nullptr;
    std::string info; // what -i shows of the resident copy
};

TEST_F(Resident, ASecondStartShowsUsageInfoOrOnlyThatTheDriverIsThere)
{
    struct Case {
        const char* command;
        std::string output;
    };
    const Case cases[] = {
        {"KORIN", BANNER + "Driver already installed\n"},
        {"KORIN -h", BANNER + USAGE},
        {"KORIN -?", BANNER + USAGE},
        {"KORIN -ith", BANNER + USAGE},
        {"KORIN -i", BANNER + info},
        {"KORIN -I", BANNER + info},
        {"KORIN -t", BANNER + "Driver already installed; get info from driver directly\n" + info},
        {"KORIN x -zT i", BANNER + "Driver already installed; get info from driver directly\n" + info},
        {"KORIN t /i", BANNER + "Driver already installed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        sim::RunResult r = pc.run(c.command);
        EXPECT_EQ(startup::lines(r.output), c.output);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_FALSE(r.resident);
    }
    EXPECT_EQ(pc.m.residentCount(), 1);
}

TEST_F(Resident, TheSecondInstanceReadsTheResidentRecordsAndLeavesTheDriverWorking)
{
    // What touchdiag and NOLDA do: write the resident block and a mapping.
    FarPtr block{}, first{};
    ASSERT_TRUE(korinModeBlock(block));
    ASSERT_TRUE(korinPanelList(first));
    pc.write16(block, MODE_CLICK);
    pc.write16(farAdd(block, 2), 40);
    FarPtr com1Record = farPtr(first.segment, pc.read16(farAdd(first, 26)));
    pc.write16(farAdd(com1Record, 16), uint16_t(-5));
    pc.write16(farAdd(com1Record, 24), 3);

    std::string out = pc.out("KORIN -i");
    EXPECT_NE(out.find("Current Mode: [Click]\nSelectDelay: 40   ClickDelay: 32"), std::string::npos) << out;
    EXPECT_NE(out.find("COM1:\tMapping: (-5,0)-(1000,1000) 3\n"), std::string::npos) << out;
    // The info run queried COM1 on its own copy of the port...
    EXPECT_NE(com1->controller().lastFrame('H'), nullptr);

    // ...and the resident driver still has its port, records and block.
    pc.write16(block, MODE_NORMAL);
    pc.write16(farAdd(com1Record, 16), 0);
    pc.write16(farAdd(com1Record, 24), 0);
    pc.play(*com1, "raw 256 1024\nwait 100ms\nlift\n", 20 * sim::MS);
    Regs pos = pc.mouse(3);
    EXPECT_EQ(pos.bx, 1);
    EXPECT_EQ(pos.cx, 80);
    EXPECT_EQ(pos.dx, 99);
    EXPECT_EQ(pc.read16(farAdd(block, 2)), 40);
    // A start after the info runs has options of its own again.
    EXPECT_EQ(pc.out("KORIN"), BANNER + "Driver already installed\n");
}

TEST(Options, InfoWithoutAResidentDriverOnlyTestsThePanels)
{
    Pc pc;
    pc.serial(0);
    for (const char* command : {"KORIN -i", "KORIN -it"}) {
        sim::RunResult r = pc.run(command);
        EXPECT_EQ(startup::lines(r.output), BANNER +
                                                "No driver installed; test panel(s) instead\n"
                                                "Testing only; driver will NOT be installed\n"
                                                "Test COM1...OK\nTest COM2...no panel found\nTest  PS2...no panel found\n");
        EXPECT_FALSE(r.resident);
    }
    EXPECT_EQ(pc.out("KORIN -h"), BANNER + USAGE);
    EXPECT_EQ(pc.m.readFile("C:\\korin.ini"), "");
}

TEST(Options, ANullMouseVectorMeansNoDriverAndIsNeverCalled)
{
    sim::Config bare;
    bare.mouseDriverPresent = false;
    Pc pc(bare);
    pc.serial(0);
    ASSERT_TRUE(farCodeIsNull(pc.m.getVectorOf(MOUSE_VECTOR)));
    sim::RunResult r = pc.run("KORIN");
    EXPECT_TRUE(r.resident);
    EXPECT_NE(startup::lines(r.output).find("Driver installed\n"), std::string::npos);
}

// A stand-in for a resident driver that answers the installation check but
// not every private function, with its records in conventional memory.
constexpr uint16_t FAKE_SEGMENT = 0x1000;
bool answerModeBlock, answerPanelList;

void fakeDriver(EntryFrame& frame)
{
    if (frame.ax() == PRIV_IDENTIFY) {
        frame.setAx(ANS_IDENTIFY);
    } else if (frame.ax() == PRIV_GET_MODE_BLOCK && answerModeBlock) {
        frame.setAx(ANS_MODE_BLOCK);
        frame.setDx(FAKE_SEGMENT);
        frame.setBx(0);
    } else if (frame.ax() == PRIV_PANEL_LIST && answerPanelList) {
        frame.setAx(ANS_PANEL_LIST);
        frame.setDx(FAKE_SEGMENT);
        frame.setBx(0x100);
    }
}
PC_ENTRY_STACK(fakeStack, 256);
PC_INTERRUPT_ENTRY(fakeDriverEntry, fakeDriver, fakeStack);

TEST(Options, InfoFromADriverThatDoesNotAnswerEverythingStopsOrSkipsWithItsMessage)
{
    sim::Config noAux;
    noAux.auxDevicePresent = false;
    Pc pc(noAux);
    setVector(MOUSE_VECTOR, PC_ENTRY_ADDRESS(fakeDriverEntry));
    // The mode block, then records: PS2 (cannot open here), a port id outside
    // the table, and one whose next leads back to itself.
    FarPtr block = farPtr(FAKE_SEGMENT, 0);
    pc.write16(block, 1);
    pc.write16(farAdd(block, 2), 7);
    pc.write16(farAdd(block, 4), 9);
    pc.write16(farAdd(block, 6), 11);
    pc.write16(farAdd(block, 8), uint16_t(-13));
    auto record = [&](uint16_t offset, uint16_t portId, uint16_t next) {
        FarPtr r = farPtr(FAKE_SEGMENT, offset);
        for (uint16_t i = 0; i < 28; i += 2)
            pc.write16(farAdd(r, i), 0);
        pc.write16(r, portId);
        pc.write16(farAdd(r, 20), 1000);
        pc.write16(farAdd(r, 22), 1000);
        pc.write16(farAdd(r, 26), next);
    };
    record(0x100, PORT_ID_PS2, 0x200);
    record(0x200, 9, 0x300);
    record(0x300, PORT_ID_PS2, 0x300);

    answerModeBlock = false;
    answerPanelList = false;
    EXPECT_EQ(pc.out("KORIN -i"), BANNER + "Failed to get mouse mode parameters\n");
    answerModeBlock = true;
    const std::string mode = "Current Mode: [Select]\nSelectDelay: 7   ClickDelay: 9   InPlace: (11, -13)\n\n";
    EXPECT_EQ(pc.out("KORIN -i"), BANNER + mode + "Failed to get panel info.\n");

    answerPanelList = true;
    std::string out = pc.out("KORIN -i");
    const std::string failed = "\tMapping: (0,0)-(1000,1000) 0\n\tFailed to open port\n";
    ASSERT_EQ(out.substr(0, BANNER.size() + mode.size()), BANNER + mode);
    EXPECT_EQ(out.substr(BANNER.size() + mode.size(), 2 * (5 + failed.size())),
              " PS2:" + failed + "    :" + failed);
    // The list that never ends is followed no further than KORIN's longest.
    size_t count = 0;
    for (size_t at = out.find("Mapping"); at != std::string::npos; at = out.find("Mapping", at + 1))
        ++count;
    EXPECT_EQ(count, size_t(PANEL_LIST_MAX));
}

} // namespace
