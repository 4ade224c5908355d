// See settings_fake.h.
#include "settings_fake.h"

#include <cstdlib>
#include <cstring>

#include "pc/dos.h"
#include "pc/memory.h"

namespace settingsfake {

std::map<std::string, std::vector<uint8_t>> files;

namespace {
struct Open {
    bool used = false;
    bool writing = false;
    std::string path;
    size_t at = 0;
};
Open handles[8];
uint16_t lastError;
std::vector<const void*> nearObjects;
} // namespace

void reset()
{
    files.clear();
    for (Open& h : handles)
        h = Open{};
    nearObjects.clear();
}

bool creatable(const char* path) { return *path && !strchr(path, '*') && !strchr(path, '?'); }

std::vector<uint8_t> withLineEnds(const uint8_t* file, size_t size, const char* end)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < size; ++i) {
        if (file[i] == '\n')
            out.insert(out.end(), end, end + strlen(end));
        else if (file[i] != '\r')
            out.push_back(file[i]);
    }
    return out;
}

} // namespace settingsfake

using namespace settingsfake;

namespace {

int16_t take(const char* path, bool writing)
{
    for (int16_t i = 0; i < 8; ++i) {
        if (!handles[i].used) {
            handles[i] = Open{true, writing, path, 0};
            return int16_t(i + 5); // past the standard handles
        }
    }
    lastError = DOS_TOO_MANY_OPEN_FILES;
    return -1;
}

Open* slot(int16_t handle)
{
    int16_t i = int16_t(handle - 5);
    if (i < 0 || i >= 8 || !handles[i].used)
        abort(); // the text file layer used a handle it does not hold
    return &handles[i];
}

} // namespace

int16_t dosOpen(const char* path, uint8_t access)
{
    if (!files.count(path)) {
        lastError = DOS_FILE_NOT_FOUND;
        return -1;
    }
    return take(path, access != DOS_READ);
}

int16_t dosCreate(const char* path)
{
    if (!creatable(path)) {
        lastError = DOS_PATH_NOT_FOUND;
        return -1;
    }
    files[path].clear();
    return take(path, true);
}

int16_t dosRead(int16_t handle, void* buffer, uint16_t count)
{
    Open* h = slot(handle);
    const std::vector<uint8_t>& data = files[h->path];
    size_t n = std::min<size_t>(count, data.size() - std::min(h->at, data.size()));
    if (n)
        memcpy(buffer, data.data() + h->at, n);
    h->at += n;
    return int16_t(n);
}

int16_t dosWrite(int16_t handle, const void* buffer, uint16_t count)
{
    if (handle < 5)
        return int16_t(count); // console
    Open* h = slot(handle);
    if (!h->writing)
        abort();
    const uint8_t* b = static_cast<const uint8_t*>(buffer);
    files[h->path].insert(files[h->path].end(), b, b + count);
    return int16_t(count);
}

int16_t dosClose(int16_t handle)
{
    slot(handle)->used = false;
    return 0;
}

int16_t dosDelete(const char* path)
{
    for (const Open& h : handles) {
        if (h.used && h.path == path)
            abort(); // DOS would refuse: the file is open
    }
    if (!files.erase(path)) {
        lastError = DOS_FILE_NOT_FOUND;
        return -1;
    }
    return 0;
}

int16_t dosRename(const char* from, const char* to)
{
    if (!files.count(from) || files.count(to)) {
        lastError = files.count(to) ? DOS_ACCESS_DENIED : DOS_FILE_NOT_FOUND;
        return -1;
    }
    files[to] = std::move(files[from]);
    files.erase(from);
    return 0;
}

uint16_t dosLastError() { return lastError; }

uint16_t nearOffsetOf(const void* object)
{
    for (size_t i = 0; i < nearObjects.size(); ++i)
        if (nearObjects[i] == object)
            return uint16_t(i + 1);
    nearObjects.push_back(object);
    return uint16_t(nearObjects.size());
}

void* nearPointerAt(uint16_t offset)
{
    if (offset == 0 || offset > nearObjects.size())
        abort();
    return const_cast<void*>(nearObjects[offset - 1]);
}
