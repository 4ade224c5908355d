// A small resident program for the instance tests: it hooks the vector named
// on its command line, counts the calls in its own static data and, with
// "stay", terminates and stays resident. "run NAME" executes another
// program with the arguments "98 42" and returns its exit code.
#include "tests/sim/programs/counter.h"

#include "pc/dos.h"
#include "pc/interrupts.h"
#include "pc/program.h"

namespace {

uint16_t calls;
uint16_t tag;
FarCode previous;

PC_ENTRY_STACK(counterStack, 256);

// AX = calls so far, BX = this instance's tag, DX:CX = far address of the count.
void onCall(EntryFrame& frame)
{
    ++calls;
    FarPtr where = farAddressOf(&calls);
    frame.setAx(calls);
    frame.setBx(tag);
    frame.setCx(where.offset);
    frame.setDx(where.segment);
}

PC_INTERRUPT_ENTRY(counterEntry, onCall, counterStack);

uint16_t parseNumber(const char* text)
{
    uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = uint16_t(value * 10 + (*text - '0'));
    return value;
}

} // namespace

int counterMain(int argc, char** argv, char** envp)
{
    if (argc >= 3 && argv[1][0] == 'r') {
        ChildEnd end = {};
        uint16_t error = dosExec(argv[2], " 98 42", &end);
        return error ? 100 + error : end.exitCode;
    }
    if (argc < 3)
        return 1;
    uint8_t vector = uint8_t(parseNumber(argv[1]));
    tag = parseNumber(argv[2]);
    previous = getVector(vector);
    setVector(vector, PC_ENTRY_ADDRESS(counterEntry));
    if (argc >= 4) {
        dosKeepResident(uint16_t((staticDataEnd() + 15) / 16), 0);
        return 2; // residency refused
    }
    setVector(vector, previous);
    return int(tag);
}

PROGRAM_ENTRY(counterMain)
