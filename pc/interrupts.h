// Interrupt vectors, register blocks for software interrupts and far calls,
// and entry stubs through which hardware interrupts, INT calls and far
// callbacks enter the program's C++ code.
#pragma once
#include <stdint.h>
#include "pc/memory.h"

// A 16:16 code address, as it travels in the vector table and in registers.
struct FarCode {
    uint16_t offset;
    uint16_t segment;
};
inline bool farCodeIsNull(FarCode c) { return c.offset == 0 && c.segment == 0; }
inline bool operator==(FarCode a, FarCode b) { return a.offset == b.offset && a.segment == b.segment; }
inline bool operator!=(FarCode a, FarCode b) { return !(a == b); }

FarCode getVector(uint8_t vector);
void setVector(uint8_t vector, FarCode handler);

// INT 33h, the mouse driver's interface: KORIN serves it, the window kit and
// KORIN's clients call it.
enum : uint8_t { MOUSE_VECTOR = 0x33 };

enum : uint16_t { FLAG_CARRY = 0x0001, FLAG_ZERO = 0x0040, FLAG_INTERRUPT = 0x0200 };

// The 16-bit registers of a software interrupt or a far call.
struct Regs {
    uint16_t ax, bx, cx, dx, si, di, bp, ds, es, flags;
};

// INT n with the registers in and out (flags out carry the callee's CF).
void int86(uint8_t vector, Regs& regs);
// Calls a saved handler as an interrupt would: flags pushed, far call.
void callAsInterrupt(FarCode handler);
// Far-calls a routine (a client's event handler) with the registers in.
void farCall(FarCode routine, const Regs& regs);

// 16-bit near code reference to a function taking one 16-bit argument and
// answering a 16-bit value (the Port layer's receive callback): a code
// offset on DOS.
typedef uint16_t (*NearFunction)(uint16_t arg);
uint16_t nearCodeOf(NearFunction fn);
uint16_t callNear(uint16_t code, uint16_t arg);

// The caller's registers as an entry stub saved them (see pc/dos/entry.h for
// the layout the stub builds). Handlers read and write the 16-bit views.
struct EntryFrame {
    uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
    uint16_t gs, fs, es, ds;
    uint16_t ax() const { return uint16_t(eax); }
    uint16_t bx() const { return uint16_t(ebx); }
    uint16_t cx() const { return uint16_t(ecx); }
    uint16_t dx() const { return uint16_t(edx); }
    uint16_t si() const { return uint16_t(esi); }
    uint16_t di() const { return uint16_t(edi); }
    void setAx(uint16_t v) { eax = (eax & 0xFFFF0000u) | v; }
    void setBx(uint16_t v) { ebx = (ebx & 0xFFFF0000u) | v; }
    void setCx(uint16_t v) { ecx = (ecx & 0xFFFF0000u) | v; }
    void setDx(uint16_t v) { edx = (edx & 0xFFFF0000u) | v; }
    void setSi(uint16_t v) { esi = (esi & 0xFFFF0000u) | v; }
    void setDi(uint16_t v) { edi = (edi & 0xFFFF0000u) | v; }
};
static_assert(sizeof(EntryFrame) == 40, "EntryFrame must match the stub in pc/dos/entry.h");

// The one conversion between the two forms, for code that hands a call on:
// the frame's 16-bit registers into a register block (its flags left as
// they are), and a block's registers into the frame (the upper halves of
// the 32-bit ones kept).
inline void regsFromFrame(const EntryFrame& frame, Regs& regs)
{
    regs.ax = frame.ax();
    regs.bx = frame.bx();
    regs.cx = frame.cx();
    regs.dx = frame.dx();
    regs.si = frame.si();
    regs.di = frame.di();
    regs.bp = uint16_t(frame.ebp);
    regs.ds = frame.ds;
    regs.es = frame.es;
}

inline void frameFromRegs(const Regs& regs, EntryFrame& frame)
{
    frame.setAx(regs.ax);
    frame.setBx(regs.bx);
    frame.setCx(regs.cx);
    frame.setDx(regs.dx);
    frame.setSi(regs.si);
    frame.setDi(regs.di);
    frame.ebp = (frame.ebp & 0xFFFF0000u) | regs.bp;
    frame.ds = regs.ds;
    frame.es = regs.es;
}

typedef void (*EntryHandler)(EntryFrame& frame);

// Entry stubs are declared with the macros of the backend (pc/dos/inline.h,
// pc/sim/inline.h):
//   PC_ENTRY_STACK(stackName, bytes)
//     a private stack; entries that share it nest on it.
//   PC_ENTRY_STACK_SHARE(stackName)
//     in the stack's file: entries of other files may use it too.
//   PC_INTERRUPT_ENTRY(entryName, handler, stackName)
//     an interrupt routine (ends with an interrupt return);
//   PC_FAR_ENTRY(entryName, handler, stackName)
//     a far-callable routine (ends with a far return);
//   PC_ENTRY_DECLARE(entryName)
//     in a header that the entry's file includes: other files may take
//     PC_ENTRY_ADDRESS(entryName) too.
// The entry loads the program's segments, switches to the private stack
// (staying below the current stack pointer when it is already on it, or
// below the point where the program called out to code that switched to a
// stack of its own), calls
// handler(frame) and returns with the caller's registers as the frame holds
// them. PC_ENTRY_ADDRESS(entryName) is the FarCode to install or hand out.
//   PC_ENTRY_STACK_POINT(stackName, bytes)
//     the reserve of the stack's lowest `bytes`, for openEntryReserve.
//
// Code that runs on a private stack with interrupts enabled outside a
// call-out opens a reserve in that stack for the stretch, with interrupts
// disabled around each of the two calls. An entry that comes onto the stack
// from another one meanwhile (through another program's timer hook, which
// switched to a stack of its own) then starts at the reserve's top instead
// of at the stack's top, over the running frames. The code must stay above
// the reserve; what enters there must be brief. Answers what
// closeEntryReserve puts back.
uint16_t openEntryReserve(uint16_t reserve);
void closeEntryReserve(uint16_t previous);

#include "pc/target.h"
