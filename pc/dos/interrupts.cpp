// Far calls, handlers called as interrupts and calls of near code
// references: what interrupt code calls. INT n, vectors through DOS and the
// addresses that get installed are in vectors.cpp.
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

extern "C" {
PCDOS_STACK_ARGS void pcdos_callAsInterrupt(uint32_t handler);
PCDOS_STACK_ARGS void pcdos_farCall(uint32_t routine, const Regs* regs);
}

namespace {

inline uint32_t packed(FarCode c) { return c.offset | (uint32_t(c.segment) << 16); }

} // namespace

void callAsInterrupt(FarCode handler) { pcdos_callAsInterrupt(packed(handler)); }

void farCall(FarCode routine, const Regs& regs) { pcdos_farCall(packed(routine), &regs); }

void callNear(uint16_t code, uint16_t arg) { reinterpret_cast<NearFunction>(uintptr_t(code))(arg); }
