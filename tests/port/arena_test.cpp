// The arena's block layout after allocations and frees, its consistency
// check and dump texts, and random sequences that must keep it consistent.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "port/arena.h"
#include "tests/port/arena_layout.h"
#include "sim/machine.h"

namespace {

using Block = ArenaBlock;
const std::vector<Block>& FRESH = FRESH_ARENA;
std::vector<Block> blocks() { return arenaBlocks(); }

class ArenaTest : public ::testing::Test {
protected:
    sim::Machine m;
    uint8_t* start = arenaStart();
};

TEST_F(ArenaTest, AFreshArenaHandsOutItsEndFirst)
{
    EXPECT_EQ(blocks(), FRESH);
    uint8_t* p = static_cast<uint8_t*>(arenaAlloc(12));
    EXPECT_EQ(p, start + ARENA_SIZE - 12);
    EXPECT_EQ(blocks(), (std::vector<Block>{{0, 1184, 0, 'M', false}, {1184, 16, 1184, 'B', true}}));
    // size 16, back 1184 (4A0h) split over the nibble, tag 'B' with the busy bit
    const uint8_t header[4] = {0x10, 0x00, 0x4A, 0xC2};
    EXPECT_EQ(0, memcmp(start + 1184, header, 4));
}

TEST(Arena, ARemainderOfFourBytesOrLessStaysWithTheBlock)
{
    struct Case {
        uint16_t n;
        uint16_t expectedOffset; // of the returned address
        std::vector<Block> layout;
    };
    const Case cases[] = {
        {192, 4, {{0, 200, 0, 'M', true}, {200, 1000, 200, 'B', true}}},
        {191, 9, {{0, 5, 0, 'M', false}, {5, 195, 5, 'M', true}, {200, 1000, 195, 'B', true}}},
    };
    for (const Case& c : cases) {
        sim::Machine fresh;
        arenaAlloc(996); // leaves a free first block of 200
        uint8_t* p = static_cast<uint8_t*>(arenaAlloc(c.n));
        EXPECT_EQ(p - arenaStart(), c.expectedOffset) << c.n;
        EXPECT_EQ(blocks(), c.layout) << c.n;
    }
}

TEST_F(ArenaTest, TheWholeArenaIsOneBlockOf1196UsableBytes)
{
    EXPECT_EQ(arenaAlloc(1197), nullptr);
    EXPECT_EQ(blocks(), FRESH);
    void* all = arenaAlloc(1196);
    EXPECT_EQ(all, start + 4);
    EXPECT_EQ(blocks(), (std::vector<Block>{{0, 1200, 0, 'B', true}}));
    EXPECT_EQ(arenaAlloc(0), nullptr);
    arenaFree(all);
    EXPECT_EQ(blocks(), FRESH);
}

TEST_F(ArenaTest, FreedBlocksMergeWithBothNeighboursAndTheDumpShowsThem)
{
    void* a = arenaAlloc(10);
    void* b = arenaAlloc(20);
    void* c = arenaAlloc(30);
    arenaFree(b);
    arenaDump();
    EXPECT_EQ(m.console(), "Addr      0, L: 1128, B:     0, T: Body, S: Free\r\n"
                           "Addr   1128, L:   34, B:  1128, T: Body, S: Busy\r\n"
                           "Addr   1162, L:   24, B:    34, T: Body, S: Free\r\n"
                           "Addr   1186, L:   14, B:    24, T: Tail, S: Busy\r\n");
    arenaFree(a);
    EXPECT_EQ(blocks(), (std::vector<Block>{{0, 1128, 0, 'M', false}, {1128, 34, 1128, 'M', true}, {1162, 38, 34, 'B', false}}));
    arenaFree(c);
    EXPECT_EQ(blocks(), FRESH);
    EXPECT_EQ(arenaCheck(), 1);
}

TEST_F(ArenaTest, FreeIgnoresAddressesThatAreNoLiveBlock)
{
    void* a = arenaAlloc(10);
    void* b = arenaAlloc(20);
    arenaAlloc(30);
    arenaFree(b);
    std::vector<uint8_t> before(start, start + ARENA_SIZE);
    uint8_t outside[8] = {};
    arenaFree(nullptr);
    arenaFree(outside + 4);
    arenaFree(start);                   // its header would lie before the arena
    arenaFree(start + ARENA_SIZE + 4);  // past the end
    arenaFree(b);                       // freed twice
    arenaFree(static_cast<uint8_t*>(a) + 2); // inside a block: no header there
    EXPECT_EQ(std::vector<uint8_t>(start, start + ARENA_SIZE), before);
    EXPECT_EQ(arenaCheck(), 1);
}

TEST(Arena, RandomSequencesKeepTheArenaConsistentAndGiveEverythingBack)
{
    struct Live {
        uint8_t* p;
        uint16_t n;
        uint8_t fill;
    };
    for (unsigned seed = 1; seed <= 20; ++seed) {
        sim::Machine fresh;
        std::mt19937 rng(seed);
        std::vector<Live> live;
        for (int step = 0; step < 400; ++step) {
            if (live.empty() || rng() % 3 != 0) {
                uint16_t n = uint16_t(rng() % 5 == 0 ? rng() % 600 : rng() % 40);
                uint8_t* p = static_cast<uint8_t*>(arenaAlloc(n));
                if (p) {
                    ASSERT_GE(p, arenaStart() + 4);
                    ASSERT_LE(p + n, arenaStart() + ARENA_SIZE);
                    uint8_t fill = uint8_t(rng());
                    memset(p, fill, n);
                    live.push_back({p, n, fill});
                } else {
                    for (const Block& b : blocks())
                        ASSERT_FALSE(!b.busy && b.size - 4 >= n) << "a free block of " << b.size << " refused " << n;
                }
            } else {
                size_t i = rng() % live.size();
                for (uint16_t k = 0; k < live[i].n; ++k)
                    ASSERT_EQ(live[i].p[k], live[i].fill) << "block overwritten, seed " << seed;
                arenaFree(live[i].p);
                live.erase(live.begin() + long(i));
            }
            ASSERT_EQ(arenaCheck(), 1) << "seed " << seed << " step " << step;
        }
        for (const Live& l : live)
            arenaFree(l.p);
        EXPECT_EQ(blocks(), FRESH) << "seed " << seed;
        EXPECT_EQ(fresh.console(), "");
    }
}

TEST(Arena, CheckPrintsTheFirstFaultItFinds)
{
    struct Case {
        const char* message;
        void (*corrupt)(uint8_t* arena);
    };
    // Two busy blocks at 1162 (B, 24 bytes) and 1186 (A, 14 bytes) before each corruption.
    const Case cases[] = {
        {"init error\r\n", [](uint8_t* a) { a[1] |= 0x50; }},
        {"bad tag\r\n", [](uint8_t* a) { a[1162 + 3] = 0x80 | 'X'; }},
        {"merge fail\r\n", [](uint8_t* a) { a[1162 + 3] &= 0x7F; }},
        {"back error\r\n", [](uint8_t* a) { a[1186 + 2] ^= 0x01; }},
    };
    for (const Case& c : cases) {
        sim::Machine fresh;
        arenaAlloc(10);
        arenaAlloc(20);
        ASSERT_EQ(arenaCheck(), 1);
        c.corrupt(arenaStart());
        EXPECT_EQ(arenaCheck(), 0) << c.message;
        EXPECT_EQ(fresh.console(), c.message);
    }
}

} // namespace
