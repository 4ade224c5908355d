// The serial driver over the simulated PC: environment overrides, the state
// open changes and close puts back, reception through the interrupt,
// interrupt-driven transmission, shared lines, the slave controller's end of
// interrupt, one port's interrupt nesting in the other's callback, and the
// 16550A's FIFO.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"
#include "pc/cpu.h"
#include "pc/hw/pic8259.h"
#include "pc/hw/uart8250.h"
#include "port/arena.h"
#include "tests/port/arena_layout.h"
#include "port/ps2.h"
#include "port/serial.h"
#include "sim/controller_link.h"
#include "sim/machine.h"
#include "sim/pic8259.h"
#include "sim/uart8250.h"

namespace {

using Pic = sim::Pic8259Pair;


// The far end of a serial line that only listens.
struct Listener : sim::SerialPeer {
    std::vector<uint8_t> bytes;
    void fromPc(uint8_t byte, uint32_t) override { bytes.push_back(byte); }
};

void registerDrivers(std::vector<std::string> env = {})
{
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    ASSERT_EQ(comRegister(envp.data()), 0);
    ASSERT_EQ(ps2Register(), 0);
}

TEST(SerialEnvironment, OverridesTakeAHexBaseAndADecimalLineInRange)
{
    struct Case {
        const char* env;
        ComSlotSettings com1, com2;
    };
    const ComSlotSettings D1{0x3F8, 4, 0x0C}, D2{0x2F8, 3, 0x0B};
    const Case cases[] = {
        {"COM2=2E8 5", D1, {0x2E8, 5, 0x0D}},
        {"COM1=3F8 10", {0x3F8, 10, 0x72}, D2},
        {"com1=2e8 15", {0x2E8, 15, 0x77}, D2},
        {"Com2=3e8 0", D1, {0x3E8, 0, 0x08}},
        {"COM1=3F8", D1, D2},
        {"COM1=3F8 16", D1, D2},
        {"COM1=3F8 -1", D1, D2},
        {"COM1=xyz", D1, D2},
        {"COM1=", D1, D2},
        {"COM3=2E8 5", D1, D2},
        {"XCOM1=2E8 5", D1, D2},
        {"COM1 =2E8 5", D1, D2},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        registerDrivers({"PATH=C:\\", c.env});
        for (int slot = 0; slot < 2; ++slot) {
            ComSlotSettings got = comSlotSettings(uint16_t(slot));
            const ComSlotSettings& want = slot == 0 ? c.com1 : c.com2;
            EXPECT_EQ(got.base, want.base) << c.env << " slot " << slot;
            EXPECT_EQ(got.irq, want.irq) << c.env << " slot " << slot;
            EXPECT_EQ(got.vector, want.vector) << c.env << " slot " << slot;
        }
    }
}

TEST(SerialEnvironment, NoEnvironmentKeepsTheDefaultsAndRegistersFirst)
{
    sim::Machine m;
    EXPECT_EQ(comRegister(nullptr), 0);
    EXPECT_EQ(ps2Register(), 0);
    EXPECT_EQ(portDriverCount(), 2);
    EXPECT_EQ(comSlotSettings(0).base, 0x3F8);
    EXPECT_EQ(comSlotSettings(1).vector, 0x0B);
}

// What a PC's serial line looks like before a program opens it.
struct LineState {
    FarCode vector;
    uint8_t masterMask, slaveMask, lcr, mcr, ier, dll, dlm;
    bool operator==(const LineState& o) const
    {
        return vector == o.vector && masterMask == o.masterMask && slaveMask == o.slaveMask && lcr == o.lcr &&
               mcr == o.mcr && ier == o.ier && dll == o.dll && dlm == o.dlm;
    }
};

std::ostream& operator<<(std::ostream& os, const LineState& s)
{
    char text[120];
    snprintf(text, sizeof text, "vector %04X:%04X masks %02X/%02X LCR %02X MCR %02X IER %02X DL %02X%02X",
             s.vector.segment, s.vector.offset, s.masterMask, s.slaveMask, s.lcr, s.mcr, s.ier, s.dlm, s.dll);
    return os << text;
}

LineState lineState(sim::Machine& m, int uart, uint8_t vector)
{
    const sim::Uart8250::State& u = m.uart(uart).state();
    return LineState{m.getVectorOf(vector), m.pic().imr(Pic::MASTER), m.pic().imr(Pic::SLAVE),
                     u.lcr, u.mcr, u.ier, u.dll, u.dlm};
}

TEST(SerialOpenClose, CloseRestoresVectorMasksAndUartRegistersAsTheyWere)
{
    struct Case {
        const char* what;
        const char* port;
        int uart;
        uint16_t base;
        uint8_t irq;
        const char* env;
        uint8_t masterBefore, slaveBefore;
    };
    const Case cases[] = {
        {"COM1, line masked", "COM1", 0, 0x3F8, 4, "", 0xB8, 0xEF},
        {"COM1, line unmasked", "com1", 0, 0x3F8, 4, "", 0xA8, 0xEF},
        {"COM2 at 2E8h IRQ 5", "COM2", 1, 0x2E8, 5, "COM2=2E8 5", 0xB8, 0xEF},
        {"COM1 on IRQ 10, slave line masked", "COM1", 0, 0x3F8, 10, "COM1=3F8 10", 0xB8, 0xEF},
        {"COM1 on IRQ 10, cascade masked", "COM1", 0, 0x3F8, 10, "COM1=3F8 10", 0xBC, 0xEB},
    };
    for (const Case& c : cases) {
        sim::Config config;
        config.uartBase[c.uart] = c.base;
        config.uartIrq[c.uart] = c.irq;
        sim::Machine m(config);
        registerDrivers({c.env});
        uint8_t vector = irqVector(c.irq);
        // Another program's state: its own handler, divisor, line format, modem lines.
        int otherCalls = 0;
        m.setVectorOf(vector, m.systemRoutine("other", [&](Regs&) { ++otherCalls; }));
        m.out(PIC_MASTER_DATA, c.masterBefore);
        m.out(PIC_SLAVE_DATA, c.slaveBefore);
        m.out(c.base + UART_LCR, UART_LCR_DLAB);
        m.out(c.base + UART_DLL, 0x80);
        m.out(c.base + UART_DLM, 0x01);
        m.out(c.base + UART_LCR, 0x1A);
        m.out(c.base + UART_MCR, UART_MCR_DTR);
        m.out(c.base + UART_IER, UART_IER_MSI);
        LineState before = lineState(m, c.uart, vector);

        PortHandle h = portOpen(c.port, 0);
        ASSERT_GE(h, 0) << c.what;
        LineState open = lineState(m, c.uart, vector);
        EXPECT_NE(open.vector, before.vector) << c.what;
        EXPECT_EQ(open.mcr, UART_MCR_DTR | UART_MCR_RTS | UART_MCR_OUT2) << c.what;
        EXPECT_EQ(open.lcr, UART_LCR_WLEN8) << c.what;
        EXPECT_EQ(open.ier, UART_IER_RDI) << c.what;
        EXPECT_EQ(open.dll, 0x80) << c.what; // the rate is not open's business
        if (c.irq < 8) {
            EXPECT_EQ(open.masterMask, c.masterBefore & ~(1 << c.irq)) << c.what;
            EXPECT_EQ(open.slaveMask, c.slaveBefore) << c.what;
        } else {
            EXPECT_EQ(open.masterMask, c.masterBefore & ~0x04) << c.what;
            EXPECT_EQ(open.slaveMask, c.slaveBefore & ~(1 << (c.irq - 8))) << c.what;
        }

        EXPECT_EQ(portClose(h), 0) << c.what;
        EXPECT_EQ(lineState(m, c.uart, vector), before) << c.what;
        EXPECT_EQ(otherCalls, 0) << c.what;
        EXPECT_EQ(arenaCheck(), 1);
    }
}

TEST(SerialOpenClose, OnlyPortsOneAndTwoOpenAndEachOnlyOnce)
{
    sim::Machine m;
    registerDrivers();
    std::vector<ArenaBlock> fresh = arenaBlocks();
    for (const char* name : {"COM3", "COM", "COM0", "COMX"}) {
        EXPECT_EQ(portOpen(name, 0), -1) << name;
        EXPECT_EQ(portErrno, PORT_ERR_OPEN) << name;
    }
    LineState before = lineState(m, 0, 0x0C);
    PortHandle h = portOpen("COM1", 0);
    ASSERT_EQ(h, 0);
    // A second open would overwrite the saved state with the open one.
    EXPECT_EQ(portOpen("COM1", 0), -1);
    EXPECT_EQ(portErrno, PORT_ERR_OPEN);
    EXPECT_EQ(portClose(h), 0);
    EXPECT_EQ(lineState(m, 0, 0x0C), before);
    EXPECT_EQ(arenaBlocks(), fresh);
}

// A name is COM1 or COM2 in any case: the number may carry leading zeros and
// one colon may follow. Anything else is refused, a number that would wrap
// around to 1 in 32 bits included.
TEST(SerialOpenClose, ANameOpensItsOwnPortOrNone)
{
    struct Case {
        const char* name;
        int uart; // -1: refused
    };
    const Case cases[] = {
        {"COM1", 0},           {"com1", 0},           {"COM1:", 0},     {"COM01", 0},      {"cOm0001:", 0},
        {"COM2", 1},           {"Com2:", 1},          {"COM002", 1},    {"COM3", -1},      {"COM0", -1},
        {"COM", -1},           {"COM:", -1},          {"COMX", -1},     {"COM1::", -1},    {"COM1x", -1},
        {"COM1 ", -1},         {"COM 1", -1},         {"COM+1", -1},    {"COM-1", -1},     {"COM:1", -1},
        {"COM4294967297", -1}, {"COM4294967298", -1}, {"COM65537", -1}, {"COM10001", -1},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        registerDrivers();
        const uint8_t vectors[2] = {0x0C, 0x0B};
        FarCode before[2] = {m.getVectorOf(vectors[0]), m.getVectorOf(vectors[1])};
        PortHandle h = portOpen(c.name, 0);
        if (c.uart < 0) {
            EXPECT_EQ(h, -1) << c.name;
            EXPECT_EQ(m.getVectorOf(vectors[0]), before[0]) << c.name;
            EXPECT_EQ(m.getVectorOf(vectors[1]), before[1]) << c.name;
            EXPECT_EQ(portErrno, PORT_ERR_OPEN) << c.name;
            EXPECT_EQ(arenaBlocks(), FRESH_ARENA) << c.name;
        } else {
            ASSERT_EQ(h, 0) << c.name;
            int other = 1 - c.uart;
            EXPECT_EQ(m.uart(c.uart).state().ier, UART_IER_RDI) << c.name;
            EXPECT_NE(m.getVectorOf(vectors[c.uart]), before[c.uart]) << c.name;
            EXPECT_EQ(m.uart(other).state().ier, 0) << c.name;
            EXPECT_EQ(m.getVectorOf(vectors[other]), before[other]) << c.name;
            EXPECT_EQ(portClose(h), 0) << c.name;
        }
    }
}

TEST(SerialOpenClose, AThirdPortFindsTheArenaFullAndLeavesNothingBehind)
{
    sim::Machine m;
    registerDrivers();
    PortHandle com1 = portOpen("COM1", 0), com2 = portOpen("COM2", 0);
    ASSERT_EQ(com1, 0);
    ASSERT_EQ(com2, 1);
    // 392 bytes are left: record and queues fit exactly, the PS/2 record does not.
    std::vector<ArenaBlock> before = arenaBlocks();
    FarCode aux = m.getVectorOf(AUX_VECTOR), keyboard = m.getVectorOf(KEYBOARD_VECTOR);
    EXPECT_EQ(portOpen("PS2", 0), -1);
    EXPECT_EQ(portErrno, PORT_ERR_OPEN);
    EXPECT_EQ(arenaBlocks(), before);
    EXPECT_EQ(m.getVectorOf(AUX_VECTOR), aux);
    EXPECT_EQ(m.getVectorOf(KEYBOARD_VECTOR), keyboard);
    EXPECT_EQ(arenaCheck(), 1);
    portClose(com1);
    portClose(com2);
}

TEST(SerialOpenClose, DivisorIoctlSetsTheRateAndLeavesTheLineFormat)
{
    sim::Machine m;
    registerDrivers();
    PortHandle h = portOpen("COM2", 0);
    EXPECT_EQ(portIoctl(h, PORT_SET_DIVISOR, 0x0106, 99), 0);
    const sim::Uart8250::State& u = m.uart(1).state();
    EXPECT_EQ(u.dll, 0x06);
    EXPECT_EQ(u.dlm, 0x01);
    EXPECT_EQ(u.lcr, UART_LCR_WLEN8);
    portErrno = 0;
    EXPECT_EQ(portIoctl(h, 7, 0, 0), -1);
    EXPECT_EQ(portErrno, 0);
    portClose(h);
}

// What the receive callbacks saw, in the order they ran.
struct CallbackLog {
    std::vector<std::string> events;
    std::vector<uint8_t> bytes[2];
    bool inService = false; // the line was still in service (no EOI yet)
    size_t eoisSeen = 0;
};
CallbackLog cbLog;
sim::Machine* cbMachine;

uint16_t onCom1(uint16_t handle)
{
    cbLog.events.push_back("1:" + std::to_string(handle));
    cbLog.inService = (cbMachine->pic().isr(Pic::MASTER) & (1 << 4)) != 0;
    cbLog.eoisSeen = cbMachine->pic().eoiLog().size();
    uint8_t buffer[16];
    int16_t n = portRead(PortHandle(handle), buffer, sizeof buffer);
    cbLog.bytes[0].insert(cbLog.bytes[0].end(), buffer, buffer + n);
    return 0;
}

uint16_t onCom2(uint16_t handle)
{
    cbLog.events.push_back("2:" + std::to_string(handle));
    uint8_t buffer[16];
    int16_t n = portRead(PortHandle(handle), buffer, sizeof buffer);
    cbLog.bytes[1].insert(cbLog.bytes[1].end(), buffer, buffer + n);
    return 0;
}

// COM1's callback lets interrupts in while COM2 receives: COM2 (IRQ 3)
// outranks the COM1 line in service and nests.
uint16_t onCom1Nesting(uint16_t handle)
{
    cbLog.events.push_back("1<");
    cbMachine->uart(1).receive('b', 9600);
    sti();
    cbMachine->wait(1 * sim::MS);
    onCom1(handle);
    cbLog.events.push_back("1>");
    return 0;
}

// Reads as onCom1 does, then asks for `wanted` bytes before its next call.
uint16_t wanted;
uint16_t onCom1Wanting(uint16_t handle)
{
    onCom1(handle);
    return wanted;
}

class SerialTraffic : public ::testing::Test {
protected:
    void SetUp() override
    {
        cbLog = CallbackLog{};
        cbMachine = &m;
        registerDrivers();
    }
    PortHandle open(const char* name, NearFunction callback)
    {
        PortHandle h = portOpen(name, 0);
        EXPECT_GE(h, 0);
        if (callback) {
            EXPECT_EQ(portIoctl(h, PORT_SET_CALLBACK, nearCodeOf(callback), uint16_t(h)), 0);
        }
        return h;
    }
    sim::Machine m;
};

TEST_F(SerialTraffic, ReceivedBytesAreQueuedBeforeTheCallbackWhichRunsBeforeTheEoi)
{
    PortHandle h = open("COM1", onCom1);
    m.pic().clearEoiLog();
    m.uart(0).receive(0x81, 9600);
    m.wait(1 * sim::MS);
    EXPECT_EQ(cbLog.events, (std::vector<std::string>{"1:0"}));
    EXPECT_EQ(cbLog.bytes[0], (std::vector<uint8_t>{0x81}));
    EXPECT_TRUE(cbLog.inService);
    EXPECT_EQ(cbLog.eoisSeen, 0u);
    EXPECT_EQ(m.pic().eoiLog(), (std::vector<Pic::EoiCommand>{{PIC_MASTER_COMMAND, PIC_EOI}}));
    EXPECT_EQ(m.pic().isr(Pic::MASTER), 0);
    portClose(h);
}

TEST_F(SerialTraffic, TheCallbackIsCalledAgainOnceTheBytesItAskedForHaveCome)
{
    wanted = 3;
    PortHandle h = open("COM1", onCom1Wanting);
    auto receive = [&](uint8_t b) {
        m.uart(0).receive(b, 9600);
        m.wait(2 * sim::MS);
    };
    for (uint8_t b = 1; b <= 7; ++b)
        receive(b);
    // At the first byte, then at the third byte after each call.
    EXPECT_EQ(cbLog.events, (std::vector<std::string>{"1:0", "1:0", "1:0"}));
    EXPECT_EQ(cbLog.bytes[0], (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7}));
    receive(8);
    EXPECT_EQ(cbLog.events.size(), 3u);
    EXPECT_EQ(queueCount(portRecordOf(h)->rxQueue.get()), 1u);
    // Setting the callback again calls it at the next interrupt; answering
    // 0 at every one.
    wanted = 0;
    ASSERT_EQ(portIoctl(h, PORT_SET_CALLBACK, nearCodeOf(onCom1Wanting), uint16_t(h)), 0);
    receive(9);
    receive(10);
    EXPECT_EQ(cbLog.events.size(), 5u);
    EXPECT_EQ(cbLog.bytes[0].size(), 10u);
    portClose(h);
}

