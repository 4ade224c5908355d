// See setup_fake.h. Names follow MS-DOS: '\' and '/' both separate, a
// component is a name of up to 8 characters and an extension of up to 3
// (longer ones are cut, as DOS cuts them), characters DOS refuses in names
// fail the call, "." and ".." step in place and up, and a directory's path
// holds at most 63 characters (what function 47h returns in 64 bytes).
#include "setup_fake.h"

#include <cstring>

#include "pc/bios.h"
#include "pc/dos.h"
#include "rt/dos_guard.h"

namespace setupfake {

Drive drives[26];
uint8_t currentDrive;
std::vector<uint8_t> keys;
std::string output, errorOutput;

namespace {

enum : size_t { DIRECTORY_PATH_MAX = 63 };

uint16_t lastError;

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool allowedInName(char c)
{
    return uint8_t(c) > ' ' && !strchr("\"*+,./:;<=>?[\\]|", c);
}

// One component in DOS's form, or false for a name DOS refuses.
bool dosName(const std::string& part, std::string& name)
{
    size_t dot = part.find('.');
    std::string base = part.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : part.substr(dot + 1);
    if (base.empty() || (dot != std::string::npos && extension.empty()))
        return false;
    for (char c : base + extension) {
        if (!allowedInName(c))
            return false;
    }
    name.clear();
    for (char c : base.substr(0, 8))
        name += upper(c);
    if (!extension.empty()) {
        name += '.';
        for (char c : extension.substr(0, 3))
            name += upper(c);
    }
    return true;
}

std::string joined(const std::vector<std::string>& components)
{
    std::string path;
    for (const std::string& c : components)
        path += (path.empty() ? "" : "\\") + c;
    return path;
}

std::vector<std::string> split(const std::string& directory)
{
    std::vector<std::string> components;
    size_t start = 0;
    while (!directory.empty() && start <= directory.size()) {
        size_t end = directory.find('\\', start);
        if (end == std::string::npos)
            end = directory.size();
        components.push_back(directory.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// The drive and the directory components a path names, existing or not.
bool resolve(const char* path, uint8_t& drive, std::vector<std::string>& components)
{
    drive = currentDrive;
    if (path[0] != '\0' && path[1] == ':') {
        char letter = upper(path[0]);
        if (letter < 'A' || letter > 'Z')
            return false;
        drive = uint8_t(letter - 'A');
        path += 2;
    }
    if (!drives[drive].present)
        return false;
    components.clear();
    bool absolute = path[0] == '\\' || path[0] == '/';
    if (!absolute)
        components = split(drives[drive].current);
    std::string rest = absolute ? path + 1 : path;
    std::string part;
    for (size_t i = 0; i <= rest.size(); ++i) {
        char c = i < rest.size() ? rest[i] : '\0';
        if (c != '\0' && c != '\\' && c != '/') {
            part += c;
            continue;
        }
        if (part.empty()) {
            if (c != '\0')
                return false; // two separators in a row
            continue;         // a trailing separator
        }
        if (part == "..") {
            if (components.empty())
                return false;
            components.pop_back();
        } else if (part != ".") {
            std::string name;
            if (!dosName(part, name))
                return false;
            components.push_back(name);
        }
        part.clear();
    }
    return joined(components).size() <= DIRECTORY_PATH_MAX;
}

bool exists(const Drive& d, const std::vector<std::string>& components)
{
    std::vector<std::string> prefix;
    for (const std::string& c : components) {
        prefix.push_back(c);
        if (!d.directories.count(joined(prefix)))
            return false;
    }
    return true;
}

int16_t fail(uint16_t error)
{
    lastError = error;
    return -1;
}

} // namespace

void reset()
{
    for (Drive& d : drives)
        d = Drive{};
    drives[2].present = true;
    currentDrive = 2;
    keys.clear();
    output.clear();
    errorOutput.clear();
}

bool findDirectory(const char* path, uint8_t& drive, std::string& directory)
{
    std::vector<std::string> components;
    if (!resolve(path, drive, components) || !exists(drives[drive], components))
        return false;
    directory = joined(components);
    return true;
}

} // namespace setupfake

using namespace setupfake;

uint8_t dosCurrentDrive() { return currentDrive; }

int16_t dosCurrentDirectory(uint8_t drive, char* buffer64)
{
    uint8_t d = drive == 0 ? currentDrive : uint8_t(drive - 1);
    if (d >= 26 || !drives[d].present)
        return fail(DOS_INVALID_DRIVE);
    const std::string& current = drives[d].current;
    memcpy(buffer64, current.c_str(), current.size() + 1);
    return 0;
}

int16_t dosSetCurrentDrive(uint8_t drive)
{
    if (drive >= 26 || !drives[drive].present)
        return fail(DOS_INVALID_DRIVE);
    currentDrive = drive;
    return 0;
}

int16_t dosChangeDirectory(const char* path)
{
    uint8_t drive;
    std::string directory;
    if (!findDirectory(path, drive, directory))
        return fail(DOS_PATH_NOT_FOUND);
    drives[drive].current = directory;
    return 0;
}

int16_t dosMakeDirectory(const char* path)
{
    uint8_t drive;
    std::vector<std::string> components;
    if (!resolve(path, drive, components) || components.empty())
        return fail(DOS_PATH_NOT_FOUND);
    Drive& d = drives[drive];
    std::vector<std::string> parent(components.begin(), components.end() - 1);
    if (!exists(d, parent))
        return fail(DOS_PATH_NOT_FOUND);
    if (!d.directories.insert(joined(components)).second)
        return fail(DOS_ACCESS_DENIED);
    return 0;
}

// The fake user answers at once and never breaks: a key is always waiting
// (the last one gives up).
bool biosKeyAvailable() { return true; }
void dosIdle() {}
void catchBreaks() {}
void releaseBreaks() {}
bool breakRequested() { return false; }
void failCriticalErrors() {}
void releaseCriticalErrors() {}

uint8_t dosReadKeyNoEcho()
{
    if (keys.empty())
        return 0x1B; // the user gives up
    uint8_t key = keys.front();
    keys.erase(keys.begin());
    return key;
}

int16_t dosWrite(int16_t handle, const void* buffer, uint16_t count)
{
    const char* text = static_cast<const char*>(buffer);
    if (handle == DOS_STDOUT)
        output.append(text, count);
    else if (handle == DOS_STDERR)
        errorOutput.append(text, count);
    return int16_t(count);
}

uint16_t dosLastError() { return lastError; }
