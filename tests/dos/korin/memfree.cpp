// MEMFREE.EXE [KEEP FILE | SINCE FILE]: the largest block of conventional
// memory DOS can give, as INT 21h AH=48h with BX=FFFFh answers it: prints
// "largest NNNNN bytes". KEEP also writes the figure into FILE; SINCE reads
// it back and prints "kept N bytes since", the memory taken in between.
#include "pc/interrupts.h"
#include "pc/program.h"
#include "rt/format.h"
#include "rt/scan.h"
#include "rt/text.h"
#include "rt/textfile.h"

namespace {

unsigned long largestFree()
{
    Regs r{};
    r.ax = 0x4800;
    r.bx = 0xFFFF;
    int86(0x21, r);
    // The request cannot be met: carry set, BX = the largest block in paragraphs.
    return (unsigned long)r.bx * 16;
}

int memfreeMain(int argc, char** argv, char** envp)
{
    unsigned long free = largestFree();
    printOut("largest %lu bytes\n", free);
    if (argc < 3)
        return 0;
    if (compareTextIgnoreCase(argv[1], "KEEP") == 0) {
        TextFile* file = createTextFile(argv[2]);
        bool written = file && printTo(file, "%lu\n", free) >= 0;
        return closeTextFile(file) && written ? 0 : 1;
    }
    char line[20] = {};
    TextFile* file = openTextFile(argv[2]);
    bool read = file && readLine(file, line, sizeof line);
    closeTextFile(file);
    unsigned long before = 0;
    if (!read || scanText(line, "%lu", &before) != 1)
        return 1;
    printOut("kept %ld bytes since\n", long(before - free));
    return 0;
}

} // namespace

PROGRAM_ENTRY(memfreeMain)
