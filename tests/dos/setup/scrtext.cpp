// SCRTEXT.EXE: writes the characters of the 80 x 25 colour text screen to
// standard output, one line per row without trailing blanks, so a scenario
// sees what programs wrote to the screen through standard error.
#include "pc/memory.h"
#include "pc/program.h"
#include "rt/format.h"

enum : uint16_t { COLUMNS = 80, ROWS = 25 };

int scrtextMain(int, char**, char**)
{
    FarPtr screen = textVideoMemory(false);
    for (uint16_t row = 0; row < ROWS; ++row) {
        char line[COLUMNS + 1];
        uint16_t length = 0;
        for (uint16_t column = 0; column < COLUMNS; ++column) {
            char c = char(farRead8(farAdd(screen, uint16_t(2 * (row * COLUMNS + column)))));
            line[column] = c == '\0' ? ' ' : c;
            if (line[column] != ' ')
                length = uint16_t(column + 1);
        }
        line[length] = '\0';
        printOut("%s\n", line);
    }
    return 0;
}

PROGRAM_ENTRY(scrtextMain)
