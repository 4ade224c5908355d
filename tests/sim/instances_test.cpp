// Program instances in one process: each program that runs or stays
// resident keeps its own static data and its own hooked vectors.
#include <gtest/gtest.h>

#include "pc/dos.h"
#include "pc/interrupts.h"
#include "sim/machine.h"
#include "tests/sim/programs/counter.h"

namespace {

struct Answer {
    uint16_t calls, tag;
    FarPtr count;
};

Answer call(uint8_t vector)
{
    Regs r{};
    int86(vector, r);
    return Answer{r.ax, r.bx, farPtr(r.dx, r.cx)};
}

uint16_t read16(sim::Machine& m, FarPtr p)
{
    return uint16_t(m.read8(p) | m.read8(farAdd(p, 1)) << 8);
}

TEST(Instances, TwoResidentCopiesOfOneProgramKeepTheirOwnStateAndVectors)
{
    sim::Machine m;
    m.addProgram("COUNTER", counterMain);
    ASSERT_TRUE(m.run("COUNTER 96 7 stay").resident);
    ASSERT_TRUE(m.run("COUNTER 97 9 stay").resident);
    EXPECT_EQ(m.residentCount(), 2);

    for (uint16_t n = 1; n <= 3; ++n) {
        Answer a = call(96);
        EXPECT_EQ(a.calls, n);
        EXPECT_EQ(a.tag, 7);
    }
    Answer b = call(97);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(b.tag, 9);

    // Far pointers into each copy's data reach that copy, whichever runs now.
    Answer a = call(96);
    EXPECT_NE(a.count.segment, b.count.segment);
    EXPECT_EQ(read16(m, a.count), 4);
    EXPECT_EQ(read16(m, b.count), 1);
}

TEST(Instances, AProgramRunsAnotherByNameAndGetsItsExitCode)
{
    sim::Machine m;
    m.addProgram("COUNTER", counterMain);
    EXPECT_EQ(m.run("COUNTER run COUNTER.EXE").exitCode, 42);
    EXPECT_EQ(m.run("COUNTER run NOSUCH.EXE").exitCode, 100 + DOS_FILE_NOT_FOUND);
    EXPECT_FALSE(m.run("NOSUCH").started);
    EXPECT_EQ(m.residentCount(), 0);
}

TEST(Instances, AProgramThatDidNotStayLeavesNoStateBehind)
{
    sim::Machine m;
    m.addProgram("COUNTER", counterMain);
    EXPECT_EQ(m.run("COUNTER 96 5").exitCode, 5);
    FarCode before = m.getVectorOf(96);
    EXPECT_EQ(m.run("COUNTER 96 6").exitCode, 6);
    EXPECT_EQ(m.getVectorOf(96), before);
}

TEST(Instances, AVectorLeftPointingIntoAnExitedProgramIsAFault)
{
    sim::Config refusing;
    refusing.refuseResident = true;
    sim::Machine r(refusing);
    r.addProgram("COUNTER", counterMain);
    // Residency refused: the program restores nothing and exits with 2.
    EXPECT_EQ(r.run("COUNTER 96 5 stay").exitCode, 2);
    Regs regs{};
    EXPECT_ANY_THROW(int86(96, regs));
}

} // namespace
