// The arena: first-fit allocation carved from the end of a free block, and
// constant-time merging on free through the headers' back links.
#include "port/arena.h"

#include "rt/format.h"

namespace {

uint8_t* const arena = arenaBytes;

// Header fields: size in bits 0-11, back in 12-23, tag in 24-30, busy in 31
// of a little-endian word. Size and back are read and written through the
// 16-bit word that holds each (bytes 0-1 and 1-2), so that the arithmetic
// on them stays 16 bits wide.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "arena headers are little-endian words");
const uint8_t BUSY = 0x80;

uint16_t wordAt(const uint8_t* p)
{
    uint16_t w;
    __builtin_memcpy(&w, p, sizeof w);
    return w;
}
void setWordAt(uint8_t* p, uint16_t w) { __builtin_memcpy(p, &w, sizeof w); }

uint16_t sizeOf(const uint8_t* h) { return wordAt(h) & 0xFFF; }
uint16_t backOf(const uint8_t* h) { return wordAt(h + 1) >> 4; }
uint8_t tagOf(const uint8_t* h) { return h[3] & 0x7F; }
bool isBusy(const uint8_t* h) { return (h[3] & BUSY) != 0; }
bool isTail(const uint8_t* h) { return tagOf(h) == ARENA_TAG_TAIL; }
bool goodTag(const uint8_t* h) { return tagOf(h) == ARENA_TAG_BODY || tagOf(h) == ARENA_TAG_TAIL; }

void setSize(uint8_t* h, uint16_t size) { setWordAt(h, uint16_t((wordAt(h) & 0xF000) | (size & 0xFFF))); }
void setBack(uint8_t* h, uint16_t back) { setWordAt(h + 1, uint16_t((wordAt(h + 1) & 0xF) | (back << 4))); }

uint16_t offsetOf(const uint8_t* h) { return uint16_t(h - arena); }
// Block ends are compared as addresses: a bad size may reach far past the arena.
uintptr_t addressOf(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p); }
uintptr_t endOf(const uint8_t* h) { return addressOf(h) + sizeOf(h); }

// The block's size, or 0 when it cannot be right: such a block would send a
// walk out of the arena.
uint16_t fittingSize(const uint8_t* h)
{
    uint16_t size = sizeOf(h);
    return size >= ARENA_HEADER && endOf(h) <= addressOf(arena + ARENA_SIZE) ? size : 0;
}
bool sizeFits(const uint8_t* h) { return fittingSize(h) != 0; }

// The block after h, or a null pointer when h is the tail or the header
// would lie outside the arena.
uint8_t* nextOf(uint8_t* h)
{
    uintptr_t next = endOf(h);
    if (isTail(h) || next > addressOf(arena + ARENA_SIZE - ARENA_HEADER))
        return nullptr;
    return reinterpret_cast<uint8_t*>(next);
}

// Points the back link of the block after h, if any, at h.
void linkNext(uint8_t* h)
{
    if (uint8_t* after = nextOf(h))
        setBack(after, sizeOf(h));
}

// A free block followed by a free block that fits becomes one block with the
// follower's tag.
void mergeWithNext(uint8_t* h)
{
    uint8_t* next = nextOf(h);
    if (!next || isBusy(next))
        return;
    if (uint16_t size = fittingSize(next)) {
        h[3] = next[3];
        setSize(h, uint16_t(sizeOf(h) + size));
        linkNext(h);
    }
}

} // namespace

uint8_t* arenaStart() { return arena; }

void* arenaAlloc(uint16_t n)
{
    for (uint8_t* h = arena; h; h = nextOf(h)) {
        uint16_t size = fittingSize(h);
        if (!size)
            return nullptr;
        if (isBusy(h) || uint16_t(size - ARENA_HEADER) < n)
            continue;
        // A remainder of up to 4 bytes more stays with the block.
        if (size <= uint16_t(n + 8)) {
            h[3] |= BUSY;
            return h + ARENA_HEADER;
        }
        uint16_t taken = uint16_t(n + ARENA_HEADER);
        uint16_t rest = uint16_t(size - taken);
        uint8_t* block = h + rest;
        setSize(h, rest);
        setWordAt(block, taken); // and its back link through linkNext(h)
        block[3] = uint8_t(h[3] | BUSY);
        h[3] = ARENA_TAG_BODY;
        linkNext(h);
        linkNext(block);
        return block + ARENA_HEADER;
    }
    return nullptr;
}

void arenaFree(void* p)
{
    // Null pointers and addresses outside the arena wrap past its size.
    uintptr_t at = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(arena) - ARENA_HEADER;
    if (at > ARENA_SIZE - ARENA_HEADER)
        return;
    uint8_t* h = arena + at;
    if (!fittingSize(h))
        return;
    // Only a busy block with a good tag: a header that is not busy is a stale
    // one inside a merged free block, or a block freed twice, and merging
    // from it would break the chain.
    uint8_t tag = h[3];
    if (tag != (BUSY | ARENA_TAG_BODY) && tag != (BUSY | ARENA_TAG_TAIL))
        return;
    h[3] = uint8_t(tag & ~BUSY);

    mergeWithNext(h);
    uint16_t back = backOf(h);
    if (uint16_t(back - 1) < offsetOf(h)) {
        uint8_t* prev = h - back;
        if (!isBusy(prev))
            mergeWithNext(prev);
    }
}

int16_t arenaCheck()
{
    uint8_t* h = arena;
    if (backOf(h) != 0) {
        printOut("init error\n");
        return 0;
    }
    bool previousFree = false;
    for (;;) {
        if (!goodTag(h)) {
            printOut("bad tag\n");
            return 0;
        }
        if (!isBusy(h) && previousFree) {
            printOut("merge fail\n");
            return 0;
        }
        // A size that leaves the arena (or a tail that does not end it) is a
        // broken link like a wrong back field.
        if (!sizeFits(h) || (isTail(h) && offsetOf(h) + sizeOf(h) != ARENA_SIZE)) {
            printOut("back error\n");
            return 0;
        }
        if (isTail(h))
            return 1;
        uint8_t* next = nextOf(h);
        if (!next || backOf(next) != sizeOf(h)) {
            printOut("back error\n");
            return 0;
        }
        previousFree = !isBusy(h);
        h = next;
    }
}

void arenaDump()
{
    uint8_t* h = arena;
    for (;;) {
        const char* tag = tagOf(h) == ARENA_TAG_TAIL ? "Tail" : tagOf(h) == ARENA_TAG_BODY ? "Body" : "Bad";
        printOut("Addr %6d, L:%5d, B: %5d, T:%5s, S:%5s\n", int(offsetOf(h)), int(sizeOf(h)), int(backOf(h)), tag,
                 isBusy(h) ? "Busy" : "Free");
        if (!goodTag(h) || isTail(h) || !sizeFits(h) || !(h = nextOf(h)))
            return;
    }
}
