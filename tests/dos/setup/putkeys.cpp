// PUTKEYS.EXE: puts the characters of its arguments (and "\r" for each "~")
// into the BIOS keyboard buffer, for the program a scenario runs next.
// Exit code 1 when the buffer was full.
#include "pc/interrupts.h"
#include "pc/program.h"

int putkeysMain(int argc, char** argv, char**)
{
    for (int i = 1; i < argc; ++i) {
        for (const char* c = argv[i]; *c; ++c) {
            Regs r = {};
            r.ax = 0x0500; // INT 16h: store a key
            r.cx = uint8_t(*c == '~' ? '\r' : *c);
            int86(0x16, r);
            if (r.ax & 0xFF)
                return 1;
        }
    }
    return 0;
}

PROGRAM_ENTRY(putkeysMain)
