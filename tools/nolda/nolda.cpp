// NOLDA: two-point calibration of one panel. The user touches a target near
// the lower-left and one near the upper-right corner; the orientation and
// mapping go into korin.ini and into the resident driver's record.
#include "api/korin_client.h"
#include "api/port_names.h"
#include "pc/program.h"
#include "rt/format.h"
#include "settings/settings_update.h"
#include "tools/common/frame.h"
#include "tools/nolda/calibration.h"

namespace {

const char USAGE[] = "2-points calibration\n\nsyntax: prgname device_name [baud]";
const char END_LETTER = 'Y';

const TargetPosition targets[2] = {{TARGET_LOW, TARGET_HIGH}, {TARGET_HIGH, TARGET_LOW}};

// Neither korin.ini nor the resident driver took the mapping.
enum : int { NOLDA_NOT_STORED = 6 };

uint16_t armed = 1;
const char* programPath = "";
const char* portArgument = "";

void acceptReport(const uint8_t* packet)
{
    if (!reportTouched(packet)) {
        armed = 1;
        return;
    }
    if (!armed)
        return;
    // The next target collects only after the finger was lifted.
    if (averageSample(packet, 1))
        armed = 0;
}

bool complete() { return currentTarget >= 2; }

Completion storeCalibration()
{
    timerStart(0);
    MappingValues mapping;
    if (!computeCalibration(measuredX[0], measuredY[0], measuredX[1], measuredY[1], mapping)) {
        // Two equal raw coordinates leave the mapping undefined: nothing is
        // stored, and as when the user gives up the controller leaves
        // calibration.
        sendEndLetter(END_LETTER);
        return Completion{TOOL_REFUSED, nullptr};
    }
    // The port opened, so its name reads by the Port layer's rule; KORIN
    // knows it by the table's spelling ("COM1", whatever was typed).
    const char* name = portName(uint16_t(portIdOfName(portArgument)));
    char path[SETTINGS_PATH_SIZE];
    settingsPath(programPath, path);
    int16_t file = updateMappingLine(path, name, mapping);
    bool resident = korinStoreMapping(name, mapping);
    // A missing korin.ini is the resident driver's business alone; one that
    // would not take the mapping is always said.
    static char words[SETTINGS_PATH_SIZE + 40];
    const char* said = nullptr;
    if (file == MAPPING_WRITE_FAILED) {
        formatTo(words, sizeof words, "Can not write %s: mapping NOT saved", path);
        said = words;
    } else if (!resident && file == MAPPING_NO_FILE) {
        said = "No korin.ini and no driver: mapping NOT stored";
    }
    bool stored = file == MAPPING_UPDATED || resident;
    return Completion{stored ? int(TOOL_OK) : int(NOLDA_NOT_STORED), said};
}

const ToolProcedure nolda = {"A", END_LETTER, targets, 2, acceptReport, complete, storeCalibration};

int calibrate() { return calibrationLoop(nolda); }

} // namespace

int noldaMain(int argc, char** argv, char** envp)
{
    if (argc >= 1 && argv[0])
        programPath = argv[0];
    if (argc >= 2 && argv[1])
        portArgument = argv[1];
    return toolMain(argc, argv, envp, USAGE, calibrate);
}

PROGRAM_ENTRY(noldaMain)
