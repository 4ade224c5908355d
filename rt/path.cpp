// Splitting a DOS path into its parts.
#include "rt/path.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Copies [begin, end) into out (size bytes), truncating; returns true when
// the part is not empty.
bool putPart(const char* begin, const char* end, char* out, uint16_t size)
{
    if (out != nullptr) {
        uint16_t n = 0;
        for (const char* p = begin; p < end && n + 1 < size; ++p)
            out[n++] = *p;
        out[n] = '\0';
    }
    return end > begin;
}

} // namespace

int splitPath(const char* path, char* drive, char* dir, char* name, char* ext)
{
    int flags = 0;
    const char* p = path;
    if (p[0] != '\0' && p[1] == ':')
        p += 2;
    if (putPart(path, p, drive, RT_MAXDRIVE))
        flags |= RT_PATH_DRIVE;

    const char* fileStart = p;
    const char* end = p;
    for (; *end != '\0'; ++end) {
        if (isSeparator(*end))
            fileStart = end + 1;
    }
    if (putPart(p, fileStart, dir, RT_MAXDIR))
        flags |= RT_PATH_DIRECTORY;

    const char* dot = end;
    bool onlyDots = true;
    for (const char* q = fileStart; q < end; ++q) {
        if (*q == '.')
            dot = q;
        else
            onlyDots = false;
        if (*q == '*' || *q == '?')
            flags |= RT_PATH_WILDCARDS;
    }
    if (onlyDots)
        dot = end;
    if (putPart(fileStart, dot, name, RT_MAXFILE))
        flags |= RT_PATH_FILENAME;
    if (putPart(dot, end, ext, RT_MAXEXT))
        flags |= RT_PATH_EXTENSION;
    return flags;
}