TEST_F(SerialTraffic, AByteWithALineErrorIsReadOnTheNextPass)
{
    PortHandle h = open("COM1", nullptr);
    m.uart(0).receive('x', 4800); // framing error at 9600
    m.wait(1 * sim::MS);
    uint8_t buffer[4];
    EXPECT_EQ(portRead(h, buffer, 4), 1);
    EXPECT_FALSE(m.uart(0).state().lsr & UART_LSR_DR);
    m.uart(0).receive('y', 9600);
    m.wait(1 * sim::MS);
    EXPECT_EQ(portRead(h, buffer, 4), 1);
    EXPECT_EQ(buffer[0], 'y');
    portClose(h);
}

TEST_F(SerialTraffic, AWriteOf200Queues180WhichGoOutInOrderThenTheTransmitterInterruptIsOff)
{
    Listener far;
    m.uart(0).attach(&far);
    PortHandle h = open("COM1", nullptr);
    std::vector<uint8_t> data(200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i + 1);
    EXPECT_EQ(portWrite(h, data.data(), 200), 180);
    EXPECT_TRUE(m.uart(0).state().ier & UART_IER_THRI);
    m.wait(250 * sim::MS); // 180 frames at 9600 baud take 188 ms
    EXPECT_EQ(far.bytes, std::vector<uint8_t>(data.begin(), data.begin() + 180));
    EXPECT_FALSE(m.uart(0).state().ier & UART_IER_THRI);
    EXPECT_TRUE(queueEmpty(portRecordOf(h)->txQueue.get()));
    // Idle again: the next write starts the transmitter once more.
    EXPECT_EQ(portWrite(h, "Z", 1), 1);
    m.wait(5 * sim::MS);
    EXPECT_EQ(far.bytes.back(), 'Z');
    EXPECT_EQ(portWrite(h, "", 0), 0);
    EXPECT_FALSE(m.uart(0).state().ier & UART_IER_THRI);
    portClose(h);
    m.uart(0).attach(nullptr);
}

