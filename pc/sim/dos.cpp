// Platform layer over the simulated PC: DOS services.
#include "pc/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "sim/machine_impl.h"

namespace {

sim::Machine& machine() { return sim::Machine::current(); }
sim::Machine::Impl& impl() { return machine().impl(); }

int16_t fail(uint16_t code)
{
    impl().lastDosError = code;
    return -1;
}

uint16_t errorOf(int e)
{
    switch (e) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    default: return 5;
    }
}

int16_t addFile(int fd)
{
    auto& files = impl().files;
    for (int16_t h = 5; h < 20; ++h) {
        if (!files.count(h)) {
            files[h] = sim::OpenFile{fd};
            return h;
        }
    }
    close(fd);
    return fail(4);
}

} // namespace

void dosExit(uint8_t code)
{
    machine().platformCall();
    throw sim::ProgramExit{code, false};
}

void dosKeepResident(uint16_t paragraphs, uint8_t code)
{
    machine().platformCall();
    if (machine().config().refuseResident)
        return;
    throw sim::ProgramExit{code, true};
}

// The simulated programs have no environment block of their own.
void dosFreeEnvironment() { machine().platformCall(); }

uint16_t staticDataEnd()
{
    return uint16_t(sim::InstanceTable::DATA_BASE + sim::InstanceTable::regionSize());
}

uint16_t dosExec(const char* path, const char* commandTail, uint8_t* exitCode)
{
    machine().platformCall();
    uint8_t code = 0;
    uint16_t error = machine().exec(path, commandTail ? commandTail : "", &code);
    if (exitCode)
        *exitCode = code;
    return error;
}

int16_t dosOpen(const char* path, uint8_t access)
{
    machine().platformCall();
    std::string host = impl().findHostPath(path);
    if (host.empty())
        return fail(2);
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return fail(5);
    int flags = access == DOS_WRITE ? O_WRONLY : access == DOS_READ_WRITE ? O_RDWR : O_RDONLY;
    int fd = open(host.c_str(), flags);
    if (fd < 0)
        return fail(errorOf(errno));
    return addFile(fd);
}

int16_t dosCreate(const char* path)
{
    machine().platformCall();
    std::string host = impl().hostPathOf(path);
    if (host.empty())
        return fail(3);
    int fd = open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return fail(errno == ENOENT ? 3 : errorOf(errno));
    return addFile(fd);
}

int16_t dosRead(int16_t handle, void* buffer, uint16_t count)
{
    machine().platformCall();
    if (handle == DOS_STDIN)
        return 0;
    auto it = impl().files.find(handle);
    if (it == impl().files.end())
        return fail(6);
    ssize_t n = read(it->second.fd, buffer, count);
    return n < 0 ? fail(5) : int16_t(n);
}

int16_t dosWrite(int16_t handle, const void* buffer, uint16_t count)
{
    machine().platformCall();
    if (handle == DOS_STDOUT || handle == DOS_STDERR) {
        std::string& out = handle == DOS_STDOUT ? impl().console : impl().errorConsole;
        out.append(static_cast<const char*>(buffer), count);
        return int16_t(count);
    }
    auto it = impl().files.find(handle);
    if (it == impl().files.end())
        return fail(6);
    ssize_t n = write(it->second.fd, buffer, count);
    return n < 0 ? fail(5) : int16_t(n);
}

int16_t dosClose(int16_t handle)
{
    machine().platformCall();
    auto it = impl().files.find(handle);
    if (it == impl().files.end())
        return fail(6);
    close(it->second.fd);
    impl().files.erase(it);
    return 0;
}

uint16_t dosLastError() { return impl().lastDosError; }

uint8_t dosCurrentDrive() { return 2; }

int16_t dosCurrentDirectory(uint8_t drive, char* buffer64)
{
    machine().platformCall();
    if (drive != 0 && drive != 3)
        return fail(15);
    const std::string& dir = impl().currentDirectory;
    size_t n = dir.size() < 63 ? dir.size() : 63;
    for (size_t i = 0; i < n; ++i)
        buffer64[i] = dir[i];
    buffer64[n] = 0;
    return 0;
}

int16_t dosMakeDirectory(const char* path)
{
    machine().platformCall();
    std::string host = impl().hostPathOf(path);
    if (host.empty())
        return fail(3);
    if (mkdir(host.c_str(), 0755) != 0)
        return fail(errno == ENOENT ? 3 : 5);
    return 0;
}

int16_t dosFileAttributes(const char* path)
{
    machine().platformCall();
    std::string host = impl().findHostPath(path);
    struct stat st;
    if (host.empty() || stat(host.c_str(), &st) != 0)
        return fail(2);
    return S_ISDIR(st.st_mode) ? int16_t(DOS_ATTR_DIRECTORY) : int16_t(0x20);
}

uint8_t dosReadKeyNoEcho()
{
    machine().platformCall();
    return uint8_t(impl().takeKey());
}

void dosIdle()
{
    sim::FlagSet enabled(machine(), true);
    machine().wait(sim::MS);
}
