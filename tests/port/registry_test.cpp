// The registry against fake drivers: name matching, registration limit,
// handles and their move-down on close, failures that must leave the arena
// as it was, and reading from the receive queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/cpu.h"
#include "port/arena.h"
#include "tests/port/arena_layout.h"
#include "port/port.h"
#include "sim/machine.h"

namespace {

struct Call {
    std::string op;
    std::string name;
    PortRecord* record;
};

// Host-side state of the fake drivers (not part of any program's data).
std::vector<Call> calls;
bool refuse[2];
int16_t closeResult;

template <int D>
int16_t fakeOpen(const char* name, uint16_t, PortRecord* record)
{
    calls.push_back({"open" + std::to_string(D), name, record});
    if (refuse[D]) {
        portErrno = PORT_ERR_REFUSED;
        return -1;
    }
    record->driverData = 1;
    return 0;
}
template <int D>
int16_t fakeClose(PortRecord* record)
{
    calls.push_back({"close" + std::to_string(D), "", record});
    return closeResult;
}
template <int D>
int16_t fakeWrite(PortRecord* record, const uint8_t*, uint16_t count)
{
    calls.push_back({"write" + std::to_string(D), "", record});
    return int16_t(count + 100 * D);
}
template <int D>
int16_t fakeIoctl(PortRecord* record, uint16_t code, uint16_t a, uint16_t)
{
    calls.push_back({"ioctl" + std::to_string(D), "", record});
    return code == 7 ? -1 : int16_t(a);
}

const PortOps FAKE0 = {fakeOpen<0>, fakeClose<0>, fakeWrite<0>, fakeIoctl<0>};
const PortOps FAKE1 = {fakeOpen<1>, fakeClose<1>, fakeWrite<1>, fakeIoctl<1>};


class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        refuse[0] = refuse[1] = false;
        closeResult = 0;
        ASSERT_EQ(portRegister("AAA??", &FAKE0), 0);
        ASSERT_EQ(portRegister("BBB", &FAKE1), 1);
        fresh = arenaBlocks();
    }
    sim::Machine m;
    std::vector<ArenaBlock> fresh;
};

TEST_F(RegistryTest, NamesMatchOnTheirFirstThreeLettersIgnoringCase)
{
    struct Case {
        const char* name;
        const char* op; // nullptr: no driver takes it
    };
    const Case cases[] = {{"AAA1", "open0"}, {"aaa", "open0"}, {"aAaXYZ", "open0"}, {"bbb2", "open1"},
                          {"AA", nullptr},   {"CCC", nullptr},  {"", nullptr}};
    for (const Case& c : cases) {
        calls.clear();
        PortHandle h = portOpen(c.name, 0);
        if (!c.op) {
            EXPECT_EQ(h, -1) << c.name;
            EXPECT_EQ(portErrno, PORT_ERR_OPEN) << c.name;
            EXPECT_TRUE(calls.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(h, 0) << c.name;
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].op, c.op);
        EXPECT_EQ(calls[0].name, c.name); // the driver sees the whole name
        EXPECT_EQ(portClose(h), 0);
    }
    EXPECT_EQ(portOpen(nullptr, 0), -1);
    EXPECT_EQ(portErrno, PORT_ERR_OPEN);
    EXPECT_EQ(arenaBlocks(), fresh);
}

TEST_F(RegistryTest, TheSixthDriverIsRefused)
{
    EXPECT_EQ(portRegister("CCC", &FAKE0), 2);
    EXPECT_EQ(portRegister("DDD", &FAKE0), 3);
    EXPECT_EQ(portRegister("EEE", &FAKE0), 4);
    EXPECT_EQ(portRegister("FFF", &FAKE0), -1);
    EXPECT_EQ(portErrno, PORT_ERR_DRIVERS);
    EXPECT_EQ(portDriverCount(), 5);
}

TEST_F(RegistryTest, ARefusalByTheFirstMatchingDriverTriesTheNextAndReports1000)
{
    ASSERT_EQ(portRegister("AAA", &FAKE1), 2); // a second driver under the same name
    refuse[0] = true;
    PortHandle h = portOpen("AAA", 0);
    ASSERT_EQ(h, 0);
    EXPECT_EQ(calls.size(), 2u);
    calls.clear();
    portWrite(h, "x", 1);
    EXPECT_EQ(calls.at(0).op, "write1"); // the record went to the driver that accepted
    portClose(h);

    refuse[1] = true;
    EXPECT_EQ(portOpen("AAA", 0), -1);
    EXPECT_EQ(portErrno, PORT_ERR_OPEN); // not the driver's 1004
    EXPECT_EQ(arenaBlocks(), fresh);
}

