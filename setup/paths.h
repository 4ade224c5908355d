// The installer's paths: the normal form, the full path of what the user
// typed, and the creation of a missing directory chain.
#pragma once
#include <stdint.h>

enum : uint16_t { PATH_MAX_LENGTH = 80 };
typedef char PathText[PATH_MAX_LENGTH + 1];

// Upper case, '/' as '\', a backslash appended unless the path ends with a
// colon, and every backslash that follows another one dropped. False, with
// out empty, when the result would be longer than PATH_MAX_LENGTH.
bool normalize(const char* path, PathText& out);

enum FullPathResult : uint8_t { FULL_PATH_OK, FULL_PATH_NO_DRIVE, FULL_PATH_TOO_LONG, FULL_PATH_MISPLACED_COLON };
// The normalised absolute path (drive, directories, one trailing backslash)
// of a path as typed; a relative part starts at its drive's current
// directory. Input longer than PATH_MAX_LENGTH, or a result that would be,
// gives FULL_PATH_TOO_LONG; a colon anywhere but right after the drive
// letter ("D:\TOUCH\X:") FULL_PATH_MISPLACED_COLON. With FULL_PATH_NO_DRIVE
// (a missing drive, a drive not ready) out holds the drive alone ("Q:");
// with the other failures out is empty.
FullPathResult fullPath(const char* input, PathText& out);

// Creates the missing directories of a full path on the current drive, from
// the root down, and leaves that drive's current directory on the last one
// reached. 0, or 1 when a directory could not be entered after creating it.
int createPath(const char* path);
