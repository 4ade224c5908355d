// Ctrl-Break, Ctrl-C and critical errors noted instead of ending the program.
#include "rt/dos_guard.h"

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/interrupts.h"

namespace {

FarCode previousBiosBreak, previousDosBreak, previousCriticalError;
bool breaksCaught, criticalErrorsFailed;
volatile uint16_t breakSeen;

PC_ENTRY_STACK(guardStack, 256);

void onBreak(EntryFrame&) { breakSeen = 1; }

// Fail where DOS offers it; else Ignore. Retry would wait for ever on a
// drive that stays empty, and Abort is what this guard is for.
void onCriticalError(EntryFrame& frame)
{
    uint8_t allowed = uint8_t(frame.ax() >> 8);
    bool ignoreOnly = !(allowed & CRITICAL_ALLOW_FAIL) && (allowed & CRITICAL_ALLOW_IGNORE);
    frame.setAx(uint16_t((frame.ax() & 0xFF00) | (ignoreOnly ? CRITICAL_IGNORE : CRITICAL_FAIL)));
}

PC_INTERRUPT_ENTRY(guardBreakEntry, onBreak, guardStack);
PC_INTERRUPT_ENTRY(guardCriticalErrorEntry, onCriticalError, guardStack);

} // namespace

void catchBreaks()
{
    if (breaksCaught)
        return;
    breakSeen = 0;
    previousBiosBreak = getVector(BIOS_BREAK_VECTOR);
    previousDosBreak = getVector(DOS_BREAK_VECTOR);
    setVector(BIOS_BREAK_VECTOR, PC_ENTRY_ADDRESS(guardBreakEntry));
    setVector(DOS_BREAK_VECTOR, PC_ENTRY_ADDRESS(guardBreakEntry));
    breaksCaught = true;
}

void releaseBreaks()
{
    if (!breaksCaught)
        return;
    setVector(BIOS_BREAK_VECTOR, previousBiosBreak);
    setVector(DOS_BREAK_VECTOR, previousDosBreak);
    breaksCaught = false;
}

bool breakRequested()
{
    uint16_t key;
    if (breaksCaught && biosPeekKey(key) && isBreakKey(key)) {
        biosReadKey();
        breakSeen = 1;
    }
    return breakSeen != 0;
}

void failCriticalErrors()
{
    if (criticalErrorsFailed)
        return;
    previousCriticalError = getVector(DOS_CRITICAL_ERROR_VECTOR);
    setVector(DOS_CRITICAL_ERROR_VECTOR, PC_ENTRY_ADDRESS(guardCriticalErrorEntry));
    criticalErrorsFailed = true;
}

void releaseCriticalErrors()
{
    if (!criticalErrorsFailed)
        return;
    setVector(DOS_CRITICAL_ERROR_VECTOR, previousCriticalError);
    criticalErrorsFailed = false;
}

bool isBreakKey(uint16_t biosKey) { return biosKey == BIOS_BREAK_KEY || (biosKey & 0xFF) == ASCII_CTRL_C; }
