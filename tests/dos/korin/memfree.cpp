// MEMFREE.EXE [KEEP FILE | SINCE FILE]: the largest block of conventional
// memory DOS can give, as INT 21h AH=48h with BX=FFFFh answers it: prints
// "largest NNNNN bytes", and where DOS has upper memory also "upper NNNNN
// bytes", the largest upper block. KEEP also writes the conventional figure
// into FILE; SINCE reads it back and prints "kept N bytes since", the
// conventional memory taken in between.
#include "pc/dos.h"
#include "pc/program.h"
#include "rt/format.h"
#include "rt/scan.h"
#include "rt/text.h"
#include "rt/textfile.h"

namespace {

unsigned long bytes(uint16_t paragraphs) { return (unsigned long)paragraphs * 16; }

// The largest upper block, with DOS's strategy and link as they were after.
bool largestUpper(unsigned long& free)
{
    uint16_t strategy = dosAllocationStrategy();
    bool linked = dosUpperMemoryLinked();
    if (dosLinkUpperMemory(true) != 0)
        return false;
    dosSetAllocationStrategy(DOS_HIGH_ONLY_FIRST_FIT);
    free = bytes(dosLargestFreeBlock());
    dosSetAllocationStrategy(strategy);
    dosLinkUpperMemory(linked);
    return true;
}

int memfreeMain(int argc, char** argv, char** envp)
{
    unsigned long free = bytes(dosLargestFreeBlock());
    printOut("largest %lu bytes\n", free);
    unsigned long upper;
    if (largestUpper(upper))
        printOut("upper %lu bytes\n", upper);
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
