// The tool launcher: a panel tool runs as a child program on the selected
// panel's port, touchdiag's screen is put back after it, and the outcome is
// appended to the status line.
#include "diag/touchdiag.h"

#include "api/port_names.h"
#include "pc/dos.h"
#include "rt/path.h"
#include "rt/text.h"
#include "winkit/input.h"

namespace {

enum : uint16_t { TOOL_PATH_SIZE = DOS_FULL_PATH_SIZE };
// How long a finger that chose the tool may stay down before it starts: 3 s.
enum : uint16_t { LIFT_WAIT_TICKS = 55 };

// By exit code; 5 (nothing to store) has none. 6: NOLDA's mapping reached
// neither korin.ini nor the resident driver.
const char* const EXIT_TEXTS[] = {"OK", "no response", "can not switch to graphic mode", "user break", "timeout",
                                  "", "calibration NOT stored"};

const char* pathVariable()
{
    for (char** e = programEnvironment; e && *e; ++e)
        if (compareTextIgnoreCaseN(*e, "PATH=", 5) == 0)
            return *e + 5;
    return "";
}

bool exists(const char* path) { return dosFileAttributes(path) >= 0; }

// The file as the current directory or a PATH directory names it.
bool findFile(const char* program, char (&path)[TOOL_PATH_SIZE])
{
    if (exists(program)) {
        copyText(path, sizeof path, program);
        return true;
    }
    const char* entry = pathVariable();
    while (*entry) {
        const char* end = findChar(entry, ';');
        uint16_t length = end ? uint16_t(end - entry) : textLength(entry);
        if (length > 0 && length < sizeof path - 2) {
            uint16_t n = 0;
            for (; n < length; ++n)
                path[n] = entry[n];
            if (path[n - 1] != '\\' && path[n - 1] != ':')
                path[n++] = '\\';
            path[n] = '\0';
            if (appendText(path, sizeof path, program) == n + textLength(program) && exists(path))
                return true;
        }
        entry += length;
        if (*entry == ';')
            ++entry;
    }
    return false;
}

// The program in the current directory, else in the first PATH directory
// that holds it, by its fully qualified name: DOS hands a child its name as
// the parent wrote it, and a tool finds its own directory, and korin.ini in
// it, by that name. False when none holds it.
bool findProgram(const char* program, char (&path)[TOOL_PATH_SIZE])
{
    char found[TOOL_PATH_SIZE];
    if (!findFile(program, found))
        return false;
    return dosFullPath(found, path) == 0;
}

// A tool that DOS ended did not finish, whatever its exit code says.
const char* endText(uint8_t how)
{
    switch (how) {
    case DOS_END_CTRL_C: return EXIT_TEXTS[3]; // user break
    case DOS_END_CRITICAL_ERROR: return "critical error";
    case DOS_END_RESIDENT: return "stayed resident";
    default: return "";
    }
}

const char* startErrorText(uint16_t error)
{
    switch (error) {
    case DOS_FILE_NOT_FOUND:
    case DOS_PATH_NOT_FOUND: return "file not found";
    case DOS_NOT_ENOUGH_MEMORY: return "out of memory";
    case DOS_BAD_FORMAT: return "bad exec format";
    default: return "unknown error";
    }
}

} // namespace

char** programEnvironment;

void runTool(const char* message, const char* program)
{
    if (!panelSelected) {
        beep();
        return;
    }
    statusSet(message);
    // The tool opens the panel's port itself: had the driver not seen the
    // lift by then, it would take the user's next touch for the same one
    // and give it no press.
    mouseWaitRelease(LIFT_WAIT_TICKS);
    screenUpdateBegin();
    SavedArea screen = {};
    bool saved = screenSave(screen) == 0;

    char path[TOOL_PATH_SIZE];
    ChildEnd end = {};
    uint16_t error = DOS_FILE_NOT_FOUND;
    if (findProgram(program, path)) {
        char tail[PORT_NAME_SIZE + 1];
        copyText(tail, sizeof tail, portName(selectionCopy.portId));
        error = dosExec(path, tail, &end);
    }

    cursorSetShape(HIDDEN_CURSOR);
    if (saved)
        screenRestore(screen);
    if (error != 0)
        statusAppend(startErrorText(error));
    else if (end.how != DOS_END_NORMAL)
        statusAppend(endText(end.how));
    else if (end.exitCode < sizeof EXIT_TEXTS / sizeof EXIT_TEXTS[0])
        statusAppend(EXIT_TEXTS[end.exitCode]);
    screenUpdateEnd();
}
