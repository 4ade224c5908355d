// The installer's paths.
#include "setup/paths.h"

#include "pc/dos.h"
#include "rt/format.h"
#include "rt/path.h"
#include "rt/text.h"

bool normalize(const char* path, PathText& out)
{
    uint16_t length = textLength(path);
    bool appendBackslash = length == 0 || path[length - 1] != ':';
    uint16_t n = 0;
    char previous = '\0';
    for (uint16_t i = 0; i <= length; ++i) {
        char c = i < length ? path[i] : appendBackslash ? '\\' : '\0';
        if (c == '\0')
            break;
        // DOS takes '/' between directories too, but in the batch lines
        // COMMAND.COM would read it as a switch.
        if (c == '/')
            c = '\\';
        if (c == '\\' && previous == '\\')
            continue;
        if (n == PATH_MAX_LENGTH) {
            out[0] = '\0';
            return false;
        }
        out[n++] = charToUpper(c);
        previous = c;
    }
    out[n] = '\0';
    return true;
}

namespace {

// A colon ends the drive letter and nothing else: after a directory it
// would leave the path without its trailing backslash and name nothing DOS
// can make.
bool colonOnlyAfterTheDrive(const char* path)
{
    for (uint16_t i = 0; path[i] != '\0'; ++i) {
        if (path[i] == ':' && i != 1)
            return false;
    }
    return true;
}

} // namespace

FullPathResult fullPath(const char* input, PathText& out)
{
    PathText typed;
    out[0] = '\0';
    if (textLength(input) > PATH_MAX_LENGTH || !normalize(input, typed))
        return FULL_PATH_TOO_LONG;
    if (!colonOnlyAfterTheDrive(typed))
        return FULL_PATH_MISPLACED_COLON;
    // The name and extension are empty because of the appended backslash:
    // what follows the drive is the directory part, whole.
    char drive[RT_MAXDRIVE];
    int parts = splitPath(typed, drive, nullptr, nullptr, nullptr);
    const char* directory = typed + textLength(drive);
    if (!(parts & RT_PATH_DRIVE))
        formatTo(drive, sizeof drive, "%c:", 'A' + dosCurrentDrive());

    char current[64];
    char letter = drive[0];
    if (letter < 'A' || letter > 'Z' || dosCurrentDirectory(uint8_t(letter - 'A' + 1), current) != 0) {
        copyText(out, sizeof out, drive);
        return FULL_PATH_NO_DRIVE;
    }

    // Room for drive, current directory, directory part and separators; the
    // normal form then has to fit PATH_MAX_LENGTH.
    char joined[RT_MAXDRIVE + sizeof current + sizeof typed + 2];
    if (!(parts & RT_PATH_DIRECTORY))
        formatTo(joined, sizeof joined, "%s\\%s\\", drive, current);
    else if (directory[0] == '\\')
        formatTo(joined, sizeof joined, "%s\\%s", drive, directory);
    else
        formatTo(joined, sizeof joined, "%s\\%s\\%s", drive, current, directory);
    return normalize(joined, out) ? FULL_PATH_OK : FULL_PATH_TOO_LONG;
}

int createPath(const char* path)
{
    PathText prefix;
    copyText(prefix, sizeof prefix, path);
    dosChangeDirectory("\\");
    char* earlier = nullptr;
    for (char* cut = findChar(prefix, '\\'); cut != nullptr; cut = findChar(cut + 1, '\\')) {
        *cut = '\0';
        if (dosChangeDirectory(prefix) != 0 && earlier != nullptr) {
            // Relative to the current directory: the last prefix reached.
            dosMakeDirectory(earlier + 1);
            if (dosChangeDirectory(prefix) != 0)
                return 1;
        }
        *cut = '\\';
        earlier = cut;
    }
    return 0;
}
