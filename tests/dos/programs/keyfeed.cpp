// KEYFEED: puts keys into the BIOS keyboard buffer for the program the batch
// runs next. Each argument is one key: a single character, or the key word
// in hexadecimal, scan code and ASCII (011B is Esc, 3920 the space bar); at
// most 15 fit the buffer.
#include "pc/interrupts.h"
#include "pc/program.h"
#include "rt/format.h"
#include "rt/scan.h"

int keyfeedMain(int argc, char** argv, char** envp)
{
    for (int i = 1; i < argc; ++i) {
        unsigned key = 0;
        if (argv[i][0] != '\0' && argv[i][1] == '\0')
            key = uint8_t(argv[i][0]);
        else if (scanText(argv[i], "%x", &key) != 1) {
            printOut("not a key: %s\n", argv[i]);
            return 1;
        }
        Regs r = {};
        r.ax = 0x0500;
        r.cx = uint16_t(key);
        int86(0x16, r);
        if (r.ax & 0xFF) {
            printOut("buffer full at %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}

PROGRAM_ENTRY(keyfeedMain)
