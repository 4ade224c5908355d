// KEYPACE.EXE interval key...: stays resident and types the keys one at a
// time into the BIOS keyboard buffer, each `interval` timer ticks after the
// buffer ran empty, so that a program that discards pending keys (an
// acknowledgement wait) still gets the ones meant for later. A key is one
// character, or a BIOS key word in hex (scan code high, character low); an
// '@' in front of a key takes a copy of the screen just before it is
// typed, which "KEYPACE.EXE show" prints later (screen_text.h); "+N"
// waits N more ticks before the next key.
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/convert.h"
#include "rt/format.h"
#include "rt/text.h"
#include "tests/dos/diag/screen_text.h"

namespace {

enum : uint8_t { TIMER_TICK_VECTOR = 0x1C };
// A user vector that holds the far address of the resident copy's snapshot
// (data, not code), for "show".
enum : uint8_t { SNAPSHOT_VECTOR = 0x65 };
enum : uint16_t { SCREEN_BYTES = 4000, SNAPSHOT_TAKEN = 0x5353 };
// The BIOS keyboard buffer in the data area: head and tail offsets, and
// where the ring starts and ends.
enum : uint16_t { KEY_HEAD = 0x1A, KEY_TAIL = 0x1C, KEY_RING_START = 0x80, KEY_RING_END = 0x82 };
enum : uint16_t { MAX_KEYS = 32 };

PC_ENTRY_STACK(tickStack, 256);

struct Snapshot {
    uint16_t taken; // SNAPSHOT_TAKEN once the copy is there
    uint8_t cells[SCREEN_BYTES];
};

FarCode oldTick;
uint16_t keys[MAX_KEYS];
uint16_t extraTicks[MAX_KEYS]; // waited before the key on top of the interval
uint16_t keyCount, nextKey, interval, ticks;
uint16_t snapshotBefore = 0xFFFF; // index of the key to take the copy before
Snapshot snapshot;

void typeKey(uint16_t key)
{
    uint16_t tail = farRead16(biosDataArea(KEY_TAIL));
    farWrite16(biosDataArea(tail), key);
    tail = uint16_t(tail + 2);
    if (tail == farRead16(biosDataArea(KEY_RING_END)))
        tail = farRead16(biosDataArea(KEY_RING_START));
    farWrite16(biosDataArea(KEY_TAIL), tail);
}

void onTick(EntryFrame&)
{
    callAsInterrupt(oldTick);
    if (nextKey == keyCount)
        return;
    bool empty = farRead16(biosDataArea(KEY_HEAD)) == farRead16(biosDataArea(KEY_TAIL));
    if (!empty) {
        ticks = 0;
        return;
    }
    if (++ticks < interval + extraTicks[nextKey])
        return;
    ticks = 0;
    if (nextKey == snapshotBefore) {
        farCopyIn(snapshot.cells, textVideoMemory(false), SCREEN_BYTES);
        snapshot.taken = SNAPSHOT_TAKEN;
    }
    typeKey(keys[nextKey++]);
}
PC_INTERRUPT_ENTRY(tickInterrupt, onTick, tickStack);

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = charToUpper(c);
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

bool parseKey(const char* text, uint16_t& key)
{
    if (textLength(text) == 1) {
        key = uint8_t(text[0]);
        return true;
    }
    uint32_t value = 0;
    for (const char* c = text; *c; ++c) {
        int d = hexDigit(*c);
        if (d < 0 || value > 0xFFF)
            return false;
        value = value * 16 + uint32_t(d);
    }
    key = uint16_t(value);
    return *text != '\0';
}

int showSnapshot()
{
    FarPtr resident;
    farCopyIn(&resident, vectorTableEntry(SNAPSHOT_VECTOR), sizeof resident);
    if (farIsNull(resident) || farRead16(resident) != SNAPSHOT_TAKEN) {
        printOut("no screen taken\n");
        return 1;
    }
    farCopyIn(snapshot.cells, farAdd(resident, 2), SCREEN_BYTES);
    printScreenText(snapshot.cells);
    return 0;
}

int keypaceMain(int argc, char** argv, char**)
{
    if (argc == 2 && compareTextIgnoreCase(argv[1], "show") == 0)
        return showSnapshot();
    int32_t every = argc > 1 ? textToLong(argv[1]) : 0;
    if (argc < 3 || every < 1 || every > 1000) {
        printOut("usage: KEYFEED interval-ticks [+wait] [@]key... (at most %u keys)\n", unsigned(MAX_KEYS));
        return 1;
    }
    interval = uint16_t(every);
    uint16_t wait = 0;
    for (int i = 2; i < argc; ++i) {
        const char* key = argv[i];
        if (key[0] == '+' && key[1] != '\0') {
            int32_t more = textToLong(key + 1);
            if (more < 1 || more > 30000) {
                printOut("bad wait %s\n", key);
                return 1;
            }
            wait = uint16_t(more);
            continue;
        }
        if (keyCount == MAX_KEYS) {
            printOut("more than %u keys\n", unsigned(MAX_KEYS));
            return 1;
        }
        extraTicks[keyCount] = wait;
        wait = 0;
        if (key[0] == '@' && key[1] != '\0') {
            snapshotBefore = keyCount;
            ++key;
        }
        if (!parseKey(key, keys[keyCount++])) {
            printOut("bad key %s\n", argv[i]);
            return 1;
        }
    }
    printOut("keys %u\n", unsigned(keyCount));
    FarPtr at = farAddressOf(&snapshot);
    farCopyOut(vectorTableEntry(SNAPSHOT_VECTOR), &at, sizeof at);
    oldTick = getVector(TIMER_TICK_VECTOR);
    setVector(TIMER_TICK_VECTOR, PC_ENTRY_ADDRESS(tickInterrupt));
    dosKeepResident(uint16_t((staticDataEnd() + 15) / 16), 0);
    return 1;
}

} // namespace

PROGRAM_ENTRY(keypaceMain)
