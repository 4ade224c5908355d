// Far memory: segment:offset addresses, typed reads and writes, copies, and
// the far or near (16-bit) address of a program's own static objects.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct FarPtr {
    uint16_t offset;
    uint16_t segment;
};

inline FarPtr farPtr(uint16_t segment, uint16_t offset) { return FarPtr{offset, segment}; }
inline FarPtr farAdd(FarPtr p, uint16_t bytes) { return FarPtr{uint16_t(p.offset + bytes), p.segment}; }
inline bool farIsNull(FarPtr p) { return p.offset == 0 && p.segment == 0; }

uint8_t farRead8(FarPtr p);
uint16_t farRead16(FarPtr p);
uint32_t farRead32(FarPtr p);
void farWrite8(FarPtr p, uint8_t v);
void farWrite16(FarPtr p, uint16_t v);
void farWrite32(FarPtr p, uint32_t v);
// Copies and fills: the far offset wraps inside its segment, as on a PC.
void farCopyIn(void* dst, FarPtr src, uint16_t n);
void farCopyOut(FarPtr dst, const void* src, uint16_t n);
void farFill(FarPtr dst, uint8_t value, uint16_t n);
// count bytes stride apart, each read and then written with value: the read
// loads an EGA or VGA card's latches, which the write combines with (a
// graphics column in one call).
void farLatchFill(FarPtr dst, uint8_t value, uint16_t count, uint16_t stride);

// The far address of one of the program's own static objects. Only static
// data is far-visible: the simulated PC maps a program's static data, not
// its stack.
FarPtr farAddressOf(const void* object);

// 16-bit references to the program's own static data (records in the arena,
// list links): the offset in the program's data segment.
uint16_t nearOffsetOf(const void* object);
void* nearPointerAt(uint16_t offset);

template <class T>
struct Near {
    uint16_t offset;
    static Near of(T* p) { return Near{p ? nearOffsetOf(p) : uint16_t(0)}; }
    T* get() const { return offset ? static_cast<T*>(nearPointerAt(offset)) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return offset != 0; }
};

// Places the suite touches by name.
FarPtr biosDataArea(uint16_t offset);   // 0040:offset
FarPtr vectorTableEntry(uint8_t vector); // 0000:vector*4
// B000:0000 or B800:0000. Inline: where the caller knows which, a constant.
inline FarPtr textVideoMemory(bool monochrome) { return farPtr(monochrome ? 0xB000 : 0xB800, 0); }

#include "pc/target.h"
