// KORIN's side of korin.ini: read it into the mode block and the panel
// records, write it back from them, and the loader that installation runs.
#pragma once
#include <stdint.h>

// Accepted ranges of the loader and the values it puts in their place.
enum : int16_t {
    DELAY_MIN = 2,
    DELAY_MAX = 300,
    DELAY_DEFAULT = 32,
    IN_PLACE_MIN = 10,
    IN_PLACE_MAX = 100,
    IN_PLACE_DEFAULT = 8, // below the accepted range, as the driver has always used it
};

enum : uint16_t { SETTINGS_LINE_SIZE = 200 };

// A missing file gives the defaults. Malformed lines change nothing; keys
// that are absent leave their field as it was. Clears the touch state.
void readSettings(const char* path);
// Writes nothing when the file cannot be created.
void writeSettings(const char* path);
// Path rule, read, range checks, rewrite: once, before the callbacks run.
void loadSettings(const char* argv0);
