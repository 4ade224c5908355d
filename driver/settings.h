// KORIN's side of korin.ini: read it into the mode block and the panel
// records, write it back from them, and the loader that installation runs.
#pragma once

// A missing file gives the defaults. Malformed lines change nothing; keys
// that are absent leave their field as it was. Clears the touch state.
void readSettings(const char* path);
// False when the file could not be written whole; it then stays as it was.
bool writeSettings(const char* path);
// Path rule, read, range checks, rewrite: once, before the callbacks run. A
// file it cannot write is named on the console; installation goes on.
void loadSettings(const char* argv0);
