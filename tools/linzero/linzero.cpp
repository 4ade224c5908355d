// LINZERO: resets the controller's 25-point linearization with one
// correction frame of zeros. Text mode; nothing is read from the controller.
#include "link/calibration_frames.h"
#include "pc/program.h"
#include "rt/format.h"
#include "tools/common/start.h"

namespace {

const char USAGE[] = "Zero 25-points linearization parameters\n\nsyntax: prgname device_name [baud]";

// The frame takes 0.43 s at 2400 baud; the wait for it ends in any case.
enum : uint16_t { SENT_LIMIT_MS = 2000 };

int sendZeroFrame()
{
    static const int32_t zero[GRID_POINTS] = {};
    uint8_t frame[DATA_FRAME_BUFFER_SIZE];
    if (!writeWhole(frame, buildCorrectionFrame(frame, zero, zero))) {
        printOut("%s\n", WRITE_FAILED_WORDS);
        return TOOL_WRITE_FAILED;
    }
    waitUntilSent(SENT_LIMIT_MS);
    return TOOL_OK;
}

} // namespace

int linzeroMain(int argc, char** argv, char** envp) { return toolMain(argc, argv, envp, USAGE, sendZeroFrame); }

PROGRAM_ENTRY(linzeroMain)
