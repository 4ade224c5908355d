// DOS side of the platform layer's inline parts: port I/O, near references
// and the interrupt flag in a few instructions, and the macros that generate
// entry stubs (16-bit assembly, see pc/dos/entry.h for the frame they build).
#pragma once
#include <stdint.h>

struct FarCode;

// The .S routines that start-up code calls (INT n, DOS exec) take their
// arguments from the stack (cdecl, 32-bit slots), whatever -mregparm the C++
// code is compiled with, and say so (PCDOS_STACK_ARGS). What interrupt code
// crosses takes them in registers as the C++ code does: the call-outs, which
// are callAsInterrupt and farCall of pc/interrupts.h themselves
// (pc/dos/calls.S), and the handlers that the entry body calls with the
// frame's address in EAX (PCDOS_REG_ARGS). No .S routine returns a structure
// (-freg-struct-return would put it in EAX).
#define PCDOS_STACK_ARGS __attribute__((regparm(0)))
#define PCDOS_REG_ARGS __attribute__((regparm(3)))

inline uint8_t inb(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void outb(uint16_t port, uint8_t value)
{
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

inline void cli() { asm volatile("cli" : : : "memory"); }
inline void sti() { asm volatile("sti" : : : "memory"); }

// The x87 state of an interrupted program (the 16-bit fnsave image): inline,
// so that the area is addressed where it lies. The memory clobber keeps the
// floating point the caller does between the two.
struct FpuSaveArea;
inline void fpuSave(FpuSaveArea& area) { asm volatile("fnsave (%0)\n\tfninit" : : "r"(&area) : "memory"); }
inline void fpuRestore(const FpuSaveArea& area) { asm volatile("frstor (%0)" : : "r"(&area) : "memory"); }

// A near reference is the offset itself in the one segment (tiny model):
// inline, because every arena record and list link goes through these.
inline uint16_t nearOffsetOf(const void* object) { return uint16_t(reinterpret_cast<uintptr_t>(object)); }
inline void* nearPointerAt(uint16_t offset) { return reinterpret_cast<void*>(uintptr_t(offset)); }

inline bool interruptsEnabled()
{
    uint16_t flags;
    asm volatile("pushfw\n\tpopw %w0" : "=r"(flags));
    return flags & 0x0200;
}

// The whole flags word goes back: the code in between leaves the other
// flags as it found them (DF clear) or clobbers them anyway. Always inline,
// as InterruptGuard is: a copy left out of line stays resident.
__attribute__((always_inline)) inline uint16_t interruptsOff()
{
    uint16_t flags;
    asm volatile("pushfw\n\tpopw %w0\n\tcli" : "=r"(flags) : : "memory");
    return flags;
}
inline void restoreInterrupts(uint16_t flags) { asm volatile("pushw %w0\n\tpopfw" : : "r"(flags) : "memory", "cc"); }

namespace pcdos {
// The far address of code at this offset in the program segment.
FarCode codeAddress(uint16_t offset);
} // namespace pcdos

// A near code reference is a function's offset (NearFunction): the call is
// direct.
inline uint16_t callNear(uint16_t code, uint16_t arg)
{
    return reinterpret_cast<uint16_t (*)(uint16_t)>(uintptr_t(code))(arg);
}

#include "pc/dos/entry.h"

namespace pcdos {
// A stub's offset in a 16-bit move (a pointer would take a 32-bit one).
template <const char* stub>
inline uint16_t stubOffset()
{
    uint16_t offset;
    asm("movw %1, %w0" : "=r"(offset) : "i"(stub));
    return offset;
}
} // namespace pcdos
#define PC_ENTRY_ADDRESS(entryName) pcdos::codeAddress(pcdos::stubOffset<pcdos_stub_##entryName>())

// The entry body starts an entry from another stack PC_DOS_REENTRY_MARGIN
// bytes below this point when it lies inside the entry's stack (pc/dos/calls.S).
extern uint16_t pcdos_reentrySp asm("pcdos_reentrySp");
inline uint16_t openEntryReserve(uint16_t reserve)
{
    uint16_t previous = pcdos_reentrySp;
    pcdos_reentrySp = reserve;
    return previous;
}
inline void closeEntryReserve(uint16_t previous) { pcdos_reentrySp = previous; }

// The start-up code calls programMain(argc, argv, envp).
#define PROGRAM_ENTRY(mainFunction) \
    extern "C" int programMain(int argc, char** argv, char** envp) { return mainFunction(argc, argv, envp); }
