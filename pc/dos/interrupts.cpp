// The layouts that the entry body and the call-outs share with C++. Far
// calls and handlers called as interrupts are calls.S itself, calls of near
// code references inline (pc/dos/inline.h); INT n, vectors through DOS and
// the addresses that get installed are in vectors.cpp.
#include "pc/interrupts.h"

#include <stddef.h>

// The entry body in pc/dos/entry.S pushes exactly this: pushal, then GS FS ES
// DS.
static_assert(offsetof(EntryFrame, edi) == 0, "pushal layout");
static_assert(offsetof(EntryFrame, esp) == 12, "pushal layout");
static_assert(offsetof(EntryFrame, eax) == 28, "pushal layout");
static_assert(offsetof(EntryFrame, gs) == 32, "segments pushed after pushal");
static_assert(offsetof(EntryFrame, ds) == 38, "segments pushed after pushal");
// pc/dos/callout.inc gives the register block these offsets.
static_assert(offsetof(Regs, si) == 8 && offsetof(Regs, ds) == 14 && offsetof(Regs, flags) == 18,
              "Regs layout used by pc/dos/callout.inc");

