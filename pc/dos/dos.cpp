// DOS services through INT 21h.
#include "pc/dos.h"

#include "pc/cpu.h"
#include "pc/interrupts.h"
#include "pc/memory.h"

extern "C" {
extern char __static_data_end[];
PCDOS_STACK_ARGS uint32_t pcdos_exec(const char* path, const void* parameterBlock);
}

namespace {

uint16_t lastError;

inline uint16_t dataSegment()
{
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return ds;
}

// INT 21h with DS and ES = the program's segment unless set; returns false
// and keeps the error code when DOS sets carry.
bool dos(Regs& r)
{
    int86(0x21, r);
    if (r.flags & FLAG_CARRY) {
        lastError = r.ax;
        return false;
    }
    return true;
}

Regs dosRegs(uint16_t ax)
{
    Regs r = {};
    r.ax = ax;
    r.ds = r.es = dataSegment();
    return r;
}

inline uint16_t near(const void* p) { return nearOffsetOf(p); }

// The parameter block of function 4B00h.
struct ExecBlock {
    uint16_t environment; // 0: the child gets a copy of ours
    FarPtr commandTail;
    FarPtr fcb1;
    FarPtr fcb2;
};
static_assert(sizeof(ExecBlock) == 14, "DOS exec parameter block");

enum : uint16_t { PSP_ENVIRONMENT = 0x2C, RESIDENT_IMAGE_START = 0x100 };

} // namespace

void dosExit(uint8_t code)
{
    Regs r = dosRegs(uint16_t(0x4C00 | code));
    int86(0x21, r);
    for (;;) {
    }
}

void dosKeepResident(uint16_t paragraphs, uint8_t code)
{
    Regs r = dosRegs(uint16_t(0x3100 | code));
    r.dx = paragraphs;
    dos(r);
}

void dosFreeEnvironment()
{
    FarPtr slot = farPtr(dataSegment(), PSP_ENVIRONMENT);
    uint16_t environment = farRead16(slot);
    if (environment == 0)
        return;
    Regs r = dosRegs(0x4900);
    r.es = environment;
    if (dos(r))
        farWrite16(slot, 0);
}

uint16_t staticDataEnd() { return near(__static_data_end); }

void dosMoveResidentPart(uint16_t segment)
{
    uint16_t own = dataSegment();
    uint16_t flags = interruptsOff();
    const void* image = reinterpret_cast<const void*>(uintptr_t(RESIDENT_IMAGE_START));
    farCopyOut(farPtr(segment, RESIDENT_IMAGE_START), image, uint16_t(staticDataEnd() - RESIDENT_IMAGE_START));
    for (uint16_t v = 0; v < 256; ++v) {
        FarPtr vectorSegment = farAdd(vectorTableEntry(uint8_t(v)), 2);
        if (farRead16(vectorSegment) == own)
            farWrite16(vectorSegment, segment);
    }
    restoreInterrupts(flags);
}

int16_t dosAllocate(uint16_t paragraphs, uint16_t& segment)
{
    Regs r = dosRegs(0x4800);
    r.bx = paragraphs;
    if (!dos(r))
        return -1;
    segment = r.ax;
    return 0;
}

int16_t dosFree(uint16_t segment)
{
    Regs r = dosRegs(0x4900);
    r.es = segment;
    return dos(r) ? 0 : -1;
}

uint16_t dosLargestFreeBlock()
{
    Regs r = dosRegs(0x4800);
    r.bx = 0xFFFF;
    int86(0x21, r);
    return r.bx;
}

uint16_t dosAllocationStrategy()
{
    Regs r = dosRegs(0x5800);
    int86(0x21, r);
    return r.ax;
}

void dosSetAllocationStrategy(uint16_t strategy)
{
    Regs r = dosRegs(0x5801);
    r.bx = strategy;
    int86(0x21, r);
}

bool dosUpperMemoryLinked()
{
    Regs r = dosRegs(0x5802);
    int86(0x21, r);
    return !(r.flags & FLAG_CARRY) && uint8_t(r.ax) == 1;
}

int16_t dosLinkUpperMemory(bool linked)
{
    Regs r = dosRegs(0x5803);
    r.bx = linked ? 1 : 0;
    return dos(r) ? 0 : -1;
}