TEST_F(RegistryTest, ClosingAHandleMovesTheHighestIntoItsNumber)
{
    PortHandle h0 = portOpen("AAA", 0), h1 = portOpen("BBB", 0), h2 = portOpen("AAA", 0);
    ASSERT_EQ(h0, 0);
    ASSERT_EQ(h1, 1);
    ASSERT_EQ(h2, 2);
    PortRecord* r1 = portRecordOf(1);
    PortRecord* r2 = portRecordOf(2);
    EXPECT_EQ(portClose(0), 0);
    EXPECT_EQ(portOpenCount(), 2);
    EXPECT_EQ(portRecordOf(0), r2);
    EXPECT_EQ(portRecordOf(1), r1);
    calls.clear();
    EXPECT_EQ(portWrite(0, "ab", 2), 2);
    EXPECT_EQ(calls.at(0).record, r2);
    EXPECT_EQ(portWrite(2, "ab", 2), -1);
    EXPECT_EQ(portErrno, PORT_ERR_HANDLE);
    closeResult = -1; // a failing driver close still removes the port
    EXPECT_EQ(portClose(1), -1);
    EXPECT_EQ(portOpenCount(), 1);
    closeResult = 0;
    EXPECT_EQ(portClose(0), 0);
    EXPECT_EQ(portOpenCount(), 0);
    EXPECT_EQ(arenaBlocks(), fresh);
}

TEST_F(RegistryTest, HandlesOutsideTheTableFailWith1002)
{
    ASSERT_EQ(portOpen("AAA", 0), 0);
    uint8_t buffer[4];
    for (PortHandle h : {PortHandle(-1), PortHandle(1), PortHandle(20), PortHandle(0x7FFF)}) {
        portErrno = 0;
        EXPECT_EQ(portClose(h), -1);
        EXPECT_EQ(portErrno, PORT_ERR_HANDLE);
        portErrno = 0;
        EXPECT_EQ(portRead(h, buffer, 4), -1);
        EXPECT_EQ(portErrno, PORT_ERR_HANDLE);
        portErrno = 0;
        EXPECT_EQ(portWrite(h, buffer, 4), -1);
        EXPECT_EQ(portErrno, PORT_ERR_HANDLE);
        portErrno = 0;
        EXPECT_EQ(portIoctl(h, PORT_SET_CALLBACK, 0, 0), -1);
        EXPECT_EQ(portErrno, PORT_ERR_HANDLE);
    }
    EXPECT_EQ(portOpenCount(), 1);
    EXPECT_EQ(portIoctl(0, 7, 0, 0), -1);
    EXPECT_EQ(portIoctl(0, PORT_SET_CALLBACK, 33, 0), 33);
    EXPECT_EQ(portWrite(0, buffer, 3), 3);
}

TEST_F(RegistryTest, WhenTheArenaRunsOutTheOpenFailsAndGivesBackWhatItTook)
{
    // A port costs its record and two queues: 16 + 188 + 188 bytes.
    std::vector<PortHandle> open;
    for (int i = 0; i < 3; ++i)
        open.push_back(portOpen("AAA", 0));
    EXPECT_EQ(open, (std::vector<PortHandle>{0, 1, 2}));
    // 24 bytes remain: the record fits, the receive queue does not.
    std::vector<ArenaBlock> before = arenaBlocks();
    calls.clear();
    EXPECT_EQ(portOpen("AAA", 0), -1);
    EXPECT_EQ(portErrno, PORT_ERR_OPEN);
    EXPECT_TRUE(calls.empty()); // no driver saw a half-built record
    EXPECT_EQ(arenaBlocks(), before);
    EXPECT_EQ(arenaCheck(), 1);
    // The record itself does not fit either.
    void* filler = arenaAlloc(20);
    ASSERT_NE(filler, nullptr);
    EXPECT_EQ(portOpen("AAA", 0), -1);
    arenaFree(filler);
    for (PortHandle h = 2; h >= 0; --h)
        portClose(h);
    EXPECT_EQ(arenaBlocks(), fresh);
}

TEST_F(RegistryTest, ReadTakesWhatWaitsAndPutsTheInterruptFlagBack)
{
    PortHandle h = portOpen("AAA", 0);
    ByteQueue* rx = portRecordOf(h)->rxQueue.get();
    for (uint8_t b : {0x01, 0xFF, 0x80})
        queuePut(rx, b);
    uint8_t buffer[8] = {};
    EXPECT_EQ(portRead(h, buffer, 0), 0);
    EXPECT_EQ(portRead(h, buffer, 2), 2);
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(buffer[1], 0xFF);
    queueErrno = 4242;
    cli();
    EXPECT_EQ(portRead(h, buffer, 8), 1);
    EXPECT_FALSE(interruptsEnabled()); // as from inside an interrupt routine
    sti();
    EXPECT_EQ(buffer[0], 0x80);
    EXPECT_EQ(portRead(h, buffer, 8), 0);
    EXPECT_TRUE(interruptsEnabled());
    EXPECT_EQ(queueErrno, 4242); // an empty queue is not an error here
}

} // namespace