TEST_F(SerialTraffic, AnInterruptOnASharedLineThatIsNotOursGoesToThePreviousHandlerUnacknowledged)
{
    int previousCalls = 0;
    m.setVectorOf(0x0C, m.systemRoutine("shared", [&](Regs&) { ++previousCalls; }));
    PortHandle h = open("COM1", onCom1);
    m.uart(0).receive('a', 9600);
    m.wait(1 * sim::MS);
    EXPECT_EQ(previousCalls, 0);
    EXPECT_EQ(cbLog.bytes[0], (std::vector<uint8_t>{'a'}));
    m.pic().clearEoiLog();
    // Another card on IRQ 4 raises the line; this UART has nothing pending.
    m.pic().setIrq(4, false);
    m.pic().setIrq(4, true);
    m.wait(1 * sim::MS);
    EXPECT_EQ(previousCalls, 1);
    EXPECT_TRUE(m.pic().eoiLog().empty());
    EXPECT_EQ(cbLog.events.size(), 1u);
    m.out(PIC_MASTER_COMMAND, PIC_EOI); // what the other card's handler would do
    m.pic().setIrq(4, false);
    portClose(h);
}

TEST(SerialIrq10, TheEndOfInterruptGoesToTheMasterThenToTheSlave)
{
    sim::Config config;
    config.uartIrq[0] = 10;
    sim::Machine m(config);
    cbLog = CallbackLog{};
    cbMachine = &m;
    registerDrivers({"COM1=3F8 10"});
    FarCode bios = m.getVectorOf(0x72);
    PortHandle h = portOpen("COM1", 0);
    ASSERT_EQ(h, 0);
    EXPECT_NE(m.getVectorOf(0x72), bios);
    m.pic().clearEoiLog();
    m.uart(0).receive('q', 9600);
    m.wait(1 * sim::MS);
    uint8_t b = 0;
    EXPECT_EQ(portRead(h, &b, 1), 1);
    EXPECT_EQ(b, 'q');
    EXPECT_EQ(m.pic().eoiLog(),
              (std::vector<Pic::EoiCommand>{{PIC_MASTER_COMMAND, PIC_EOI}, {PIC_SLAVE_COMMAND, PIC_EOI}}));
    EXPECT_EQ(m.pic().isr(Pic::MASTER), 0);
    EXPECT_EQ(m.pic().isr(Pic::SLAVE), 0);
    portClose(h);
    EXPECT_EQ(m.getVectorOf(0x72), bios);
}