uint16_t dosExec(const char* path, const char* commandTail, ChildEnd* end)
{
    // Length byte, the arguments after a space as a shell passes them, CR.
    static char tail[128];
    uint16_t n = 0;
    if (commandTail[0] && commandTail[0] != ' ')
        tail[1 + n++] = ' ';
    for (const char* c = commandTail; *c; ++c) {
        if (n == 126)
            return DOS_INVALID_PARAMETER;
        tail[1 + n++] = *c;
    }
    tail[0] = char(n);
    tail[1 + n] = '\r';

    static ExecBlock block;
    uint16_t ds = dataSegment();
    block.environment = 0;
    block.commandTail = farPtr(ds, near(tail));
    block.fcb1 = farPtr(ds, 0x5C); // the PSP's own, as a shell would pass them
    block.fcb2 = farPtr(ds, 0x6C);
    uint32_t result = pcdos_exec(path, &block);
    if (result & 0x10000u)
        return uint16_t(result);
    Regs r = dosRegs(0x4D00);
    int86(0x21, r);
    if (end)
        *end = ChildEnd{uint8_t(r.ax), uint8_t(r.ax >> 8)};
    return 0;
}

int16_t dosOpen(const char* path, uint8_t access)
{
    Regs r = dosRegs(uint16_t(0x3D00 | (access & 3)));
    r.dx = near(path);
    return dos(r) ? int16_t(r.ax) : int16_t(-1);
}

int16_t dosCreate(const char* path)
{
    Regs r = dosRegs(0x3C00);
    r.dx = near(path);
    return dos(r) ? int16_t(r.ax) : int16_t(-1);
}

// A count above 32767 would read as negative: callers read less at once.
int16_t dosRead(int16_t handle, void* buffer, uint16_t count)
{
    Regs r = dosRegs(0x3F00);
    r.bx = uint16_t(handle);
    r.cx = count;
    r.dx = near(buffer);
    return dos(r) ? int16_t(r.ax) : int16_t(-1);
}

int16_t dosWrite(int16_t handle, const void* buffer, uint16_t count)
{
    Regs r = dosRegs(0x4000);
    r.bx = uint16_t(handle);
    r.cx = count;
    r.dx = near(buffer);
    return dos(r) ? int16_t(r.ax) : int16_t(-1);
}

int16_t dosClose(int16_t handle)
{
    Regs r = dosRegs(0x3E00);
    r.bx = uint16_t(handle);
    return dos(r) ? 0 : -1;
}

uint16_t dosLastError() { return lastError; }

uint8_t dosCurrentDrive()
{
    Regs r = dosRegs(0x1900);
    int86(0x21, r);
    return uint8_t(r.ax);
}

int16_t dosCurrentDirectory(uint8_t drive, char* buffer64)
{
    Regs r = dosRegs(0x4700);
    r.dx = drive;
    r.si = near(buffer64);
    return dos(r) ? 0 : -1;
}

int16_t dosSetCurrentDrive(uint8_t drive)
{
    // Function 0Eh reports no error: whether the drive is current tells.
    Regs r = dosRegs(0x0E00);
    r.dx = drive;
    int86(0x21, r);
    if (dosCurrentDrive() == drive)
        return 0;
    lastError = DOS_INVALID_DRIVE;
    return -1;
}

int16_t dosChangeDirectory(const char* path)
{
    Regs r = dosRegs(0x3B00);
    r.dx = near(path);
    return dos(r) ? 0 : -1;
}

int16_t dosMakeDirectory(const char* path)
{
    Regs r = dosRegs(0x3900);
    r.dx = near(path);
    return dos(r) ? 0 : -1;
}

int16_t dosDelete(const char* path)
{
    Regs r = dosRegs(0x4100);
    r.dx = near(path);
    return dos(r) ? 0 : -1;
}

int16_t dosRename(const char* from, const char* to)
{
    Regs r = dosRegs(0x5600);
    r.dx = near(from);
    r.di = near(to);
    return dos(r) ? 0 : -1;
}

int16_t dosFileAttributes(const char* path)
{
    Regs r = dosRegs(0x4300);
    r.dx = near(path);
    return dos(r) ? int16_t(r.cx) : int16_t(-1);
}

int16_t dosFullPath(const char* path, char* buffer128)
{
    Regs r = dosRegs(0x6000);
    r.si = near(path);
    r.di = near(buffer128);
    return dos(r) ? 0 : -1;
}

uint8_t dosReadKeyNoEcho()
{
    Regs r = dosRegs(0x0800);
    int86(0x21, r);
    return uint8_t(r.ax);
}

void dosIdle()
{
    Regs r = {};
    r.ax = 0x1680;
    int86(0x2F, r);
}
