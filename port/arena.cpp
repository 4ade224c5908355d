// The arena's bytes, apart from the allocator: a resident program keeps the
// records the allocator handed out and may give the allocator itself back
// with its start-up code.
#include "port/arena.h"

// Initial state is static data, not code: one free tail block of 1200 bytes.
alignas(4) uint8_t arenaBytes[ARENA_SIZE] = {ARENA_SIZE & 0xFF, ARENA_SIZE >> 8, 0, ARENA_TAG_TAIL};