TEST_F(SerialTraffic, TheOtherPortsInterruptNestsInACallbackThatEnablesInterrupts)
{
    PortHandle h1 = open("COM1", onCom1Nesting);
    PortHandle h2 = open("COM2", onCom2);
    m.uart(0).receive('a', 9600);
    m.wait(2 * sim::MS);
    EXPECT_EQ(cbLog.events, (std::vector<std::string>{"1<", "2:1", "1:0", "1>"}));
    EXPECT_EQ(cbLog.bytes[0], (std::vector<uint8_t>{'a'}));
    EXPECT_EQ(cbLog.bytes[1], (std::vector<uint8_t>{'b'}));
    EXPECT_EQ(m.pic().isr(Pic::MASTER), 0);
    EXPECT_TRUE(interruptsEnabled());
    // Both lines still work afterwards.
    m.uart(1).receive('c', 9600);
    m.wait(1 * sim::MS);
    EXPECT_EQ(cbLog.bytes[1].back(), 'c');
    portClose(h2);
    portClose(h1);
}

TEST_F(SerialTraffic, TheControllerAnswersJThroughTheQueue)
{
    sim::ControllerLink link(m, 0);
    PortHandle h = open("COM1", nullptr);
    EXPECT_EQ(portIoctl(h, PORT_SET_DIVISOR, 12, 0), 0);
    EXPECT_EQ(sendCommand(h, 'J'), 3);
    m.wait(50 * sim::MS);
    uint8_t reply[8];
    ASSERT_EQ(portRead(h, reply, sizeof reply), 3);
    EXPECT_EQ(reply[0], SOH);
    EXPECT_EQ(reply[1], 'P');
    EXPECT_EQ(reply[2], CR);
    ASSERT_FALSE(link.controller().frames().empty());
    EXPECT_EQ(link.controller().frames().back().letter, 'J');
    portClose(h);
}

