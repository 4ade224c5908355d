// The Port layer's block allocator: a static 1200-byte array cut into blocks
// with 4-byte tagged headers that link back to the previous block, so that a
// freed block merges with both neighbours in constant time.
#pragma once
#include <stdint.h>

enum : uint16_t {
    ARENA_SIZE = 1200,
    ARENA_HEADER = 4,
};

// Header tags.
enum : uint8_t {
    ARENA_TAG_BODY = 'M', // not the last block
    ARENA_TAG_TAIL = 'B', // the last block
};

// n usable bytes (up to 4 more), carved from the end of the first free block
// that fits; a null pointer when none does.
void* arenaAlloc(uint16_t n);
// Ignores null pointers, addresses outside the arena and bad headers.
void arenaFree(void* p);
// 1 when consistent; otherwise prints one message and returns 0.
int16_t arenaCheck();
// Prints one line per block.
void arenaDump();

// The first byte of the arena (for diagnostics and tests).
uint8_t* arenaStart();

// The arena itself (port/arena.cpp), for the allocator.
extern uint8_t arenaBytes[ARENA_SIZE];
