// Scenarios for the cascaded 8259 pair: masks, edges, cascade, nesting, EOI.
#include "sim/pic8259.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

using Eoi = Pic8259Pair::EoiCommand;
constexpr auto M = Pic8259Pair::MASTER;
constexpr auto S = Pic8259Pair::SLAVE;

class PicTest : public ::testing::Test {
protected:
    // Unmasks the lines the serial ports and the mouse use, as the drivers do.
    void unmask(int irq)
    {
        uint16_t port = irq < 8 ? PIC_MASTER_DATA : PIC_SLAVE_DATA;
        pic.write(port, pic.read(port) & ~(1 << (irq & 7)));
        if (irq >= 8)
            unmask(PIC_CASCADE_IRQ);
    }
    Pic8259Pair pic;
};

TEST_F(PicTest, StartsAsTheBiosLeavesItAndMasksThroughTheDataPorts)
{
    // Timer, keyboard, cascade open on the master; the mouse line open on the slave.
    EXPECT_EQ(pic.read(PIC_MASTER_DATA) & 0x07, 0);
    EXPECT_EQ(pic.read(PIC_SLAVE_DATA) & (1 << (12 - 8)), 0);
    EXPECT_TRUE(pic.read(PIC_MASTER_DATA) & (1 << 4)) << "COM1 starts masked";

    pic.setIrq(4, true);
    EXPECT_FALSE(pic.interruptPending());
    EXPECT_EQ(pic.irr(M), 1 << 4) << "a masked line still requests";
    unmask(4);
    EXPECT_EQ(pic.imr(M), pic.read(PIC_MASTER_DATA));
    ASSERT_TRUE(pic.interruptPending());
    EXPECT_EQ(pic.acknowledge(), irqVector(4));
    EXPECT_EQ(pic.isr(M), 1 << 4);
    EXPECT_EQ(pic.irr(M), 0);
    EXPECT_FALSE(pic.interruptPending());

    pic.write(PIC_MASTER_COMMAND, PIC_EOI);
    EXPECT_EQ(pic.isr(M), 0);
    EXPECT_FALSE(pic.interruptPending()) << "the line stayed high: no new edge, no new request";
    pic.setIrq(4, false);
    pic.setIrq(4, true);
    EXPECT_TRUE(pic.interruptPending());
}

TEST_F(PicTest, RequestThatGoesAwayBeforeAcknowledgeIsLost)
{
    unmask(3);
    pic.setIrq(3, true);
    pic.setIrq(3, false);
    EXPECT_FALSE(pic.interruptPending());
    EXPECT_EQ(pic.acknowledge(), PIC_MASTER_VECTOR_BASE + 7);
    EXPECT_EQ(pic.isr(M), 0) << "a spurious acknowledge sets no in-service bit";
}

TEST_F(PicTest, SlaveRequestsCascadeThroughIrq2)
{
    unmask(12);
    pic.write(PIC_MASTER_DATA, pic.read(PIC_MASTER_DATA) | (1 << PIC_CASCADE_IRQ));
    pic.setIrq(12, true);
    EXPECT_EQ(pic.irr(S), 1 << 4);
    EXPECT_FALSE(pic.interruptPending()) << "IRQ 2 masked on the master";

    unmask(12);
    ASSERT_TRUE(pic.interruptPending());
    EXPECT_EQ(pic.acknowledge(), irqVector(12));
    EXPECT_EQ(pic.isr(M), 1 << PIC_CASCADE_IRQ);
    EXPECT_EQ(pic.isr(S), 1 << 4);

    pic.setIrq(12, false);
    pic.write(PIC_SLAVE_COMMAND, PIC_EOI);
    pic.write(PIC_MASTER_COMMAND, PIC_EOI);
    EXPECT_EQ(pic.isr(M), 0);
    EXPECT_EQ(pic.isr(S), 0);
    EXPECT_EQ(pic.eoiLog(), (std::vector<Eoi>{{PIC_SLAVE_COMMAND, PIC_EOI}, {PIC_MASTER_COMMAND, PIC_EOI}}));
}

