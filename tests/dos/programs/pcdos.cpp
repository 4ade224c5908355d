// PCDOS.EXE: checks the DOS backend of the platform layer on a real DOS:
// start-up arguments and environment, far memory, vectors, entry stubs
// (software, nested, far and timer interrupts), files, exec, BIOS services.
// Prints "ok <check>" or "FAIL <check>: ..." per check; the exit code is
// the number of failures. "PCDOS.EXE child N" exits with N at once;
// "PCDOS.EXE stay" and then "PCDOS.EXE call" check a resident entry;
// "PCDOS.EXE reentry" checks entries made while a call out of the program
// runs on a stack of its own.
#include "pc/bios.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/convert.h"
#include "rt/format.h"
#include "rt/text.h"

PC_ENTRY_STACK(testStack, 512);
PC_ENTRY_STACK(timerStack, 256);
PC_ENTRY_STACK(reentryStack, 2048); // room for printing from the inner handler

extern "C" char pcstack_testStack[], pcstack_testStack_top[], pcstack_reentryStack[];

// Stands for a client's routine with a stack of its own: it saves registers
// on the caller's stack, moves SS:SP into a buffer outside every private
// stack, enables interrupts, enters the program twice through INT 67h and
// switches back. foreignFar returns as a far-called routine, foreignInt as
// an interrupt routine; foreign_sp is the lowest word it uses of the
// caller's stack.
extern "C" char foreignFar[], foreignInt[];
extern "C" uint16_t foreign_sp;
asm(".pushsection .bss.foreign,\"aw\",@nobits\n"
    ".balign 2\n"
    "foreign_stack: .skip 256\n"
    "foreign_stack_top:\n"
    "foreign_ss: .skip 2\n"
    "foreign_sp: .skip 2\n"
    ".popsection\n"
    ".pushsection .text.foreign,\"ax\",@progbits\n"
    ".code16\n"
    "foreignFar: callw foreign_body\n"
    "lretw\n"
    "foreignInt: callw foreign_body\n"
    "iretw\n"
    "foreign_body:\n"
    "pushaw\n"
    "pushw %ds\n"
    "pushw %es\n"
    "movw %ss, %cs:foreign_ss\n"
    "movw %sp, %cs:foreign_sp\n"
    "movw %cs, %ax\n"
    "movw %ax, %ss\n"
    "movw $foreign_stack_top, %sp\n"
    "sti\n"
    "int $0x67\n"
    "int $0x67\n"
    "cli\n"
    "movw %cs:foreign_ss, %ss\n"
    "movw %cs:foreign_sp, %sp\n"
    "popw %es\n"
    "popw %ds\n"
    "popaw\n"
    "retw\n"
    ".code16gcc\n"
    ".popsection");

