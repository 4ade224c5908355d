// KORIN in upper memory: it moves its resident part into an upper block of
// its own when DOS has one large enough, and then costs no conventional
// memory; it stays low without one, with a block one paragraph too small, or
// with -l; and LOADHIGH loads it there whole.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/install.h"
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/hw/pic8259.h"
#include "tests/driver/startup_helpers.h"

namespace {

using startup::Pc;

// The paragraphs the resident part takes in a block of its own.
uint16_t residentBlock() { return uint16_t(residentParagraphs() - DOS_PSP_PARAGRAPHS); }

sim::Config withUpperMemory(uint16_t paragraphs)
{
    sim::Config config;
    config.upperMemoryParagraphs = paragraphs;
    return config;
}

// The memory KORIN asks DOS for to start (its image, stack and arguments),
// far less than the 64 KiB segment of the other programs.
constexpr uint16_t KORIN_HEADER_PARAGRAPHS = 0x980;

uint16_t residentSegment(Pc& pc) { return pc.mouse(PRIV_GET_MODE_BLOCK).dx; }

// 9 KiB of upper memory, as a PC with a small upper block offers (more
// where the sanitizers' redzones make the static data larger).
constexpr uint16_t NINE_KIB = 9 * 1024 / 16;

TEST(UpperMemory, KorinMovesIntoAnUpperBlockAndKeepsNoConventionalMemory)
{
    Pc pc(withUpperMemory(std::max(NINE_KIB, residentBlock())));
    sim::ControllerLink& com1 = pc.serial(0);
    uint16_t free = dosLargestFreeBlock();
    sim::RunResult r = pc.run("KORIN");
    ASSERT_TRUE(r.resident);
    EXPECT_NE(r.output.find("Driver installed"), std::string::npos);
    EXPECT_EQ(dosLargestFreeBlock(), free) << "not a paragraph of conventional memory kept";
    EXPECT_EQ(dosAllocationStrategy(), DOS_LOW_FIRST_FIT);
    EXPECT_FALSE(dosUpperMemoryLinked());

    // The block is the driver's own, named for MEM /C, and every address the
    // driver hands out or hooked names its segment.
    uint16_t segment = residentSegment(pc);
    uint16_t block = uint16_t(segment + DOS_PSP_PARAGRAPHS);
    EXPECT_GE(segment, DOS_UPPER_MEMORY_START);
    DosBlock info;
    ASSERT_TRUE(dosReadBlock(block, info));
    EXPECT_EQ(info.owner, block);
    EXPECT_STREQ(info.name, "KORIN");
    for (uint8_t vector : {uint8_t(MOUSE_VECTOR), irqVector(4), uint8_t(USER_TIMER_TICK_VECTOR)})
        EXPECT_EQ(pc.m.getVectorOf(vector).segment, segment) << int(vector);
    EXPECT_EQ(pc.mouse(PRIV_PANEL_LIST).dx, segment);

    // Touches, the private calls and a second start reach the driver there.
    pc.play(com1, "raw 1024 1024\nwait 100ms\nlift\n", 300 * sim::MS);
    EXPECT_EQ(pc.mouse(5, 0).bx, 1);
    EXPECT_EQ(pc.mouse(PRIV_IDENTIFY).ax, ANS_IDENTIFY);
    std::string info2 = pc.out("KORIN -i");
    char where[64];
    snprintf(where, sizeof where, "Resident in upper memory at %04Xh, %u bytes\n", block,
             unsigned(residentBlock()) * 16);
    EXPECT_NE(info2.find(where), std::string::npos) << info2;
    EXPECT_NE(info2.find("COM1:\tMapping: (0,0)-(1000,1000) 0"), std::string::npos) << info2;
    EXPECT_NE(pc.out("KORIN").find("Driver already installed"), std::string::npos);
    EXPECT_EQ(dosLargestFreeBlock(), free);
}

TEST(UpperMemory, ABlockJustLargeEnoughTakesTheResidentPart)
{
    Pc pc(withUpperMemory(residentBlock()));
    pc.serial(0);
    uint16_t free = dosLargestFreeBlock();
    ASSERT_TRUE(pc.run("KORIN").resident);
    EXPECT_GE(residentSegment(pc), DOS_UPPER_MEMORY_START);
    EXPECT_EQ(dosLargestFreeBlock(), free);
}

TEST(UpperMemory, KorinStaysLowWithoutRoomUpThereOrWhenToldTo)
{
    struct Case {
        const char* name;
        uint16_t upper;
        const char* command;
    };
    const Case cases[] = {
        {"no upper memory", 0, "KORIN"},
        {"a block just large enough, and -l", residentBlock(), "KORIN -l"},
        {"a block one paragraph too small", uint16_t(residentBlock() - 1), "KORIN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pc pc(withUpperMemory(c.upper));
        sim::ControllerLink& com1 = pc.serial(0);
        uint16_t free = dosLargestFreeBlock();
        ASSERT_TRUE(pc.run(c.command).resident);
        uint16_t segment = residentSegment(pc);
        EXPECT_LT(segment, DOS_UPPER_MEMORY_START);
        DosBlock info;
        ASSERT_TRUE(dosReadBlock(segment, info));
        EXPECT_EQ(info.paragraphs, residentParagraphs()) << "the block DOS loaded it into, as it keeps it";
        EXPECT_LT(dosLargestFreeBlock(), free);
        EXPECT_EQ(dosAllocationStrategy(), DOS_LOW_FIRST_FIT);
        EXPECT_FALSE(dosUpperMemoryLinked());
        pc.play(com1, "raw 1024 1024\nwait 100ms\nlift\n", 300 * sim::MS);
        EXPECT_EQ(pc.mouse(5, 0).bx, 1);
    }
}

TEST(UpperMemory, LoadHighLoadsKorinUpThereWholeWhenItsHeaderFits)
{
    for (uint16_t upper : {KORIN_HEADER_PARAGRAPHS, uint16_t(KORIN_HEADER_PARAGRAPHS - 1)}) {
        SCOPED_TRACE(upper);
        sim::Machine m(withUpperMemory(upper));
        m.addProgram("KORIN", korinMain, "C:\\", KORIN_HEADER_PARAGRAPHS);
        sim::ControllerLink com1(m, 0);
        uint16_t free = dosLargestFreeBlock();
        ASSERT_TRUE(m.run("LH KORIN").resident);
        Regs r{};
        r.ax = PRIV_GET_MODE_BLOCK;
        int86(MOUSE_VECTOR, r);
        EXPECT_GE(r.dx, DOS_UPPER_MEMORY_START);
        // Where the header fits, LOADHIGH put the whole program up there and
        // it stayed in the block it was loaded into; else it was loaded low
        // and moved its resident part up itself.
        DosBlock block;
        bool loadedHigh = dosReadBlock(r.dx, block) && block.owner == r.dx;
        EXPECT_EQ(loadedHigh, upper >= KORIN_HEADER_PARAGRAPHS);
        EXPECT_EQ(dosLargestFreeBlock(), free);
    }
}

} // namespace
