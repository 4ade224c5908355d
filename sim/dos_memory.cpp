// The simulated DOS's memory: the chain of arena headers (memory control
// blocks) in the simulated memory, as DOS keeps it, over conventional memory
// and, where the PC has one, an upper memory block that DOS links into the
// chain on request.
//
// Where real DOS differs: every fit (first, best, last) is first fit; free
// neighbours are merged on every walk of the chain, not only by allocation;
// the upper memory is one block at D000h behind a system block that covers
// A000h up to it; a damaged chain stops the test instead of halting DOS.
#include "pc/dos.h"
#include "sim/machine_impl.h"

namespace sim {
namespace {

constexpr uint16_t FIRST_MCB = 0x0700;    // DOS, its buffers and the shell below
constexpr uint16_t LINK_MCB = 0x9FFF;     // the system block from 640 KiB to the upper block
constexpr uint16_t UPPER_MCB = 0xD000;
constexpr uint16_t CONVENTIONAL_END = 0xA000;
constexpr uint8_t MCB_MORE = 'M', MCB_LAST = 'Z';
constexpr uint8_t MCB_TYPE = 0, MCB_OWNER = 1, MCB_SIZE = 3, MCB_NAME = 8, MCB_NAME_LENGTH = 8;

} // namespace

uint8_t* Machine::Impl::mcb(uint16_t header) { return &memory[uint32_t(header) * 16]; }
uint16_t Machine::Impl::mcbOwner(uint16_t header) { return uint16_t(mcb(header)[MCB_OWNER] | mcb(header)[MCB_OWNER + 1] << 8); }
uint16_t Machine::Impl::mcbSize(uint16_t header) { return uint16_t(mcb(header)[MCB_SIZE] | mcb(header)[MCB_SIZE + 1] << 8); }

void Machine::Impl::writeMcb(uint16_t header, uint8_t type, uint16_t owner, uint16_t size)
{
    uint8_t* m = mcb(header);
    m[MCB_TYPE] = type;
    m[MCB_OWNER] = uint8_t(owner);
    m[MCB_OWNER + 1] = uint8_t(owner >> 8);
    m[MCB_SIZE] = uint8_t(size);
    m[MCB_SIZE + 1] = uint8_t(size >> 8);
}

void Machine::Impl::nameBlock(uint16_t segment, const std::string& name)
{
    uint8_t* m = mcb(uint16_t(segment - 1));
    for (uint8_t i = 0; i < MCB_NAME_LENGTH; ++i)
        m[MCB_NAME + i] = i < name.size() ? uint8_t(name[i]) : 0;
}

void Machine::Impl::setUpMemory()
{
    uint16_t upper = machine.config().upperMemoryParagraphs;
    if (upper == 0) {
        writeMcb(FIRST_MCB, MCB_LAST, DOS_BLOCK_FREE, uint16_t(CONVENTIONAL_END - FIRST_MCB - 1));
        return;
    }
    writeMcb(FIRST_MCB, MCB_MORE, DOS_BLOCK_FREE, uint16_t(LINK_MCB - FIRST_MCB - 1));
    writeMcb(LINK_MCB, MCB_LAST, DOS_BLOCK_SYSTEM, uint16_t(UPPER_MCB - LINK_MCB - 1));
    nameBlock(uint16_t(LINK_MCB + 1), "SC");
    writeMcb(UPPER_MCB, MCB_LAST, DOS_BLOCK_FREE, upper);
}

bool Machine::Impl::hasUpperMemory() const { return machine.config().upperMemoryParagraphs != 0; }

void Machine::Impl::linkUpperMemory(bool linked)
{
    upperMemoryLinked = linked && hasUpperMemory();
    if (hasUpperMemory())
        mcb(LINK_MCB)[MCB_TYPE] = upperMemoryLinked ? MCB_MORE : MCB_LAST;
}

// The headers of one area in order, free neighbours merged: conventional
// memory ends before the link block, upper memory after it.
std::vector<uint16_t> Machine::Impl::areaHeaders(bool upper)
{
    std::vector<uint16_t> headers;
    uint16_t header = upper ? UPPER_MCB : FIRST_MCB;
    for (;;) {
        uint8_t type = mcb(header)[MCB_TYPE];
        if (type != MCB_MORE && type != MCB_LAST) {
            char text[80];
            snprintf(text, sizeof text, "DOS's memory control blocks are destroyed at %04X:0000", header);
            throw MachineFault(text);
        }
        if (!upper && header == LINK_MCB)
            return headers;
        uint16_t next = uint16_t(header + mcbSize(header) + 1);
        bool lastInArea = type == MCB_LAST || (!upper && next == LINK_MCB);
        if (mcbOwner(header) == DOS_BLOCK_FREE && !lastInArea && mcbOwner(next) == DOS_BLOCK_FREE) {
            writeMcb(header, mcb(next)[MCB_TYPE], DOS_BLOCK_FREE, uint16_t(mcbSize(header) + mcbSize(next) + 1));
            continue;
        }
        headers.push_back(header);
        if (lastInArea)
            return headers;
        header = next;
    }
}

uint16_t Machine::Impl::allocateIn(bool upper, uint16_t paragraphs, uint16_t owner, uint16_t& segment,
                                   uint16_t& largest)
{
    for (uint16_t header : areaHeaders(upper)) {
        if (mcbOwner(header) != DOS_BLOCK_FREE)
            continue;
        uint16_t size = mcbSize(header);
        if (size < paragraphs) {
            largest = std::max(largest, size);
            continue;
        }
        uint8_t type = mcb(header)[MCB_TYPE];
        if (size > paragraphs) {
            writeMcb(uint16_t(header + paragraphs + 1), type, DOS_BLOCK_FREE, uint16_t(size - paragraphs - 1));
            type = MCB_MORE;
        }
        writeMcb(header, type, owner, paragraphs);
        nameBlock(uint16_t(header + 1), "");
        segment = uint16_t(header + 1);
        return 0;
    }
    return DOS_NOT_ENOUGH_MEMORY;
}

uint16_t Machine::Impl::allocateBlock(uint16_t paragraphs, uint16_t owner, uint16_t& segment, uint16_t& largest)
{
    largest = 0;
    bool high = upperMemoryLinked && (allocationStrategy & (DOS_HIGH_ONLY_FIRST_FIT | DOS_HIGH_FIRST_FIT));
    if (high && allocateIn(true, paragraphs, owner, segment, largest) == 0)
        return 0;
    if ((allocationStrategy & DOS_HIGH_ONLY_FIRST_FIT) && high)
        return DOS_NOT_ENOUGH_MEMORY;
    return allocateIn(false, paragraphs, owner, segment, largest);
}

uint16_t Machine::Impl::freeBlock(uint16_t segment)
{
    uint16_t header = uint16_t(segment - 1);
    uint8_t type = mcb(header)[MCB_TYPE];
    if (segment == 0 || (type != MCB_MORE && type != MCB_LAST))
        return DOS_INVALID_BLOCK;
    writeMcb(header, type, DOS_BLOCK_FREE, mcbSize(header));
    return 0;
}

uint16_t Machine::Impl::resizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t& largest)
{
    uint16_t header = uint16_t(segment - 1);
    uint8_t type = mcb(header)[MCB_TYPE];
    if (segment == 0 || (type != MCB_MORE && type != MCB_LAST))
        return DOS_INVALID_BLOCK;
    uint16_t size = mcbSize(header), owner = mcbOwner(header);
    uint16_t next = uint16_t(header + size + 1);
    // A free block behind it is merged first, as DOS does to grow a block.
    if (type == MCB_MORE && next != LINK_MCB && mcbOwner(next) == DOS_BLOCK_FREE) {
        type = mcb(next)[MCB_TYPE];
        size = uint16_t(size + mcbSize(next) + 1);
        writeMcb(header, type, owner, size);
    }
    if (paragraphs > size) {
        largest = size;
        return DOS_NOT_ENOUGH_MEMORY;
    }
    if (paragraphs < size) {
        writeMcb(uint16_t(header + paragraphs + 1), type, DOS_BLOCK_FREE, uint16_t(size - paragraphs - 1));
        type = MCB_MORE;
    }
    writeMcb(header, type, owner, paragraphs);
    return 0;
}

void Machine::Impl::setBlockOwner(uint16_t segment, uint16_t owner)
{
    uint16_t header = uint16_t(segment - 1);
    writeMcb(header, mcb(header)[MCB_TYPE], owner, mcbSize(header));
}

void Machine::Impl::freeBlocksOf(uint16_t owner)
{
    for (bool upper : {false, true}) {
        if (upper && !hasUpperMemory())
            continue;
        for (uint16_t header : areaHeaders(upper))
            if (mcbOwner(header) == owner)
                freeBlock(uint16_t(header + 1));
    }
}

bool Machine::Impl::isUpperMemory(uint16_t segment) const { return segment >= CONVENTIONAL_END; }

} // namespace sim