// The 16550A's FIFO: on while the port is open, with a receive trigger of one
// byte; as found once it is closed.
const char* chipName(sim::UartChip chip)
{
    switch (chip) {
    case sim::UartChip::I8250:
        return "8250";
    case sim::UartChip::I16550:
        return "16550";
    case sim::UartChip::I16550A:
        return "16550A";
    }
    return "?";
}

// Bytes that arrive at 19200 baud, one frame apart, from now on.
void burst(sim::Machine& m, int uart, const std::vector<uint8_t>& bytes)
{
    const sim::Time frame = 10 * sim::SECOND / 19200;
    for (size_t i = 0; i < bytes.size(); ++i)
        m.clock().schedule(m.clock().now() + (i + 1) * frame,
                           [&m, uart, b = bytes[i]] { m.uart(uart).receive(b, 19200); });
}

TEST(SerialFifo, ABurstOfSixteenWithInterruptsHeldOffIsAllQueuedOnlyWithAWorkingFifo)
{
    std::vector<uint8_t> sent;
    for (int i = 0; i < 16; ++i)
        sent.push_back(uint8_t(0x40 + i));
    struct Case {
        sim::UartChip chip;
        std::vector<uint8_t> queued;
        bool overrun;
    };
    const Case cases[] = {
        {sim::UartChip::I16550A, sent, false},
        {sim::UartChip::I8250, {sent.back()}, true},
        {sim::UartChip::I16550, {sent.back()}, true},
    };
    for (const Case& c : cases) {
        sim::Config config;
        config.uartChip[0] = c.chip;
        sim::Machine m(config);
        registerDrivers();
        PortHandle h = portOpen("COM1", 0);
        ASSERT_EQ(portIoctl(h, PORT_SET_DIVISOR, 6, 0), 0);
        cli();
        burst(m, 0, sent);
        m.wait(10 * sim::MS); // 16 frames take 8.3 ms
        EXPECT_EQ((m.uart(0).state().lsr & UART_LSR_OE) != 0, c.overrun) << chipName(c.chip);
        sti();
        m.wait(1 * sim::MS);
        uint8_t buffer[32];
        int16_t n = portRead(h, buffer, sizeof buffer);
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + (n > 0 ? n : 0)), c.queued) << chipName(c.chip);
        EXPECT_EQ(m.pic().isr(Pic::MASTER), 0) << chipName(c.chip);
        portClose(h);
    }
}

