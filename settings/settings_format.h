// korin.ini: where each program finds it and the lines it is written with.
// KORIN writes it whole at installation, touchdiag whole at exit, NOLDA one
// mapping line at a time; all of them through these functions.
#pragma once
#include <stdint.h>

#include "api/korin_api.h"
#include "rt/path.h"
#include "rt/textfile.h"

enum : uint16_t {
    // Drive, directory and the file name, each as splitPath delivers it.
    SETTINGS_PATH_SIZE = RT_MAXDRIVE + RT_MAXDIR + 10,
};

extern const char SETTINGS_FILE_NAME[];     // "korin.ini"
extern const char SECTION_MOUSE_MODE[];     // "MouseMode"
extern const char SECTION_MAPPING[];        // "Mapping"

// The file in the program's own directory (argv0 as DOS passes it) when the
// path has both a drive and a directory, else C:\korin.ini.
void settingsPath(const char* argv0, char (&buffer)[SETTINGS_PATH_SIZE]);

// "Normal" for 0, "Select" for 1, "Click" for any other value.
const char* modeName(uint16_t mode);

// The five values of a mapping line.
struct MappingValues {
    int16_t llX, llY, urX, urY;
    uint16_t orientation;
};
MappingValues mappingOf(const PanelRecord& record);

// The lines of the file, in the order they appear: the [MouseMode] section
// with the five parameters, an empty line and the [Mapping] header, then one
// line per panel. Each returns false once a write failed.
bool writeModeSection(TextFile* file, const MouseModeBlock& block);
bool writeMappingHeader(TextFile* file);
bool writeMappingLine(TextFile* file, const char* portName, const MappingValues& values);
