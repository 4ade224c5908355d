// NOLDA's change to korin.ini: one panel's mapping line replaced, every other
// line kept as it was.
#pragma once
#include <stdint.h>

#include "settings/settings_format.h"

enum : int16_t {
    MAPPING_UPDATED = 0,
    MAPPING_NO_FILE = 1,       // no file at path: left alone
    MAPPING_WRITE_FAILED = -1, // the file is as it was before
};

// Rewrites the port's line in [Mapping] in the writer's spaced form. Every
// line of that section whose key is the port name (ignoring case) and whose
// value holds five 16-bit numbers is replaced, as the reader would apply each of
// them; a port without such a line gets one after the section header, and a
// file without the section gets it at the end. The new text goes to a
// temporary file beside the old one, which it replaces only once it was
// written whole, so a failed write loses nothing.
int16_t updateMappingLine(const char* path, const char* portName, const MappingValues& values);
