// STACKUSE.EXE FROM TO [FROM TO ...]: how deep the resident driver's stacks
// have been used. The stacks start zeroed and grow down from TO, so the
// lowest non-zero byte in FROM..TO-1 of the INT 33h handler's segment marks
// the deepest point reached. Prints "stack FROM-TO used N of M bytes" each.
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/format.h"
#include "rt/scan.h"

namespace {

int stackuseMain(int argc, char** argv, char** envp)
{
    FarCode driver = getVector(0x33);
    if (farCodeIsNull(driver)) {
        printOut("no mouse driver\n");
        return 1;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        unsigned from = 0, to = 0;
        if (scanText(argv[i], "%x", &from) != 1 || scanText(argv[i + 1], "%x", &to) != 1 || from >= to) {
            printOut("bad range %s %s\n", argv[i], argv[i + 1]);
            return 1;
        }
        uint16_t deepest = uint16_t(to);
        for (uint16_t offset = uint16_t(to); offset > uint16_t(from); --offset)
            if (farRead8(farPtr(driver.segment, uint16_t(offset - 1))) != 0)
                deepest = uint16_t(offset - 1);
        printOut("stack %04X-%04X used %u of %u bytes\n", from, to, unsigned(to - deepest), unsigned(to - from));
    }
    return 0;
}

} // namespace

PROGRAM_ENTRY(stackuseMain)