TEST(SerialFifo, OpenTurnsAWorkingFifoOnWithTriggerOneAndCloseLeavesItAsFound)
{
    struct Case {
        const char* what;
        sim::UartChip chip;
        uint8_t fcrBefore; // what the other program wrote into FCR
        bool fifoWhileOpen;
    };
    const Case cases[] = {
        {"16550A, FIFO off", sim::UartChip::I16550A, 0, true},
        {"16550A, FIFO on at 14 bytes", sim::UartChip::I16550A, UART_FCR_ENABLE_FIFO | UART_FCR_TRIGGER_14, true},
        {"16550, FIFO off", sim::UartChip::I16550, 0, false},
        {"16550, FIFO on", sim::UartChip::I16550, UART_FCR_ENABLE_FIFO, false},
        {"8250", sim::UartChip::I8250, 0, false},
    };
    for (const Case& c : cases) {
        sim::Config config;
        config.uartChip[0] = c.chip;
        sim::Machine m(config);
        cbLog = CallbackLog{};
        cbMachine = &m;
        registerDrivers();
        m.out(0x3F8 + UART_FCR, c.fcrBefore);
        bool fifoBefore = m.uart(0).state().fcr & UART_FCR_ENABLE_FIFO;
        // Bytes for the program that had the port: not this one's.
        for (uint8_t b : {'o', 'l', 'd'})
            m.uart(0).receive(b, 9600);
        LineState before = lineState(m, 0, 0x0C);

        PortHandle h = portOpen("COM1", 0);
        ASSERT_GE(h, 0) << c.what;
        EXPECT_EQ(m.uart(0).fifoMode(), c.fifoWhileOpen) << c.what;
        EXPECT_EQ(m.uart(0).state().fcr & UART_FCR_TRIGGER_MASK, UART_FCR_TRIGGER_1) << c.what;
        EXPECT_EQ(portIoctl(h, PORT_SET_CALLBACK, nearCodeOf(onCom1), uint16_t(h)), 0);
        // Each byte interrupts at once, well before a 4-frame time-out.
        m.uart(0).receive('n', 9600);
        m.wait(1 * sim::MS);
        EXPECT_EQ(cbLog.bytes[0], std::vector<uint8_t>{'n'}) << c.what;

        EXPECT_EQ(portClose(h), 0) << c.what;
        EXPECT_EQ(bool(m.uart(0).state().fcr & UART_FCR_ENABLE_FIFO), fifoBefore) << c.what;
        EXPECT_EQ(lineState(m, 0, 0x0C), before) << c.what;
    }
}

} // namespace