namespace {

enum : uint8_t { TEST_VECTOR = 0x66, INNER_VECTOR = 0x67, FOREIGN_VECTOR = 0x68, TIMER_VECTOR = 0x1C };
enum : uint16_t { NEST = 0x4E45 };

int failures;

void report(const char* check, bool passed, const char* detail = "")
{
    if (passed) {
        printOut("ok %s\n", check);
    } else {
        printOut("FAIL %s: %s\n", check, detail);
        ++failures;
    }
}

// A constructor that the start-up code must have run.
struct Constructed {
    uint16_t value;
    Constructed() : value(0x5A5A) {}
};
Constructed constructed;

// What the entry handlers saw.
volatile uint16_t interruptCalls, outerFrame, innerFrame, nestedAx;
volatile bool interruptsOffInside;
volatile uint16_t seenDs, seenEs, seenAx, seenBx, seenCx, seenDx, seenSi, seenDi;
volatile uint16_t timerCalls;
FarCode oldTimer;

uint16_t codeSegment()
{
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

void onTestInterrupt(EntryFrame& frame)
{
    ++interruptCalls;
    interruptsOffInside = !interruptsEnabled();
    if (frame.ax() == NEST) {
        outerFrame = nearOffsetOf(&frame);
        Regs r = {};
        r.ax = 0x4242;
        int86(TEST_VECTOR, r);
        nestedAx = r.ax;
        return;
    }
    if (frame.ax() == 0x4242)
        innerFrame = nearOffsetOf(&frame);
    // Outputs that show which input went where.
    uint16_t ax = frame.ax(), bx = frame.bx(), cx = frame.cx(), dx = frame.dx();
    uint16_t si = frame.si(), di = frame.di();
    frame.setAx(uint16_t(~ax));
    frame.setBx(uint16_t(cx + dx));
    frame.setCx(frame.es);
    frame.setDx(frame.ds);
    frame.setSi(di);
    frame.setDi(uint16_t(si ^ bx));
}
PC_INTERRUPT_ENTRY(testInterrupt, onTestInterrupt, testStack);

void onTestFar(EntryFrame& frame)
{
    interruptsOffInside = !interruptsEnabled();
    seenAx = frame.ax();
    seenBx = frame.bx();
    seenCx = frame.cx();
    seenDx = frame.dx();
    seenSi = frame.si();
    seenDi = frame.di();
    seenDs = frame.ds;
    seenEs = frame.es;
    frame.setAx(0); // a far entry returns the frame's registers too
}
PC_FAR_ENTRY(testFar, onTestFar, testStack);

void onTimer(EntryFrame&)
{
    ++timerCalls;
    callAsInterrupt(oldTimer);
}
PC_INTERRUPT_ENTRY(timerInterrupt, onTimer, timerStack);

void checkStartUp(int argc, char** argv, char** envp)
{
    char detail[80];
    formatTo(detail, sizeof detail, "argc %d", argc);
    report("args", argc == 3 && compareText(argv[1], "alpha") == 0 && compareText(argv[2], "beta") == 0
                       && argv[3] == nullptr,
           detail);
    const char* name = argv[0];
    uint16_t n = textLength(name);
    report("argv0", n >= 9 && compareTextIgnoreCase(name + n - 9, "PCDOS.EXE") == 0, name);
    bool found = false;
    for (char** e = envp; *e; ++e)
        found = found || compareText(*e, "SUITE=dos tier") == 0;
    report("environment", found, envp[0] ? envp[0] : "empty");
    report("arguments past static data",
           nearOffsetOf(argv) >= staticDataEnd() && nearOffsetOf(envp[0]) >= staticDataEnd());
    report("constructors", constructed.value == 0x5A5A);
}

void checkFarMemory()
{
    static uint8_t buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    FarPtr p = farAddressOf(buffer);
    bool ok = farRead8(p) == 1 && farRead16(farAdd(p, 1)) == 0x0302 && farRead32(farAdd(p, 4)) == 0x08070605;
    farWrite32(p, 0x44332211);
    farWrite16(farAdd(p, 4), 0x6655);
    farWrite8(farAdd(p, 6), 0x77);
    ok = ok && buffer[0] == 0x11 && buffer[3] == 0x44 && buffer[5] == 0x66 && buffer[6] == 0x77 && buffer[7] == 8;
    uint8_t copy[4] = {};
    farCopyIn(copy, farAdd(p, 1), 3);
    ok = ok && copy[0] == 0x22 && copy[2] == 0x44 && copy[3] == 0;
    farFill(farAdd(p, 2), 0xEE, 2);
    farCopyOut(p, "\x99", 1);
    ok = ok && buffer[0] == 0x99 && buffer[1] == 0x22 && buffer[2] == 0xEE && buffer[3] == 0xEE && buffer[4] == 0x55;
    report("far memory", ok);
    // A fill of whole dwords and a tail, from an odd offset.
    static uint8_t fillBuffer[16];
    farFill(farAdd(farAddressOf(fillBuffer), 1), 0xA5, 13);
    bool filled = fillBuffer[0] == 0 && fillBuffer[14] == 0 && fillBuffer[15] == 0;
    for (int i = 1; i <= 13; ++i)
        filled = filled && fillBuffer[i] == 0xA5;
    report("far fill", filled);
    report("nearPointerAt", nearPointerAt(nearOffsetOf(buffer)) == buffer && farAddressOf(buffer).segment == codeSegment());
    // The vector table and the BIOS data area are where a PC has them.
    FarCode int21 = getVector(0x21);
    report("vector table", farRead16(vectorTableEntry(0x21)) == int21.offset
                               && farRead16(farAdd(vectorTableEntry(0x21), 2)) == int21.segment);
    report("video mode", biosVideoMode() == 3 && farRead8(biosDataArea(0x49)) == 3);
}

void checkEntries()
{
    FarCode old = getVector(TEST_VECTOR);
    setVector(TEST_VECTOR, PC_ENTRY_ADDRESS(testInterrupt));
    report("setVector", getVector(TEST_VECTOR) == PC_ENTRY_ADDRESS(testInterrupt));

    Regs r = {};
    r.ax = 0x1234;
    r.bx = 0x0F0F;
    r.cx = 0x1000;
    r.dx = 0x0234;
    r.si = 0x5555;
    r.di = 0x6666;
    r.ds = 0x0040; // the stub must not run the handler with the caller's DS
    r.es = 0xB800;
    int86(TEST_VECTOR, r);
    char detail[80];
    formatTo(detail, sizeof detail, "%04X %04X %04X %04X %04X %04X %04X", r.ax, r.bx, r.cx, r.dx, r.si, r.di, r.ds);
    report("interrupt entry registers",
           interruptCalls == 1 && r.ax == 0xEDCB && r.bx == 0x1234 && r.cx == 0xB800 && r.dx == 0x0040
               && r.si == 0x6666 && r.di == (0x5555 ^ 0x0F0F) && r.ds == 0x0040 && r.es == 0xB800,
           detail);
    report("interrupts off in the handler", interruptsOffInside && interruptsEnabled());

    r = Regs{};
    r.ax = NEST;
    int86(TEST_VECTOR, r);
    uint16_t top = nearOffsetOf(pcstack_testStack_top), bottom = nearOffsetOf(pcstack_testStack);
    formatTo(detail, sizeof detail, "stack %04X..%04X, outer %04X, inner %04X", bottom, top, outerFrame, innerFrame);
    report("nested entry stays below",
           outerFrame == top - 48 && innerFrame < outerFrame && innerFrame > bottom && nestedAx == 0xBDBD, detail);

    interruptCalls = 0;
    callAsInterrupt(PC_ENTRY_ADDRESS(testInterrupt));
    report("callAsInterrupt", interruptCalls == 1);
    setVector(TEST_VECTOR, old);

    r = Regs{1, 2, 3, 4, 5, 6, 7, 0x0040, 0xB800, 0};
    interruptsOffInside = false;
    farCall(PC_ENTRY_ADDRESS(testFar), r);
    formatTo(detail, sizeof detail, "%04X %04X %04X %04X %04X %04X %04X %04X", seenAx, seenBx, seenCx, seenDx,
             seenSi, seenDi, seenDs, seenEs);
    report("far entry registers",
           seenAx == 1 && seenBx == 2 && seenCx == 3 && seenDx == 4 && seenSi == 5 && seenDi == 6 && seenDs == 0x40
               && seenEs == 0xB800 && interruptsOffInside && interruptsEnabled(),
           detail);

    // A hardware interrupt (the clock, through the BIOS's user tick hook)
    // enters while the main line runs, and chains to the previous handler.
    oldTimer = getVector(TIMER_VECTOR);
    setVector(TIMER_VECTOR, PC_ENTRY_ADDRESS(timerInterrupt));
    uint32_t start = biosTicks();
    while (biosTicks() - start < 4) {
    }
    setVector(TIMER_VECTOR, oldTimer);
    formatTo(detail, sizeof detail, "%u calls", unsigned(timerCalls));
    report("timer interrupt entry", timerCalls >= 3 && timerCalls <= 5, detail);
}

void checkFiles()
{
    int16_t h = dosCreate("PCDOS.DAT");
    bool ok = h >= 0 && dosWrite(h, "0123456789", 10) == 10 && dosClose(h) == 0;
    char back[16] = {};
    h = dosOpen("PCDOS.DAT", DOS_READ);
    ok = ok && h >= 0 && dosRead(h, back, sizeof back) == 10 && dosRead(h, back, 1) == 0 && dosClose(h) == 0;
    report("file write and read back", ok && compareText(back, "0123456789") == 0, back);
    report("open missing file", dosOpen("NOFILE.DAT", DOS_READ) == -1 && dosLastError() == DOS_FILE_NOT_FOUND);
    report("close bad handle", dosClose(99) == -1 && dosLastError() == DOS_INVALID_HANDLE);
    int16_t attributes = dosFileAttributes("PCDOS.DAT");
    report("file attributes", attributes >= 0 && !(attributes & DOS_ATTR_DIRECTORY) && dosFileAttributes("NOFILE.DAT") == -1);
    report("make directory", dosMakeDirectory("PCDOSDIR") == 0 && (dosFileAttributes("PCDOSDIR") & DOS_ATTR_DIRECTORY)
                                 && dosMakeDirectory("PCDOSDIR") == -1);
    char dir[64];
    dir[0] = 'x';
    report("current drive and directory", dosCurrentDrive() == 2 && dosCurrentDirectory(0, dir) == 0 && dir[0] == 0);
    bool entered = dosChangeDirectory("PCDOSDIR") == 0 && dosCurrentDirectory(3, dir) == 0
                   && compareText(dir, "PCDOSDIR") == 0;
    report("change directory", entered && dosChangeDirectory("\\") == 0 && dosCurrentDirectory(0, dir) == 0
                                   && dir[0] == 0 && dosChangeDirectory("NODIR") == -1 && dosLastError() == DOS_PATH_NOT_FOUND);
    // A trailing backslash is accepted; a drive alone keeps that drive's directory.
    entered = dosChangeDirectory("C:\\PCDOSDIR\\") == 0 && dosChangeDirectory("C:") == 0
              && dosCurrentDirectory(0, dir) == 0 && compareText(dir, "PCDOSDIR") == 0;
    char full[DOS_FULL_PATH_SIZE] = {};
    bool qualified = entered && dosFullPath("pcdos.exe", full) == 0 && compareText(full, "C:\\PCDOSDIR\\PCDOS.EXE") == 0;
    qualified = qualified && dosFullPath("..\\a\\.\\b.txt", full) == 0 && compareText(full, "C:\\A\\B.TXT") == 0;
    report("full path", qualified, full);
    report("change directory forms", entered && dosChangeDirectory("C:\\") == 0 && dosChangeDirectory("Q:\\") == -1);
    report("set current drive", dosSetCurrentDrive(25) == 0 && dosCurrentDrive() == 25 && dosSetCurrentDrive(2) == 0
                                    && dosSetCurrentDrive(16) == -1 && dosCurrentDrive() == 2);
}

void checkExec()
{
    ChildEnd end = {0, 0xFF};
    uint16_t error = dosExec("C:\\PCDOS.EXE", "child 7", &end);
    char detail[40];
    formatTo(detail, sizeof detail, "error %u, code %u, type %u", error, end.exitCode, end.how);
    report("exec child exit code", error == 0 && end.exitCode == 7 && end.how == DOS_END_NORMAL, detail);
    error = dosExec("C:\\NOPE.EXE", "", &end);
    report("exec missing program", error == DOS_FILE_NOT_FOUND);
    char tooLong[140];
    for (uint16_t i = 0; i < sizeof tooLong - 1; ++i)
        tooLong[i] = 'x';
    tooLong[sizeof tooLong - 1] = 0;
    report("exec tail too long", dosExec("C:\\PCDOS.EXE", tooLong, &end) != 0);
}

void checkBios()
{
    uint32_t start = biosTicks();
    biosWaitMs(275); // 5 ticks
    uint32_t waited = biosTicks() - start;
    char detail[40];
    formatTo(detail, sizeof detail, "%lu ticks", (unsigned long)waited);
    report("biosWaitMs", waited >= 4 && waited <= 7, detail);
    volatile double a = 1.5, b = 2.25;
    FpuSaveArea area;
    fpuSave(area);
    fpuRestore(area);
    report("fpu", a * b == 3.375 && (area.bytes[0] & 0x3F) == 0x3F);

    // Keys put into the BIOS buffer come back through INT 16h and DOS.
    Regs r = {};
    r.ax = 0x0500;
    r.cx = 0x1E61; // 'a'
    int86(0x16, r);
    r = Regs{};
    r.ax = 0x0500;
    r.cx = 0x3062; // 'b'
    int86(0x16, r);
    bool keys = biosKeyAvailable() && biosReadKey() == 0x1E61 && biosKeyAvailable() && dosReadKeyNoEcho() == 'b'
                && !biosKeyAvailable();
    report("keyboard", keys);
    biosSetCursorShape(11, 12);
    uint16_t readBack = biosCursorShape();
    biosSetCursorShape(6, 7);
    report("cursor shape", farRead16(biosDataArea(0x60)) == 0x0607 && readBack == 0x0B0C);
    biosSetCursorPosition(24, 79);
    bool bottomRight = farRead16(biosDataArea(0x50)) == 0x184F; // page 0: column low, row high
    biosSetCursorPosition(0, 0);
    report("cursor position", bottomRight && farRead16(biosDataArea(0x50)) == 0);
    dosIdle();
    report("idle", true);
}

// Entries under a call-out whose callee switched stacks: the outer handler
// calls the foreign routine (farCall, callAsInterrupt, int86 by the code in
// AX), which enters the inner handler twice on the same private stack.
enum : uint16_t { FRAME_BYTES = sizeof(EntryFrame) + 8 }; // and the caller's SS:ESP above it
const char* reentryCase;
uint16_t innerCalls, innerFrames[2];
uint8_t outerFrameCopy[FRAME_BYTES];
bool outerIntact;
FarCode oldVectors[3];
const uint8_t reentryVectors[3] = {TEST_VECTOR, INNER_VECTOR, FOREIGN_VECTOR};

FarCode codeAt(const char* label) { return FarCode{nearOffsetOf(label), farAddressOf(label).segment}; }

void unhookReentry()
{
    for (uint16_t i = 0; i < 3; ++i)
        setVector(reentryVectors[i], oldVectors[i]);
}

void onReentryInner(EntryFrame& frame)
{
    uint16_t at = nearOffsetOf(&frame);
    if (innerCalls < 2)
        innerFrames[innerCalls] = at;
    ++innerCalls;
    if (uint16_t(at + FRAME_BYTES) > foreign_sp) {
        // Started over live frames of the outer handler or of the foreign
        // routine: nothing above can return safely, so report from here.
        char detail[60];
        formatTo(detail, sizeof detail, "inner frame %04X over the caller's stack at %04X", at, foreign_sp);
        report(reentryCase, false, detail);
        unhookReentry();
        dosExit(uint8_t(failures));
    }
    (void)getVector(INNER_VECTOR); // a call-out of its own, nested in the foreign one
}
PC_INTERRUPT_ENTRY(reentryInner, onReentryInner, reentryStack);

void onReentryOuter(EntryFrame& frame)
{
    static const uint16_t pattern[4] = {0xC0DE, 0x1234, 0xBEEF, 0x5AA5};
    volatile uint16_t canary[4];
    for (uint16_t i = 0; i < 4; ++i)
        canary[i] = pattern[i];
    FarPtr framePtr = farAddressOf(&frame);
    farCopyIn(outerFrameCopy, framePtr, FRAME_BYTES);
    uint16_t how = frame.ax();
    if (how == 0) {
        farCall(codeAt(foreignFar), Regs{});
    } else if (how == 1) {
        callAsInterrupt(codeAt(foreignInt));
    } else {
        Regs r = {};
        int86(FOREIGN_VECTOR, r);
    }
    bool intact = true;
    for (uint16_t i = 0; i < 4; ++i)
        intact = intact && canary[i] == pattern[i];
    uint8_t now[FRAME_BYTES];
    farCopyIn(now, framePtr, FRAME_BYTES);
    for (uint16_t i = 0; i < FRAME_BYTES; ++i)
        intact = intact && now[i] == outerFrameCopy[i];
    outerIntact = intact;
    frame.setAx(uint16_t(~how));
}
PC_INTERRUPT_ENTRY(reentryOuter, onReentryOuter, reentryStack);

int reentryTest()
{
    for (uint16_t i = 0; i < 3; ++i)
        oldVectors[i] = getVector(reentryVectors[i]);
    setVector(TEST_VECTOR, PC_ENTRY_ADDRESS(reentryOuter));
    setVector(INNER_VECTOR, PC_ENTRY_ADDRESS(reentryInner));
    setVector(FOREIGN_VECTOR, codeAt(foreignInt));
    static const char* const names[3] = {"reentry farCall", "reentry callAsInterrupt", "reentry int86"};
    uint16_t bottom = nearOffsetOf(pcstack_reentryStack);
    for (uint16_t how = 0; how < 3; ++how) {
        reentryCase = names[how];
        innerCalls = 0;
        innerFrames[0] = innerFrames[1] = 0;
        outerIntact = false;
        Regs r = {};
        r.ax = how;
        int86(TEST_VECTOR, r);
        char detail[80];
        formatTo(detail, sizeof detail, "%u inner calls at %04X %04X, outer %s, ax %04X", unsigned(innerCalls),
                 innerFrames[0], innerFrames[1], outerIntact ? "intact" : "damaged", r.ax);
        report(names[how], outerIntact && innerCalls == 2 && innerFrames[0] == innerFrames[1]
                               && innerFrames[0] > bottom && r.ax == uint16_t(~how),
               detail);
    }
    unhookReentry();
    return failures;
}

// "stay": hooks the test vector and stays resident with its static data
// only; "call": another instance calls that resident handler.
int residentTest(const char* mode)
{
    if (compareText(mode, "stay") == 0) {
        setVector(TEST_VECTOR, PC_ENTRY_ADDRESS(testInterrupt));
        dosKeepResident(uint16_t((staticDataEnd() + 15) / 16), 0);
        return 1;
    }
    FarCode resident = getVector(TEST_VECTOR);
    Regs r = {};
    r.ax = 0x1234;
    r.cx = 1;
    r.dx = 2;
    r.es = 0xB800;
    r.ds = farAddressOf(&r).segment;
    int86(TEST_VECTOR, r);
    report("resident entry", resident.segment != codeSegment() && r.ax == 0xEDCB && r.bx == 3 && r.cx == 0xB800
                                 && r.dx == codeSegment());
    return failures;
}

int pcdosMain(int argc, char** argv, char** envp)
{
    if (argc == 3 && compareText(argv[1], "child") == 0)
        return int(textToLong(argv[2]));
    if (argc == 2 && compareText(argv[1], "reentry") == 0)
        return reentryTest();
    if (argc == 2)
        return residentTest(argv[1]);
    checkStartUp(argc, argv, envp);
    checkFarMemory();
    checkEntries();
    checkFiles();
    checkExec();
    checkBios();
    printOut("%d failures\n", failures);
    return failures;
}

} // namespace

PROGRAM_ENTRY(pcdosMain)
