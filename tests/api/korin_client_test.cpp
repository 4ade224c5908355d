// The walk along a resident driver's panel list, over records laid out in
// conventional memory as KORIN lays them out, and as a damaged list might.
#include <gtest/gtest.h>

#include <vector>

#include "api/korin_client.h"
#include "sim/machine.h"

namespace {

constexpr uint16_t LIST_SEGMENT = 0x7000;

// A record whose llX tells its offset, to show that the copy is the record's own.
void putRecord(uint16_t offset, uint16_t portId, uint16_t next)
{
    PanelRecord record = {};
    record.portId = portId;
    record.llX = int16_t(offset);
    record.urX = 1000;
    record.urY = 1000;
    record.next = next;
    farCopyOut(farPtr(LIST_SEGMENT, offset), &record, sizeof record);
}

struct Visit {
    uint16_t offset, portId;
    bool operator==(const Visit& o) const { return offset == o.offset && portId == o.portId; }
};

std::vector<Visit> walkFrom(uint16_t first)
{
    std::vector<Visit> visits;
    PanelListWalk walk(farPtr(LIST_SEGMENT, first));
    while (walk.next()) {
        EXPECT_EQ(walk.at.segment, LIST_SEGMENT);
        EXPECT_EQ(walk.record.llX, int16_t(walk.at.offset));
        visits.push_back(Visit{walk.at.offset, walk.record.portId});
    }
    EXPECT_FALSE(walk.next()) << "an ended walk stays ended";
    return visits;
}

TEST(PanelListWalk, FollowsTheLinksInTheFirstRecordsSegmentAndStopsAtOneRecordPerPort)
{
    sim::Machine m;
    static_assert(PANEL_LIST_MAX == 3, "the cases below are written for three ports");
    // KORIN's own list: PS2, COM2, COM1.
    putRecord(0x100, PORT_ID_PS2, 0x200);
    putRecord(0x200, PORT_ID_COM2, 0x300);
    putRecord(0x300, PORT_ID_COM1, 0);
    // A record whose link leads back to itself.
    putRecord(0x400, PORT_ID_COM1, 0x400);
    // A list longer than the port table: a fourth record past the cap.
    putRecord(0x500, PORT_ID_COM1, 0x520);
    putRecord(0x520, PORT_ID_COM2, 0x540);
    putRecord(0x540, PORT_ID_PS2, 0x560);
    putRecord(0x560, PORT_ID_COM1, 0);

    struct Case {
        const char* name;
        uint16_t first;
        std::vector<Visit> visits;
    };
    const Case cases[] = {
        {"empty list", 0, {}},
        {"one record", 0x300, {{0x300, PORT_ID_COM1}}},
        {"three ports", 0x100, {{0x100, PORT_ID_PS2}, {0x200, PORT_ID_COM2}, {0x300, PORT_ID_COM1}}},
        {"a link to itself", 0x400, {{0x400, PORT_ID_COM1}, {0x400, PORT_ID_COM1}, {0x400, PORT_ID_COM1}}},
        {"a fourth record", 0x500, {{0x500, PORT_ID_COM1}, {0x520, PORT_ID_COM2}, {0x540, PORT_ID_PS2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walkFrom(c.first), c.visits) << c.name;
}

} // namespace
