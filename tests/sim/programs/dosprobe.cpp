// A program for the tests of DOS's strict points: what it does is named on
// its command line.
//   console N [hook V] [catch]   N console writes 10 ms apart; with hook it
//                                points vector V at itself first, with catch
//                                its own INT 23h counts breaks (the exit code)
//   files N [catch]              N non-console DOS calls 10 ms apart
//   create PATH [fail]           creates PATH; with fail its INT 24h answers
//                                Fail. Exit code 0 or the DOS error
//   exec PATH WORDS...           runs PATH with the words; exit code: how it
//                                ended * 50 + its exit code, or 200 + a
//                                start error
//   key [catch]                  reads a key (function 08h); exit code: its
//                                ASCII + 100 for each break
//   stay                         stays resident with exit code 9
//   name                         writes argv[0]
//   address                      writes the far address of its static data
#include "tests/sim/programs/dosprobe.h"

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "pc/program.h"

namespace {

uint16_t breaks;
uint16_t criticalErrors;
uint8_t lastCriticalError;
uint8_t scratch[4];

PC_ENTRY_STACK(probeStack, 256);

void onBreak(EntryFrame&) { ++breaks; }
void onCriticalError(EntryFrame& frame)
{
    ++criticalErrors;
    lastCriticalError = uint8_t(frame.di());
    frame.setAx(uint16_t((frame.ax() & 0xFF00) | CRITICAL_FAIL));
}
void onHookedCall(EntryFrame&) {}

PC_INTERRUPT_ENTRY(probeBreakEntry, onBreak, probeStack);
PC_INTERRUPT_ENTRY(probeCriticalEntry, onCriticalError, probeStack);
PC_INTERRUPT_ENTRY(probeHookEntry, onHookedCall, probeStack);

uint16_t number(const char* text)
{
    uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = uint16_t(value * 10 + (*text - '0'));
    return value;
}

bool same(const char* a, const char* b)
{
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}

bool hasWord(int argc, char** argv, const char* word)
{
    for (int i = 2; i < argc; ++i)
        if (same(argv[i], word))
            return true;
    return false;
}

void write(const char* text)
{
    uint16_t n = 0;
    while (text[n])
        ++n;
    dosWrite(DOS_STDOUT, text, n);
}

void writeHex(uint16_t value)
{
    char digits[5] = {};
    for (int i = 0; i < 4; ++i)
        digits[i] = "0123456789ABCDEF"[(value >> (12 - 4 * i)) & 15];
    write(digits);
}

} // namespace

int dosProbeMain(int argc, char** argv, char** envp)
{
    if (argc < 2)
        return 1;
    const char* what = argv[1];
    if (hasWord(argc, argv, "catch"))
        setVector(DOS_BREAK_VECTOR, PC_ENTRY_ADDRESS(probeBreakEntry));
    if (hasWord(argc, argv, "fail"))
        setVector(DOS_CRITICAL_ERROR_VECTOR, PC_ENTRY_ADDRESS(probeCriticalEntry));
    if (same(what, "console") || same(what, "files")) {
        for (int i = 3; i + 1 < argc; ++i)
            if (same(argv[i], "hook"))
                setVector(uint8_t(number(argv[i + 1])), PC_ENTRY_ADDRESS(probeHookEntry));
        uint16_t count = argc >= 3 ? number(argv[2]) : 0;
        for (uint16_t i = 0; i < count; ++i) {
            if (what[0] == 'c')
                write(".");
            else
                dosCurrentDrive();
            biosWaitMs(10);
        }
        return breaks;
    }
    if (same(what, "create") && argc >= 3) {
        int16_t h = dosCreate(argv[2]);
        if (h < 0)
            return dosLastError();
        dosClose(h);
        return 0;
    }
    if (same(what, "exec") && argc >= 3) {
        char tail[100] = {};
        uint16_t n = 0;
        for (int i = 3; i < argc; ++i)
            for (const char* c = argv[i]; *c && n + 2u < sizeof tail; ++c)
                tail[n++] = *c == '_' ? ' ' : *c;
        ChildEnd end = {};
        uint16_t error = dosExec(argv[2], tail, &end);
        return error ? 200 + error : end.how * 50 + end.exitCode;
    }
    if (same(what, "key")) {
        uint8_t key = dosReadKeyNoEcho();
        return key + 100 * breaks;
    }
    if (same(what, "stay")) {
        dosKeepResident(uint16_t((staticDataEnd() + 15) / 16), 9);
        return 1;
    }
    if (same(what, "name")) {
        write(argv[0]);
        return 0;
    }
    if (same(what, "address")) {
        FarPtr p = farAddressOf(scratch);
        writeHex(p.segment);
        write(":");
        writeHex(p.offset);
        return 0;
    }
    return 1;
}

PROGRAM_ENTRY(dosProbeMain)
