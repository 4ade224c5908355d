// MODEBLK.EXE: prints the parameters of the resident driver's mouse mode
// block as it holds them now ("mode N select N click N inplace X Y"), so a
// scenario sees what touchdiag wrote into the driver, not only into the file.
#include "api/korin_api.h"
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/format.h"
#include "tests/mouse_call.h"

namespace {

int modeblkMain(int, char**, char**)
{
    if (farCodeIsNull(getVector(MOUSE_VECTOR)) || mouse(PRIV_IDENTIFY).ax != ANS_IDENTIFY) {
        printOut("driver not resident\n");
        return 1;
    }
    Regs r = mouse(PRIV_GET_MODE_BLOCK);
    MouseModeBlock block;
    farCopyIn(&block, farPtr(r.dx, r.bx), sizeof block);
    printOut("mode %u select %u click %u inplace %d %d\n", unsigned(block.mode), unsigned(block.selectDelay),
             unsigned(block.clickDelay), int(block.inPlaceX), int(block.inPlaceY));
    return 0;
}

} // namespace

PROGRAM_ENTRY(modeblkMain)
