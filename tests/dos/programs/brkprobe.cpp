// BRKPROBE: how a Ctrl-Break or Ctrl-C reaches a DOS program. For the given
// number of seconds it counts the calls of INT 1Bh (the BIOS's) and INT 23h
// (DOS's), and the break keys it finds in the BIOS buffer, with a character
// written to standard error every 100 ms so that DOS checks for a break.
// Prints "1Bh N 23h N keys N" on standard output at the end.
#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "pc/program.h"
#include "rt/dos_guard.h"
#include "rt/format.h"
#include "rt/scan.h"

namespace {

volatile uint16_t biosBreaks, dosBreaks;

PC_ENTRY_STACK(probeStack, 256);
void onBiosBreak(EntryFrame&) { ++biosBreaks; }
void onDosBreak(EntryFrame&) { ++dosBreaks; }
PC_INTERRUPT_ENTRY(biosBreakEntry, onBiosBreak, probeStack);
PC_INTERRUPT_ENTRY(dosBreakEntry, onDosBreak, probeStack);

} // namespace

int brkprobeMain(int argc, char** argv, char** envp)
{
    int seconds = 5;
    if (argc >= 2)
        scanText(argv[1], "%d", &seconds);
    FarCode previousBios = getVector(BIOS_BREAK_VECTOR), previousDos = getVector(DOS_BREAK_VECTOR);
    setVector(BIOS_BREAK_VECTOR, PC_ENTRY_ADDRESS(biosBreakEntry));
    setVector(DOS_BREAK_VECTOR, PC_ENTRY_ADDRESS(dosBreakEntry));
    uint16_t keys = 0;
    for (int i = 0; i < seconds * 10; ++i) {
        uint16_t key;
        while (biosPeekKey(key)) {
            biosReadKey();
            keys = uint16_t(keys + isBreakKey(key));
        }
        printErr(".");
        biosWaitMs(100);
    }
    setVector(BIOS_BREAK_VECTOR, previousBios);
    setVector(DOS_BREAK_VECTOR, previousDos);
    printOut("1Bh %u 23h %u keys %u\n", unsigned(biosBreaks), unsigned(dosBreaks), unsigned(keys));
    return 0;
}

PROGRAM_ENTRY(brkprobeMain)
