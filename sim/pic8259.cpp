// The cascaded 8259A pair; see pic8259.h for where it departs from the chips.
#include "sim/pic8259.h"

namespace sim {

namespace {

constexpr uint8_t ICW1_SINGLE = 0x02; // no ICW3
constexpr uint8_t ICW1_IC4 = 0x01;    // ICW4 follows
constexpr uint8_t ICW1_LTIM = 0x08;   // level triggered
constexpr uint8_t ICW4_AEOI = 0x02;
constexpr uint8_t OCW3_SELECT = 0x08;
constexpr uint8_t OCW3_RR = 0x02;     // bit 0 chooses IRR or ISR
constexpr uint8_t OCW2_EOI = 0x20;
constexpr uint8_t OCW2_SPECIFIC = 0x40;

// What a PC BIOS leaves unmasked: timer, keyboard, cascade, floppy on the
// master; IRQ 9, PS/2 mouse, coprocessor and hard disk on the slave.
constexpr uint8_t BIOS_MASTER_MASK = 0xB8;
constexpr uint8_t BIOS_SLAVE_MASK = 0x8D;

int lowestBit(uint8_t v)
{
    for (int i = 0; i < 8; ++i)
        if (v & (1 << i))
            return i;
    return -1;
}

} // namespace

Pic8259Pair::Pic8259Pair()
{
    s_.chip[MASTER].vectorBase = PIC_MASTER_VECTOR_BASE;
    s_.chip[MASTER].imr = BIOS_MASTER_MASK;
    s_.chip[SLAVE].vectorBase = PIC_SLAVE_VECTOR_BASE;
    s_.chip[SLAVE].imr = BIOS_SLAVE_MASK;
}

uint8_t Pic8259Pair::irr(Chip c) const
{
    const ChipState& p = s_.chip[c];
    // Edge mode: a request needs a rising edge and must still be high.
    return p.levelTriggered ? p.lines : uint8_t(p.latch & p.lines);
}

int Pic8259Pair::candidate(Chip c) const
{
    const ChipState& p = s_.chip[c];
    uint8_t requests = irr(c) & ~p.imr;
    // Fixed priority, 0 highest; a line in service blocks itself and all below it.
    for (int i = 0; i < 8; ++i) {
        if (p.isr & (1 << i))
            return -1;
        if (requests & (1 << i))
            return i;
    }
    return -1;
}

void Pic8259Pair::setLine(Chip c, int line, bool level)
{
    ChipState& p = s_.chip[c];
    uint8_t bit = uint8_t(1 << line);
    if (level && !(p.lines & bit))
        p.latch |= bit;
    if (level)
        p.lines |= bit;
    else
        p.lines &= ~bit;
}

// The slave's INT output is the master's IR2.
void Pic8259Pair::update()
{
    setLine(MASTER, PIC_CASCADE_IRQ, candidate(SLAVE) >= 0);
}

void Pic8259Pair::setIrq(int irq, bool level)
{
    if (irq < 0 || irq > 15)
        return;
    setLine(irq < 8 ? MASTER : SLAVE, irq & 7, level);
    update();
}

bool Pic8259Pair::interruptPending() const
{
    return candidate(MASTER) >= 0;
}

uint8_t Pic8259Pair::acknowledge()
{
    ChipState& m = s_.chip[MASTER];
    int line = candidate(MASTER);
    if (line < 0)
        return uint8_t(m.vectorBase + 7); // spurious: no in-service bit
    uint8_t bit = uint8_t(1 << line);
    m.latch &= ~bit;
    if (!m.autoEoi)
        m.isr |= bit;
    uint8_t vector = uint8_t(m.vectorBase + line);
    if (line == PIC_CASCADE_IRQ) {
        ChipState& sl = s_.chip[SLAVE];
        int sline = candidate(SLAVE);
        if (sline < 0) {
            vector = uint8_t(sl.vectorBase + 7);
        } else {
            uint8_t sbit = uint8_t(1 << sline);
            sl.latch &= ~sbit;
            if (!sl.autoEoi)
                sl.isr |= sbit;
            vector = uint8_t(sl.vectorBase + sline);
        }
    }
    update();
    return vector;
}

uint8_t Pic8259Pair::read(uint16_t port)
{
    switch (port) {
    case PIC_MASTER_COMMAND:
        return s_.chip[MASTER].readIsr ? s_.chip[MASTER].isr : irr(MASTER);
    case PIC_MASTER_DATA:
        return s_.chip[MASTER].imr;
    case PIC_SLAVE_COMMAND:
        return s_.chip[SLAVE].readIsr ? s_.chip[SLAVE].isr : irr(SLAVE);
    case PIC_SLAVE_DATA:
        return s_.chip[SLAVE].imr;
    default:
        return 0xFF;
    }
}

void Pic8259Pair::write(uint16_t port, uint8_t value)
{
    switch (port) {
    case PIC_MASTER_COMMAND:
        writeCommand(MASTER, port, value);
        break;
    case PIC_MASTER_DATA:
        writeData(MASTER, value);
        break;
    case PIC_SLAVE_COMMAND:
        writeCommand(SLAVE, port, value);
        break;
    case PIC_SLAVE_DATA:
        writeData(SLAVE, value);
        break;
    default:
        return;
    }
    update();
}

void Pic8259Pair::writeCommand(Chip c, uint16_t port, uint8_t value)
{
    ChipState& p = s_.chip[c];
    if (value & PIC_ICW1_INIT) {
        // ICW1 clears the mask, the edge latches and the status-read choice.
        p.imr = 0;
        p.isr = 0;
        p.latch = 0;
        p.readIsr = false;
        p.autoEoi = false;
        p.levelTriggered = value & ICW1_LTIM;
        p.expectIcw3 = !(value & ICW1_SINGLE);
        p.expectIcw4 = value & ICW1_IC4;
        p.initStep = 2;
        return;
    }
    if (value & OCW3_SELECT) {
        if (value & OCW3_RR)
            p.readIsr = value & 1;
        return;
    }
    if (!(value & OCW2_EOI))
        return; // set priority and rotate-in-AEOI: not modelled
    eoiLog_.push_back({port, value});
    eoi(c, (value & OCW2_SPECIFIC) ? (value & 7) : lowestBit(p.isr));
}

void Pic8259Pair::eoi(Chip c, int line)
{
    if (line >= 0)
        s_.chip[c].isr &= ~(1 << line);
}

void Pic8259Pair::writeData(Chip c, uint8_t value)
{
    ChipState& p = s_.chip[c];
    switch (p.initStep) {
    case 2:
        p.vectorBase = value & 0xF8;
        p.initStep = p.expectIcw3 ? 3 : p.expectIcw4 ? 4 : 0;
        break;
    case 3:
        p.initStep = p.expectIcw4 ? 4 : 0;
        break;
    case 4:
        p.autoEoi = value & ICW4_AEOI;
        p.initStep = 0;
        break;
    default:
        p.imr = value;
        break;
    }
}

} // namespace sim
