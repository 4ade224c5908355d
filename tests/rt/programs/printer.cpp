// A console program for the console output tests.
#include "tests/rt/programs/printer.h"

#include "pc/program.h"
#include "rt/format.h"

int printerMain(int argc, char** argv, char** envp)
{
    int n = printOut("one\ntwo %d\n", argc);
    printErr("Can not access %s\n", "Q:");
    char line[301];
    for (int i = 0; i < 300; ++i)
        line[i] = char('a' + i % 26);
    line[300] = '\0';
    writeOut(line); // longer than the console buffer
    printOut("\n%s\n", "end");
    return n;
}

PROGRAM_ENTRY(printerMain)
