// Splitting a DOS path into drive, directory, file name and extension.
#pragma once
#include <stdint.h>

// Buffer sizes for the parts, including the NUL.
enum : uint16_t { RT_MAXDRIVE = 3, RT_MAXDIR = 66, RT_MAXFILE = 9, RT_MAXEXT = 5 };

// Which parts splitPath found.
enum : int {
    RT_PATH_WILDCARDS = 0x01, // '*' or '?' in the file name or extension
    RT_PATH_EXTENSION = 0x02,
    RT_PATH_FILENAME = 0x04,
    RT_PATH_DIRECTORY = 0x08,
    RT_PATH_DRIVE = 0x10,
};

// "C:\TOUCH\KORIN.EXE" gives drive "C:", dir "\TOUCH\" (with its trailing
// separator), name "KORIN" and ext ".EXE" (with the dot). '\' and '/' both
// separate; "." and ".." as the last part are names. Each part goes into a
// buffer of the RT_MAX* size, truncated to fit; a null part is skipped.
// Missing parts are empty. Returns the RT_PATH_* flags of the parts present.
int splitPath(const char* path, char* drive, char* dir, char* name, char* ext);
