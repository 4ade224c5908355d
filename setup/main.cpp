// SETUP.EXE. Messages go to standard error, so that they reach the screen
// while the installation script redirects standard output into a batch file.
#include "setup/setup.h"

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/program.h"
#include "rt/dos_guard.h"
#include "rt/format.h"
#include "rt/text.h"
#include "setup/paths.h"

namespace {

enum : uint8_t { EXIT_OK = 0, EXIT_FAILED = 1, ANSWER_KEYS = 5 };

// The next key without echo, once one waits: a Ctrl-C or Ctrl-Break in
// between is a no, where DOS would take the Ctrl-C inside the read and wait
// for another key.
bool nextKey(uint8_t& key)
{
    while (!biosKeyAvailable() && !breakRequested())
        dosIdle();
    if (breakRequested())
        return false;
    key = dosReadKeyNoEcho();
    return !breakRequested();
}

// Up to ANSWER_KEYS keys without echo; any other key beeps and counts, and
// running out of keys is a no.
bool userSaysYes()
{
    for (uint8_t i = 0; i < ANSWER_KEYS; ++i) {
        uint8_t key;
        if (!nextKey(key))
            return false;
        if (key == '\r' || key == ' ' || key == 'Y' || key == 'y')
            return true;
        if (key == KEY_ESCAPE || key == 'N' || key == 'n')
            return false;
        if (key == 0)
            dosReadKeyNoEcho(); // an extended key is one key: its scan code follows
        printErr("\a");
    }
    return false;
}

// The current directory, where the suite's programs are, without the
// trailing backslash: C:\ gives C:, C:\TOUCH\ gives C:\TOUCH. False when it
// can not be read; source then holds what is known of it.
bool findSource(PathText& source)
{
    char current[64];
    bool known = dosCurrentDirectory(0, current) == 0;
    PathText here;
    formatTo(here, sizeof here, "%c:\\%s", 'A' + dosCurrentDrive(), known ? current : "");
    if (!known || fullPath(here, source) != FULL_PATH_OK) {
        copyText(source, sizeof source, here);
        return false;
    }
    source[textLength(source) - 1] = '\0';
    return true;
}

bool enterDrive(const char* path) { return dosSetCurrentDrive(uint8_t(path[0] - 'A')) == 0; }

// The installation script tells success by the exit code alone: DOS must
// not end SETUP, which it does with exit code 0.
int install(int argc, char** argv)
{
    if (argc < 2)
        return EXIT_FAILED;

    PathText source;
    if (!findSource(source) || dosChangeDirectory(source) != 0) {
        printErr("Can not access source directory %s\n", source);
        return EXIT_FAILED;
    }

    const char* argument = argv[1];
    PathText destination;
    FullPathResult result = fullPath(argument, destination);
    if (result != FULL_PATH_OK || !enterDrive(destination)) {
        // A path refused as typed is named as typed; else what was found of it.
        bool refusedAsTyped = result == FULL_PATH_TOO_LONG || result == FULL_PATH_MISPLACED_COLON;
        printErr("Can not access %s\n", refusedAsTyped ? argument : destination);
        return EXIT_FAILED;
    }

    if (dosChangeDirectory(destination) != 0) {
        printErr("\nDestination %s does not exist; shall I create it? (Y/n)", destination);
        if (!userSaysYes()) {
            printErr("\n\nPlease choose another path to install.\n");
            enterDrive(source); // a refused installation leaves the user where they were
            return EXIT_FAILED;
        }
        if (createPath(destination) != 0) {
            printErr("\n\nCan not access directory %s .\n", destination);
            enterDrive(source);
            return EXIT_FAILED;
        }
        enterDrive(destination);
    }
    printErr("\n\nChange directory to %s\n", destination);

    bool written = printOut("@echo off\n") >= 0;
    written = printOut("set SRC_PATH=%s\n", source) >= 0 && written;
    written = printOut("set DEST_PATH=%s\n", destination) >= 0 && written;
    if (!written) {
        printErr("\nCan not write the batch lines.\n");
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

} // namespace

int setupMain(int argc, char** argv, char** envp)
{
    catchBreaks();
    failCriticalErrors();
    int code = install(argc, argv);
    releaseCriticalErrors();
    releaseBreaks();
    return code;
}

PROGRAM_ENTRY(setupMain)
