// KORIN's side of korin.ini: read it into the mode block and the panel
// records, write it back from them, and the loader that installation runs.
#pragma once

// A missing file gives the defaults. Malformed lines change nothing; keys
// that are absent leave their field as it was. Clears the touch state.
void readSettings(const char* path);
// Writes nothing when the file cannot be created.
void writeSettings(const char* path);
// Path rule, read, range checks, rewrite: once, before the callbacks run.
void loadSettings(const char* argv0);
