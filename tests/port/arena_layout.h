// The arena's blocks as its headers describe them, decoded in the tests from
// the byte layout the allocator promises.
#pragma once
#include <cstdint>
#include <ostream>
#include <vector>

#include "port/arena.h"

struct ArenaBlock {
    uint16_t offset, size, back;
    char tag;
    bool busy;
    bool operator==(const ArenaBlock& o) const
    {
        return offset == o.offset && size == o.size && back == o.back && tag == o.tag && busy == o.busy;
    }
};

inline std::ostream& operator<<(std::ostream& os, const ArenaBlock& b)
{
    return os << "{" << b.offset << " size " << b.size << " back " << b.back << " " << b.tag
              << (b.busy ? " busy}" : " free}");
}

// From the first block to the tail (or the first block that cannot be walked past).
inline std::vector<ArenaBlock> arenaBlocks()
{
    std::vector<ArenaBlock> out;
    const uint8_t* a = arenaStart();
    uint16_t at = 0;
    while (at + 4 <= ARENA_SIZE && out.size() < ARENA_SIZE / 4) {
        const uint8_t* h = a + at;
        ArenaBlock b{at, uint16_t(h[0] | (h[1] & 0x0F) << 8), uint16_t(h[1] >> 4 | h[2] << 4), char(h[3] & 0x7F),
                     (h[3] & 0x80) != 0};
        out.push_back(b);
        if (b.tag != 'M' || b.size == 0)
            break;
        at = uint16_t(at + b.size);
    }
    return out;
}

inline const std::vector<ArenaBlock> FRESH_ARENA = {{0, 1200, 0, 'B', false}};
