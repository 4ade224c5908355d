// korin.ini: where each program finds it, how it is read and the lines it is
// written with. KORIN reads it and writes it whole at installation, touchdiag
// writes it whole at exit, NOLDA one mapping line at a time; all of them
// through these functions.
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

enum : uint16_t { SETTINGS_LINE_SIZE = 200 };

// Accepted ranges of the mode parameters and the values put in their place.
enum : int16_t {
    DELAY_MIN = 2,
    DELAY_MAX = 300,
    DELAY_DEFAULT = 32,
    IN_PLACE_MIN = 10,
    IN_PLACE_MAX = 100,
    IN_PLACE_DEFAULT = 8, // below the accepted range, as the driver has always used it
};

MappingValues mappingOf(const PanelRecord& record);
void setMapping(PanelRecord& record, const MappingValues& values);

// The mapping of the panel on one port, as a reader fills it and a writer
// writes it.
struct PortMapping {
    uint16_t portId;
    MappingValues values;
};

// The reader's rules for one line (of at most SETTINGS_LINE_SIZE - 1
// characters), shared by everything that reads the file.
enum SettingsSection { SECTION_NONE, SECTION_MODE, SECTION_PANELS };
// A header line: '[' in the first column and a word after it. The word
// selects MouseMode or Mapping by its first 9 or 7 characters ignoring case;
// any other header keeps the section.
bool readSectionHeader(const char* line, SettingsSection& section);
// A key line: the key is the first word before the first '=', the value
// the text after it. False without '=' or without a key.
bool readKeyLine(const char* line, char (&key)[SETTINGS_LINE_SIZE], const char*& value);
// A mapping value: five numbers "%d,%d,%d,%d,%d", each fitting 16 bits.
bool readMappingValues(const char* value, MappingValues& values);

// Reads the file into the five parameters of block and the values of every
// entry whose port name a mapping line names. Malformed lines change
// nothing; keys that are absent leave their field as it was. False, with
// nothing changed, when the file cannot be opened.
bool readSettingsFile(const char* path, MouseModeBlock& block, PortMapping* mappings, uint16_t count);

// Writes the mode section and one mapping line per entry, in order, into a
// temporary file beside it, which replaces the file once the whole text is
// written. False, with the file as it was, when a write or the close failed
// or the file could not be replaced.
bool writeSettingsFile(const char* path, const MouseModeBlock& block, const PortMapping* mappings, uint16_t count);

// Every writer of the file goes through a temporary file beside it:
// createReplacement opens it (nullptr when it cannot be created), and
// finishReplacement closes it and, when `complete` and the close succeeded,
// puts it in place of the file (which may not exist yet). False, with the
// temporary file gone and the file as it was, otherwise.
TextFile* createReplacement(const char* path);
bool finishReplacement(TextFile* replacement, const char* path, bool complete);

// The lines of the file, in the order they appear: the [MouseMode] section
// with the five parameters, an empty line and the [Mapping] header, then one
// line per panel. Each returns false once a write failed.
bool writeModeSection(TextFile* file, const MouseModeBlock& block);
bool writeMappingHeader(TextFile* file);
bool writeMappingLine(TextFile* file, const char* portName, const MappingValues& values);
