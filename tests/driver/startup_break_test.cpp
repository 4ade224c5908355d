// KORIN's start-up on a DOS that ends programs: Ctrl-Break and Ctrl-C during
// the probe end it with every port closed and every vector as it was, and a
// korin.ini that cannot be written is reported, with the old file kept and
// the driver installed.
#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/hw/pic8259.h"
#include "tests/driver/startup_helpers.h"

namespace {

using startup::BANNER;
using startup::Pc;

// The vectors and masks a start-up may touch, to compare before and after.
struct MachineState {
    explicit MachineState(sim::Machine& m)
    {
        for (uint8_t v : {irqVector(4), irqVector(3), irqVector(12), uint8_t(MOUSE_VECTOR), uint8_t(BIOS_BREAK_VECTOR),
                          uint8_t(DOS_BREAK_VECTOR), uint8_t(DOS_CRITICAL_ERROR_VECTOR)})
            vectors.push_back(m.getVectorOf(v));
        masks = uint16_t(m.in(PIC_MASTER_DATA) | m.in(PIC_SLAVE_DATA) << 8);
    }
    bool operator==(const MachineState& o) const { return vectors == o.vectors && masks == o.masks; }
    std::vector<FarCode> vectors;
    uint16_t masks;
};

TEST(StartupBreak, CtrlBreakOrCtrlCDuringTheProbeClosesEveryPortAndInstallsNothing)
{
    // COM1 has a UART and no panel: its four attempts take 11.6 s.
    for (auto press : {&sim::Machine::pressCtrlBreak, &sim::Machine::pressCtrlC}) {
        Pc pc;
        pc.ps2();
        MachineState before(pc.m);
        pc.m.clock().schedule(pc.m.clock().now() + 3 * sim::SECOND, [&pc, press] { (pc.m.*press)(); });
        sim::RunResult r = pc.run("KORIN");
        EXPECT_EQ(r.termination, sim::Termination::Normal);
        EXPECT_FALSE(r.resident);
        EXPECT_EQ(startup::lines(r.output), BANNER + "Test COM1...interrupted\nBreak: driver NOT installed\n");
        EXPECT_TRUE(MachineState(pc.m) == before);
        EXPECT_LT(pc.m.clock().now(), 4 * sim::SECOND); // the probe did not go on
        // No driver answers INT 33h: the one DOS had is back.
        EXPECT_NE(pc.mouse(0x5A51).ax, ANS_IDENTIFY);
    }
}

TEST(StartupBreak, ABreakDuringTheInformationOfAResidentCopyLeavesItServing)
{
    Pc pc;
    sim::ControllerLink& panel = pc.serial(0);
    ASSERT_TRUE(pc.run("KORIN").resident);
    // The second copy opens COM1 for its queries; its console output is a
    // break check while the port is open.
    panel.controller().faults().silent = true;
    pc.m.clock().schedule(pc.m.clock().now() + 500 * sim::MS, [&pc] { pc.m.pressCtrlC(); });
    sim::RunResult r = pc.run("KORIN -i");
    EXPECT_EQ(r.termination, sim::Termination::Normal);
    panel.controller().faults().silent = false;
    pc.play(panel, "raw 1024 1024\nwait 100ms\nlift\n", 300 * sim::MS);
    EXPECT_EQ(pc.mouse(5, 0).bx, 1); // one press of the left button, through the resident copy
}

TEST(StartupBreak, AKorinIniThatCannotBeWrittenIsReportedAndKeptAndTheDriverInstalls)
{
    struct Case {
        const char* name;
        void (*spoil)(sim::Machine&);
    };
    const Case cases[] = {
        {"write-protected", [](sim::Machine& m) { m.setDriveState('C', sim::DriveState::WriteProtected); }},
        {"read-only", [](sim::Machine& m) { m.setReadOnly("C:\\KORIN.INI", true); }},
        {"full", [](sim::Machine& m) { m.setFreeBytes('C', 40); }},
    };
    const std::string old = "[Mapping]\r\nCOM1 = 10, 20, 990, 980, 2\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pc pc;
        pc.serial(0);
        pc.m.writeFile("C:\\KORIN.INI", old);
        c.spoil(pc.m);
        MachineState before(pc.m);
        sim::RunResult r = pc.run("KORIN");
        EXPECT_EQ(r.termination, sim::Termination::Resident);
        EXPECT_NE(r.output.find("Can not write C:\\korin.ini"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("Driver installed"), std::string::npos);
        pc.m.setDriveState('C', sim::DriveState::Ready);
        EXPECT_EQ(pc.m.readFile("C:\\KORIN.INI"), old);
        // The mapping read from the old file applies all the same.
        FarPtr list;
        Regs regs = pc.mouse(0x5A56);
        list = farPtr(regs.dx, regs.bx);
        EXPECT_EQ(int16_t(pc.read16(farAdd(list, offsetof(PanelRecord, llX)))), 10);
        // Start-up's own handlers are gone again.
        EXPECT_EQ(pc.m.getVectorOf(DOS_CRITICAL_ERROR_VECTOR), before.vectors[6]);
        EXPECT_EQ(pc.m.getVectorOf(BIOS_BREAK_VECTOR), before.vectors[4]);
    }
}

} // namespace
