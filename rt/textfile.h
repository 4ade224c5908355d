// Text-mode files over DOS handles: lines end in CR LF on disk and in "\n"
// in the program. A small fixed number of files can be open at once.
#pragma once
#include <stdint.h>

enum : uint8_t { RT_MAX_TEXT_FILES = 2 };

struct TextFile;

// nullptr when the file cannot be opened or created, or all slots are in use.
TextFile* openTextFile(const char* path);   // for reading
TextFile* createTextFile(const char* path); // for writing, created or truncated

// Reads at most size - 1 characters, up to and including a line end, and
// terminates the buffer; a longer line arrives in pieces. A line ends in
// CR LF, LF, CR or LF CR (files edited elsewhere), each arriving as one
// "\n"; Ctrl-Z ends the file as in DOS text mode.
// Returns false at the end of the file when nothing was read.
bool readLine(TextFile* file, char* buffer, uint16_t size);

// Output is buffered and reaches the file when the buffer fills and at close.
// Writes text ("\n" goes out as CR LF); false once a write failed.
bool writeText(TextFile* file, const char* text);
// Formatted as formatTo does; returns the number of characters formatted,
// or -1 when a write failed.
int printTo(TextFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Writes what is buffered and closes the file and its slot. False when a
// write or the close failed.
bool closeTextFile(TextFile* file);
