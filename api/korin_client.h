// Client side of the resident driver's private interface, shared by a second
// KORIN, touchdiag and NOLDA: no private call goes through a null INT 33h.
#pragma once
#include <stdint.h>

#include "api/korin_api.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

// INT 33h with regs, unless the vector is 0:0 (no mouse driver at all, so
// no KORIN): then nothing is called and the result is false.
bool korinCall(Regs& regs);

// True only when the resident driver answers ANS_IDENTIFY.
bool korinIdentify();

// The far address of the first PanelRecord (offset 0: empty list) and of the
// MouseModeBlock; false (and p untouched) when the driver did not answer.
bool korinPanelList(FarPtr& p);
bool korinModeBlock(FarPtr& p);

// KORIN opens one panel per port of the port table, so its list holds at
// most this many records. The list is another program's memory: one that
// goes on (a damaged link, or one leading back into the list) is not
// followed further.
enum : uint16_t { PANEL_LIST_MAX = PORT_ID_COUNT };

// A walk along the resident driver's panel list from its first record, as
// korinPanelList hands it out; every `next` is an offset in that segment.
//     PanelListWalk walk(first);
//     while (walk.next())
//         ... walk.record, walk.at ...
struct PanelListWalk {
    explicit PanelListWalk(FarPtr first) : following(first) {}
    // Copies the next record into `record` and its address into `at`; false
    // at the end of the list and after PANEL_LIST_MAX records.
    bool next();
    PanelRecord record = {};
    FarPtr at = {};

private:
    FarPtr following;
    uint16_t taken = 0;
};

// Stores the mapping into the resident record of the named port (compared
// ignoring case over the whole name), all five with interrupts disabled so
// that no report is mapped with a mixture of old and new values. False when
// the driver is not resident or serves no panel on that port.
bool korinStoreMapping(const char* name, const MappingValues& mapping);
