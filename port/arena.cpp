// The arena: first-fit allocation carved from the end of a free block, and
// constant-time merging on free through the headers' back links.
#include "port/arena.h"

#include "rt/format.h"

namespace {

// Initial state is static data, not code: one free tail block of 1200 bytes.
alignas(4) uint8_t arena[ARENA_SIZE] = {ARENA_SIZE & 0xFF, ARENA_SIZE >> 8, 0, ARENA_TAG_TAIL};

// Header fields: size in bits 0-11, back in 12-23, tag in 24-30, busy in 31
// of a little-endian word; size and back are read and written through the
// whole word (one move each in both targets, which are little-endian).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "arena headers are little-endian words");
uint32_t wordOf(const uint8_t* h)
{
    uint32_t w;
    __builtin_memcpy(&w, h, sizeof w);
    return w;
}
void setWord(uint8_t* h, uint32_t w) { __builtin_memcpy(h, &w, sizeof w); }

uint16_t sizeOf(const uint8_t* h) { return uint16_t(wordOf(h) & 0xFFF); }
uint16_t backOf(const uint8_t* h) { return uint16_t((wordOf(h) >> 12) & 0xFFF); }
uint8_t tagOf(const uint8_t* h) { return h[3] & 0x7F; }
bool isBusy(const uint8_t* h) { return (h[3] & 0x80) != 0; }
bool isTail(const uint8_t* h) { return tagOf(h) == ARENA_TAG_TAIL; }
bool goodTag(const uint8_t* h) { return tagOf(h) == ARENA_TAG_BODY || tagOf(h) == ARENA_TAG_TAIL; }

void setSize(uint8_t* h, uint16_t size) { setWord(h, (wordOf(h) & ~0xFFFu) | (size & 0xFFFu)); }
void setBack(uint8_t* h, uint16_t back)
{
    setWord(h, (wordOf(h) & ~(0xFFFu << 12)) | (uint32_t(back & 0xFFFu) << 12));
}
void setTag(uint8_t* h, uint8_t tag) { h[3] = uint8_t((h[3] & 0x80) | (tag & 0x7F)); }
void setBusy(uint8_t* h, bool busy) { h[3] = uint8_t((h[3] & 0x7F) | (busy ? 0x80 : 0)); }

uint16_t offsetOf(const uint8_t* h) { return uint16_t(h - arena); }

// A block whose size cannot be right would send a walk out of the arena.
bool sizeFits(const uint8_t* h)
{
    uint16_t size = sizeOf(h);
    return size >= ARENA_HEADER && offsetOf(h) + size <= ARENA_SIZE;
}

// The block after a non-tail block, or a null pointer when the header would
// lie outside the arena.
uint8_t* nextOf(uint8_t* h)
{
    uint32_t next = uint32_t(offsetOf(h)) + sizeOf(h);
    return next <= ARENA_SIZE - ARENA_HEADER ? arena + next : nullptr;
}

// Points the back link of the block after h, if any, at h.
void linkNext(uint8_t* h)
{
    if (!isTail(h)) {
        if (uint8_t* after = nextOf(h))
            setBack(after, sizeOf(h));
    }
}

// The free block `upper`, which follows `lower`, becomes part of it.
void absorb(uint8_t* lower, const uint8_t* upper)
{
    setTag(lower, tagOf(upper));
    setSize(lower, uint16_t(sizeOf(lower) + sizeOf(upper)));
    linkNext(lower);
}

} // namespace

uint8_t* arenaStart() { return arena; }

void* arenaAlloc(uint16_t n)
{
    uint8_t* h = arena;
    for (;;) {
        if (!sizeFits(h))
            return nullptr;
        uint16_t size = sizeOf(h);
        if (!isBusy(h) && uint32_t(size - ARENA_HEADER) >= n)
            break;
        if (isTail(h) || !(h = nextOf(h)))
            return nullptr;
    }
    uint16_t size = sizeOf(h);
    if (int32_t(size) - 8 > int32_t(n)) {
        uint16_t taken = uint16_t(n + ARENA_HEADER);
        uint16_t rest = uint16_t(size - taken);
        uint8_t* block = h + rest;
        setSize(h, rest);
        block[0] = block[1] = block[2] = block[3] = 0;
        setSize(block, taken);
        setBack(block, rest);
        setTag(block, tagOf(h));
        setBusy(block, true);
        setTag(h, ARENA_TAG_BODY);
        linkNext(block);
        return block + ARENA_HEADER;
    }
    setBusy(h, true);
    return h + ARENA_HEADER;
}

void arenaFree(void* p)
{
    if (!p)
        return;
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    uintptr_t start = reinterpret_cast<uintptr_t>(arena);
    if (address < start + ARENA_HEADER || address > start + ARENA_SIZE)
        return;
    uint8_t* h = arena + (address - start - ARENA_HEADER);
    // A header that is not busy is a stale one inside a merged free block,
    // or a block freed twice: merging from it would break the chain.
    if (!goodTag(h) || !isBusy(h) || !sizeFits(h))
        return;
    setBusy(h, false);

    uint8_t* next = isTail(h) ? nullptr : nextOf(h);
    if (next && !isBusy(next) && sizeFits(next))
        absorb(h, next);
    uint16_t back = backOf(h);
    if (back != 0 && back <= offsetOf(h)) {
        uint8_t* prev = h - back;
        if (!isBusy(prev))
            absorb(prev, h);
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