TEST_F(PicTest, InServiceLineBlocksItselfAndLowerPriorities)
{
    unmask(1);
    unmask(3);
    unmask(4);
    unmask(10);
    unmask(12);
    pic.setIrq(3, true);
    ASSERT_EQ(pic.acknowledge(), irqVector(3));

    pic.setIrq(4, true);
    EXPECT_FALSE(pic.interruptPending()) << "IRQ 4 ranks below IRQ 3 on the master";
    pic.setIrq(12, true); // slave lines rank at the master's level 2, above IRQ 3
    ASSERT_TRUE(pic.interruptPending());
    EXPECT_EQ(pic.acknowledge(), irqVector(12));

    pic.setIrq(10, true);
    EXPECT_FALSE(pic.interruptPending()) << "IRQ 10 waits while IR2 is in service, even though it outranks 12";
    pic.setIrq(1, true);
    ASSERT_TRUE(pic.interruptPending());
    EXPECT_EQ(pic.acknowledge(), irqVector(1));
    EXPECT_EQ(pic.isr(M), (1 << 1) | (1 << 2) | (1 << 3));

    pic.write(PIC_MASTER_COMMAND, PIC_EOI); // ends the highest: IRQ 1
    EXPECT_EQ(pic.isr(M), (1 << 2) | (1 << 3));
    EXPECT_FALSE(pic.interruptPending());
    pic.write(PIC_SLAVE_COMMAND, PIC_EOI);
    EXPECT_FALSE(pic.interruptPending()) << "the master still has IR2 in service";
    pic.write(PIC_MASTER_COMMAND, PIC_EOI);
    ASSERT_TRUE(pic.interruptPending());
    EXPECT_EQ(pic.acknowledge(), irqVector(10));

    pic.write(PIC_MASTER_COMMAND, 0x60 + 3); // specific EOI for IRQ 3 under IR2
    EXPECT_EQ(pic.isr(M), 1 << 2);
    EXPECT_FALSE(pic.interruptPending()) << "IRQ 4 still below IR2";
    pic.write(PIC_SLAVE_COMMAND, PIC_EOI);
    pic.write(PIC_MASTER_COMMAND, PIC_EOI);
    EXPECT_EQ(pic.acknowledge(), irqVector(4));
    EXPECT_EQ(pic.eoiLog().size(), 6u);
    EXPECT_EQ(pic.eoiLog()[3], (Eoi{PIC_MASTER_COMMAND, 0x63}));
}

TEST_F(PicTest, Ocw3SelectsIrrOrIsrOnTheCommandPort)
{
    unmask(4);
    pic.setIrq(4, true);
    pic.setIrq(7, true); // masked in the BIOS state
    pic.acknowledge();
    pic.setIrq(4, false);
    pic.setIrq(4, true);
    EXPECT_EQ(pic.read(PIC_MASTER_COMMAND), (1 << 4) | (1 << 7)) << "IRR by default";
    pic.write(PIC_MASTER_COMMAND, PIC_READ_ISR);
    EXPECT_EQ(pic.read(PIC_MASTER_COMMAND), 1 << 4);
    EXPECT_EQ(pic.read(PIC_MASTER_COMMAND), 1 << 4) << "the choice sticks";
    pic.write(PIC_MASTER_COMMAND, PIC_READ_IRR);
    EXPECT_EQ(pic.read(PIC_MASTER_COMMAND), (1 << 4) | (1 << 7));
    EXPECT_TRUE(pic.eoiLog().empty());
}

TEST_F(PicTest, ReinitialisationSetsNewBasesAndClearsMasks)
{
    pic.setIrq(5, true);
    // The classic PC sequence, master moved to 50h, slave with automatic EOI.
    const uint8_t master[] = {0x11, 0x50, 0x04, 0x01};
    const uint8_t slave[] = {0x11, 0x28, 0x02, 0x03};
    pic.write(PIC_MASTER_COMMAND, master[0]);
    EXPECT_EQ(pic.irr(M), 0) << "ICW1 resets the edge latches";
    for (int i = 1; i < 4; ++i)
        pic.write(PIC_MASTER_DATA, master[i]);
    pic.write(PIC_SLAVE_COMMAND, slave[0]);
    for (int i = 1; i < 4; ++i)
        pic.write(PIC_SLAVE_DATA, slave[i]);
    EXPECT_EQ(pic.imr(M), 0);
    EXPECT_EQ(pic.imr(S), 0);

    pic.setIrq(5, false);
    pic.setIrq(5, true);
    EXPECT_EQ(pic.acknowledge(), 0x55);
    pic.write(PIC_MASTER_COMMAND, PIC_EOI);

    pic.setIrq(9, true);
    EXPECT_EQ(pic.acknowledge(), 0x29);
    EXPECT_EQ(pic.isr(S), 0) << "automatic EOI";
    EXPECT_EQ(pic.isr(M), 1 << 2);

    pic.write(PIC_MASTER_DATA, 0xFF); // a later data write is OCW1 again
    EXPECT_EQ(pic.imr(M), 0xFF);
}

} // namespace
} // namespace sim
