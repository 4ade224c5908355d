// The simulated PC's DOS: drives C: and D: on host directories, the current
// drive and each drive's current directory, files, and running programs as
// instances (exec, exit, stay resident).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pc/dos.h"
#include "pc/program.h"
#include "sim/machine_impl.h"

namespace sim {
namespace {

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(toupper(uint8_t(c)));
    return s;
}

std::vector<std::string> splitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

// The entry of `directory` whose name equals `name` ignoring case, or "".
std::string findEntry(const std::string& directory, const std::string& name)
{
    DIR* d = opendir(directory.c_str());
    if (!d)
        return "";
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

} // namespace

static std::string temporaryDirectory(std::vector<std::string>& made)
{
    char pattern[] = "/tmp/simdrive-XXXXXX";
    if (!mkdtemp(pattern))
        throw MachineFault("cannot create a directory for a drive");
    made.push_back(pattern);
    return pattern;
}

void Machine::Impl::setUpDrive()
{
    const Config& config = machine.config();
    drives['C'].host = config.driveC.empty() ? temporaryDirectory(tempDirectories) : config.driveC;
    if (config.driveDPresent)
        drives['D'].host = config.driveD.empty() ? temporaryDirectory(tempDirectories) : config.driveD;
}

void Machine::Impl::removeTemporaryDrive()
{
    for (auto& f : files)
        close(f.second.fd);
    files.clear();
    for (const std::string& dir : tempDirectories) {
        std::string command = "rm -rf '" + dir + "'";
        if (system(command.c_str()) != 0)
            continue;
    }
}

static char driveLetterOf(const std::string& dosPath, char currentDrive)
{
    return dosPath.size() >= 2 && dosPath[1] == ':' ? char(toupper(uint8_t(dosPath[0]))) : currentDrive;
}

// A path without a leading backslash starts at its drive's current directory.
bool Machine::Impl::dosComponents(const std::string& dosPath, char& drive,
                                  std::vector<std::string>& out) const
{
    drive = driveLetterOf(dosPath, currentDrive);
    auto it = drives.find(drive);
    if (it == drives.end())
        return false;
    std::string path = dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath.substr(2) : dosPath;
    std::vector<std::string> parts;
    if (path.empty() || (path[0] != '\\' && path[0] != '/'))
        parts = splitComponents(it->second.currentDirectory);
    for (const std::string& p : splitComponents(path)) {
        if (p == ".")
            continue;
        if (p == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(upper(p));
    }
    out = parts;
    return true;
}

// Existing components keep their host spelling; new ones are upper case, as
// DOS writes them. With mustExist, a missing component gives "".
static std::string mapToHost(const Machine::Impl& impl, const std::string& dosPath, bool mustExist)
{
    char drive;
    std::vector<std::string> parts;
    if (!impl.dosComponents(dosPath, drive, parts))
        return "";
    std::string host = impl.drives.at(drive).host;
    for (const std::string& p : parts) {
        std::string existing = findEntry(host, p);
        if (existing.empty() && mustExist)
            return "";
        host += "/" + (existing.empty() ? p : existing);
    }
    return host;
}

std::string Machine::Impl::hostPathOf(const std::string& dosPath) const
{
    return mapToHost(*this, dosPath, false);
}

std::string Machine::Impl::findHostPath(const std::string& dosPath) const
{
    return mapToHost(*this, dosPath, true);
}

std::string Machine::hostPath(const std::string& dosPath) const { return impl_->hostPathOf(dosPath); }

std::string Machine::readFile(const std::string& dosPath) const
{
    std::string host = impl_->findHostPath(dosPath);
    if (host.empty())
        return "";
    std::ifstream in(host, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Machine::writeFile(const std::string& dosPath, const std::string& contents)
{
    std::ofstream out(impl_->hostPathOf(dosPath), std::ios::binary | std::ios::trunc);
    out << contents;
}

void Machine::addProgram(const std::string& name, ProgramMain main, const std::string& directory)
{
    impl_->programs[upper(name)] = ProgramEntry{main, upper(directory)};
}

RunResult Machine::run(const std::string& commandLine)
{
    size_t space = commandLine.find(' ');
    std::string path = commandLine.substr(0, space);
    std::string tail = space == std::string::npos ? "" : commandLine.substr(space);
    size_t before = impl_->console.size();
    size_t errorsBefore = impl_->errorConsole.size();
    int residentBefore = residentCount();
    RunResult result;
    uint8_t code = 0;
    uint16_t error = impl_->exec(path, tail, &code);
    result.started = error == 0;
    result.exitCode = code;
    result.resident = residentCount() > residentBefore;
    result.output = impl_->console.substr(before);
    result.errorOutput = impl_->errorConsole.substr(errorsBefore);
    return result;
}

uint16_t Machine::exec(const std::string& path, const std::string& tail, uint8_t* exitCode)
{
    return impl_->exec(path, tail, exitCode);
}

uint16_t Machine::Impl::exec(const std::string& path, const std::string& tail, uint8_t* exitCode)
{
    // The program is found by its name; where it lives is its installed directory.
    std::vector<std::string> parts = splitComponents(path.size() >= 2 && path[1] == ':' ? path.substr(2) : path);
    std::string file = parts.empty() ? "" : upper(parts.back());
    std::string name = file.substr(0, file.find('.'));
    auto program = programs.find(name);
    if (name.empty() || program == programs.end()) {
        lastDosError = 2;
        return 2;
    }
    if (machine.config().processor != Processor::I386) {
        std::string message = processorRequiredMessage;
        console += message.substr(0, message.find('$'));
        *exitCode = PROCESSOR_EXIT_CODE;
        return 0;
    }
    int child = instances.create(name);
    if (child < 0) {
        lastDosError = 8;
        return 8;
    }

    std::vector<std::string> args{program->second.directory + name + ".EXE"};
    std::istringstream words(tail);
    for (std::string w; words >> w;)
        args.push_back(w);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = machine.config().environment;
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int code = 0;
    bool resident = false;
    {
        FlagSet enabled(machine, true);
        InstanceScope scope(instances, child);
        try {
            code = program->second.main(int(args.size()), argv.data(), envp.data());
        } catch (const ProgramExit& exit) {
            code = exit.code;
            resident = exit.resident;
        }
    }
    if (resident)
        instances.setResident(child);
    else
        instances.release(child);
    *exitCode = uint8_t(code);
    return 0;
}

namespace {

int16_t fail(Machine::Impl& impl, uint16_t code)
{
    impl.lastDosError = code;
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

int16_t addFile(Machine::Impl& impl, int fd)
{
    auto& files = impl.files;
    for (int16_t h = 5; h < 20; ++h) {
        if (!files.count(h)) {
            files[h] = OpenFile{fd};
            return h;
        }
    }
    ::close(fd);
    return fail(impl, 4);
}

} // namespace

void Machine::dosExit(uint8_t code)
{
    throw ProgramExit{code, false};
}

void Machine::dosKeepResident(uint16_t paragraphs, uint8_t code)
{
    if (config_.refuseResident)
        return;
    throw ProgramExit{code, true};
}

int16_t Machine::dosOpen(const char* path, uint8_t access)
{
    std::string host = impl_->findHostPath(path);
    if (host.empty())
        return fail(*impl_, 2);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return fail(*impl_, 5);
    int flags = access == DOS_WRITE ? O_WRONLY : access == DOS_READ_WRITE ? O_RDWR : O_RDONLY;
    int fd = ::open(host.c_str(), flags);
    if (fd < 0)
        return fail(*impl_, errorOf(errno));
    return addFile(*impl_, fd);
}

int16_t Machine::dosCreate(const char* path)
{
    std::string host = impl_->hostPathOf(path);
    if (host.empty())
        return fail(*impl_, 3);
    int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return fail(*impl_, errno == ENOENT ? 3 : errorOf(errno));
    return addFile(*impl_, fd);
}

int16_t Machine::dosRead(int16_t handle, void* buffer, uint16_t count)
{
    if (handle == DOS_STDIN)
        return 0;
    auto it = impl_->files.find(handle);
    if (it == impl_->files.end())
        return fail(*impl_, 6);
    ssize_t n = ::read(it->second.fd, buffer, count);
    return n < 0 ? fail(*impl_, 5) : int16_t(n);
}

int16_t Machine::dosWrite(int16_t handle, const void* buffer, uint16_t count)
{
    if (handle == DOS_STDOUT || handle == DOS_STDERR) {
        std::string& out = handle == DOS_STDOUT ? impl_->console : impl_->errorConsole;
        out.append(static_cast<const char*>(buffer), count);
        impl_->teletype(static_cast<const char*>(buffer), count);
        return int16_t(count);
    }
    auto it = impl_->files.find(handle);
    if (it == impl_->files.end())
        return fail(*impl_, 6);
    ssize_t n = ::write(it->second.fd, buffer, count);
    return n < 0 ? fail(*impl_, 5) : int16_t(n);
}

int16_t Machine::dosClose(int16_t handle)
{
    auto it = impl_->files.find(handle);
    if (it == impl_->files.end())
        return fail(*impl_, 6);
    ::close(it->second.fd);
    impl_->files.erase(it);
    return 0;
}

uint16_t Machine::dosLastError()
{ return impl_->lastDosError; }

uint8_t Machine::dosCurrentDrive()
{
    return uint8_t(impl_->currentDrive - 'A');
}

int16_t Machine::dosCurrentDirectory(uint8_t drive, char* buffer64)
{
    char letter = drive == 0 ? impl_->currentDrive : char('A' + drive - 1);
    auto it = impl_->drives.find(letter);
    if (it == impl_->drives.end())
        return fail(*impl_, 15);
    const std::string& dir = it->second.currentDirectory;
    size_t n = dir.size() < 63 ? dir.size() : 63;
    for (size_t i = 0; i < n; ++i)
        buffer64[i] = dir[i];
    buffer64[n] = 0;
    return 0;
}

int16_t Machine::dosSetCurrentDrive(uint8_t drive)
{
    char letter = char('A' + drive);
    if (drive >= 26 || !impl_->drives.count(letter))
        return fail(*impl_, 15);
    impl_->currentDrive = letter;
    return 0;
}

// As in DOSBox: a drive alone ("D:") keeps that drive's directory and
// succeeds; a missing drive is a path not found.
int16_t Machine::dosChangeDirectory(const char* path)
{
    std::string dosPath = path;
    char drive;
    std::vector<std::string> parts;
    if (!impl_->dosComponents(dosPath, drive, parts))
        return fail(*impl_, 3);
    std::string host = impl_->findHostPath(dosPath);
    struct stat st;
    if (dosPath.empty() || host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(*impl_, 3);
    std::string current;
    for (const std::string& p : parts)
        current += (current.empty() ? "" : "\\") + p;
    impl_->drives[drive].currentDirectory = current;
    return 0;
}

int16_t Machine::dosMakeDirectory(const char* path)
{
    std::string host = impl_->hostPathOf(path);
    if (host.empty())
        return fail(*impl_, 3);
    if (::mkdir(host.c_str(), 0755) != 0)
        return fail(*impl_, errno == ENOENT ? 3 : 5);
    return 0;
}

int16_t Machine::dosDelete(const char* path)
{
    std::string host = impl_->findHostPath(path);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0)
        return fail(*impl_, 2);
    if (S_ISDIR(st.st_mode) || ::unlink(host.c_str()) != 0)
        return fail(*impl_, 5);
    return 0;
}

// As DOS: the new name must not exist (error 5, access denied).
int16_t Machine::dosRename(const char* from, const char* to)
{
    std::string source = impl_->findHostPath(from);
    if (source.empty())
        return fail(*impl_, 2);
    if (!impl_->findHostPath(to).empty())
        return fail(*impl_, 5);
    std::string target = impl_->hostPathOf(to);
    if (target.empty())
        return fail(*impl_, 3);
    if (std::rename(source.c_str(), target.c_str()) != 0)
        return fail(*impl_, errno == ENOENT ? 3 : 5);
    return 0;
}

int16_t Machine::dosFileAttributes(const char* path)
{
    std::string host = impl_->findHostPath(path);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0)
        return fail(*impl_, 2);
    return S_ISDIR(st.st_mode) ? int16_t(DOS_ATTR_DIRECTORY) : int16_t(0x20);
}

// An extended key comes as 0 and then its scan code, as DOS delivers it.
uint8_t Machine::dosReadKeyNoEcho()
{
    if (uint8_t scan = impl_->pendingScanCode) {
        impl_->pendingScanCode = 0;
        return scan;
    }
    uint16_t key = impl_->takeKey();
    if ((key & 0xFF) == 0)
        impl_->pendingScanCode = uint8_t(key >> 8);
    return uint8_t(key);
}

} // namespace sim
