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
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/bios.h"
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

// DOS's own handlers: its INT 1Bh notes Ctrl-Break for the next check; the
// shell's INT 23h and INT 24h end the program (the latter answers Abort, as
// a user at the shell's question would), leaving every vector it hooked as
// it was.
void Machine::Impl::installDosVectors()
{
    machine.setVectorOf(BIOS_BREAK_VECTOR, machine.systemRoutine("dos break", [this](Regs&) { breakPending = true; }));
    machine.setVectorOf(DOS_BREAK_VECTOR, machine.systemRoutine("dos ctrl-c", [](Regs&) {
        throw ProgramExit{0, Termination::CtrlC};
    }));
    machine.setVectorOf(DOS_CRITICAL_ERROR_VECTOR, machine.systemRoutine("shell critical error", [this](Regs& r) {
        char text[96];
        snprintf(text, sizeof text, "\r\n%s %s drive %c\r\nAbort, Retry, Fail?",
                 uint8_t(r.di) == CRITICAL_WRITE_PROTECTED ? "Write protect error" : "Not ready error",
                 (r.ax >> 8) & CRITICAL_WRITING ? "writing" : "reading", char('A' + uint8_t(r.ax)));
        console += text;
        r.ax = uint16_t((r.ax & 0xFF00) | CRITICAL_ABORT);
    }));
}

void Machine::addProgram(const std::string& name, ProgramMain main, const std::string& directory,
                         uint16_t paragraphs)
{
    std::string dir = upper(directory);
    impl_->programs[upper(name)] = ProgramEntry{main, dir, paragraphs};
    // Installed: the file is where DOS and a PATH search look for it.
    std::string file = dir + upper(name) + ".EXE";
    std::filesystem::path host = impl_->hostPathOf(file);
    std::filesystem::create_directories(host.parent_path());
    if (!std::filesystem::exists(host))
        writeFile(file, "MZ");
}

// The shell finds the program in its directory, as along the PATH, and hands
// it its fully qualified name.
RunResult Machine::run(const std::string& command)
{
    std::string commandLine = command;
    size_t redirect = command.find('>');
    if (redirect != std::string::npos) {
        std::string file = command.substr(redirect + 1);
        file.erase(0, file.find_first_not_of(' '));
        commandLine = command.substr(0, command.find_last_not_of(' ', redirect - 1) + 1);
        int fd = ::open(impl_->hostPathOf(file).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            throw MachineFault("the shell cannot create " + file);
        impl_->redirectedOutput = OpenFile{fd, impl_->driveOf(file)};
    }
    struct EndRedirect {
        Impl& impl;
        ~EndRedirect()
        {
            if (impl.redirectedOutput)
                ::close(impl.redirectedOutput->fd);
            impl.redirectedOutput.reset();
        }
    } endRedirect{*impl_};
    bool loadHigh = upper(commandLine.substr(0, 3)) == "LH ";
    if (loadHigh)
        commandLine = commandLine.substr(commandLine.find_first_not_of(' ', 3));
    size_t space = commandLine.find(' ');
    std::string word = commandLine.substr(0, space);
    std::string tail = space == std::string::npos ? "" : commandLine.substr(space);
    std::vector<std::string> parts = splitComponents(word.size() >= 2 && word[1] == ':' ? word.substr(2) : word);
    std::string file = parts.empty() ? "" : upper(parts.back());
    std::string name = file.substr(0, file.find('.'));
    size_t before = impl_->console.size();
    size_t errorsBefore = impl_->errorConsole.size();
    RunResult result;
    auto program = impl_->programs.find(name);
    if (name.empty() || program == impl_->programs.end()) {
        result.started = false;
        return result;
    }
    uint8_t code = 0;
    int residentBefore = residentCount();
    if (impl_->runProgram(name, program->second, program->second.directory + name + ".EXE", tail, &code,
                          &result.termination, loadHigh) != 0) {
        impl_->errorConsole += "Program too big to fit in memory\r\n";
        result.started = false;
        return result;
    }
    result.exitCode = code;
    result.resident = residentCount() > residentBefore;
    result.output = impl_->console.substr(before);
    result.errorOutput = impl_->errorConsole.substr(errorsBefore);
    return result;
}

uint16_t Machine::exec(const std::string& path, const std::string& tail, uint8_t* exitCode, Termination* how)
{
    return impl_->exec(path, tail, exitCode, how);
}

// As MS-DOS's EXEC: the file must be where the path names it (no search),
// and the child gets the path as its own name exactly as the caller wrote it.
uint16_t Machine::Impl::exec(const std::string& path, const std::string& tail, uint8_t* exitCode, Termination* how)
{
    char drive;
    std::vector<std::string> parts;
    if (!dosComponents(path, drive, parts) || parts.empty()) {
        lastDosError = DOS_PATH_NOT_FOUND;
        return lastDosError;
    }
    if (uint16_t error = driveRefuses(drive, false))
        return error;
    std::string file = parts.back();
    parts.pop_back();
    std::string directory = std::string(1, drive) + ":\\";
    for (const std::string& p : parts)
        directory += p + "\\";
    std::string name = file.substr(0, file.find('.'));
    auto program = programs.find(name);
    if (program == programs.end() || program->second.directory != directory || findHostPath(path).empty()) {
        lastDosError = DOS_FILE_NOT_FOUND;
        return lastDosError;
    }
    if (instances.freeSlots() == 0) {
        lastDosError = DOS_NOT_ENOUGH_MEMORY;
        return lastDosError;
    }
    if (uint16_t error = runProgram(name, program->second, path, tail, exitCode, how)) {
        lastDosError = error;
        return error;
    }
    return 0;
}

uint16_t Machine::Impl::allocateProgram(const ProgramEntry& program, uint16_t environmentBytes, bool high,
                                        uint16_t& psp, uint16_t& environment)
{
    uint16_t largest;
    uint16_t error = allocateBlock(uint16_t((environmentBytes + 15) / 16), DOS_BLOCK_SYSTEM, environment, largest);
    if (error)
        return error;
    uint16_t strategy = allocationStrategy;
    bool linked = upperMemoryLinked;
    if (high) {
        allocationStrategy = DOS_HIGH_ONLY_FIRST_FIT;
        linkUpperMemory(true);
    }
    error = allocateBlock(program.paragraphs, DOS_BLOCK_SYSTEM, psp, largest);
    allocationStrategy = strategy;
    linkUpperMemory(linked);
    if (error) {
        freeBlock(environment);
        return error;
    }
    setBlockOwner(environment, psp);
    setBlockOwner(psp, psp);
    return 0;
}

uint16_t Machine::Impl::runProgram(const std::string& name, const ProgramEntry& program, const std::string& argv0,
                                   const std::string& tail, uint8_t* exitCode, Termination* how, bool loadHigh)
{
    *how = Termination::Normal;
    if (machine.config().processor != Processor::I386) {
        std::string message = processorRequiredMessage;
        console += message.substr(0, message.find('$'));
        *exitCode = PROCESSOR_EXIT_CODE;
        return 0;
    }

    std::vector<std::string> args{argv0};
    std::istringstream words(tail);
    for (std::string w; words >> w;)
        args.push_back(w);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = machine.config().environment;
    std::vector<char*> envp;
    size_t environmentBytes = 1 + 2 + argv0.size() + 1; // the empty string ending it, the count, the name
    for (std::string& e : environment) {
        envp.push_back(e.data());
        environmentBytes += e.size() + 1;
    }
    envp.push_back(nullptr);

    // LOADHIGH puts the program into upper memory when it fits there, and
    // else where DOS would; its environment goes where DOS puts one.
    uint16_t psp = 0, environmentBlock = 0;
    uint16_t error = DOS_NOT_ENOUGH_MEMORY;
    if (loadHigh && hasUpperMemory())
        error = allocateProgram(program, uint16_t(environmentBytes), true, psp, environmentBlock);
    if (error)
        error = allocateProgram(program, uint16_t(environmentBytes), false, psp, environmentBlock);
    if (error)
        return error;
    nameBlock(psp, name);
    environments[psp] = environmentBlock;
    int child = instances.create(name, psp);
    if (child < 0)
        throw MachineFault("no room for another program instance");

    // DOS keeps the parent's INT 22h, 23h and 24h in the child's PSP and
    // puts them back whenever the child ends; every other vector stays as
    // the child left it.
    FarCode kept[3];
    for (int i = 0; i < 3; ++i)
        kept[i] = machine.getVectorOf(uint8_t(DOS_TERMINATE_VECTOR + i));
    int code = 0;
    Termination ended = Termination::Normal;
    {
        FlagSet enabled(machine, true);
        InstanceScope scope(instances, child);
        try {
            code = program.main(int(args.size()), argv.data(), envp.data());
        } catch (const ProgramExit& exit) {
            code = exit.code;
            ended = exit.termination;
        }
    }
    for (int i = 0; i < 3; ++i)
        machine.setVectorOf(uint8_t(DOS_TERMINATE_VECTOR + i), kept[i]);
    // DOS frees what the program owns unless it stayed resident; a program
    // that moved its resident part into a block of its own lives on there.
    if (ended == Termination::Resident) {
        instances.setResident(child);
    } else {
        freeBlocksOf(psp);
        environments.erase(psp);
        if (instances.moved(child))
            instances.setResident(child);
        else
            instances.release(child);
    }
    *exitCode = uint8_t(code);
    *how = ended;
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
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case ENOTDIR: return DOS_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return DOS_TOO_MANY_OPEN_FILES;
    default: return DOS_ACCESS_DENIED;
    }
}

int16_t addFile(Machine::Impl& impl, int fd, char drive)
{
    auto& files = impl.files;
    for (int16_t h = 5; h < 20; ++h) {
        if (!files.count(h)) {
            files[h] = OpenFile{fd, drive};
            return h;
        }
    }
    ::close(fd);
    return fail(impl, DOS_TOO_MANY_OPEN_FILES);
}

} // namespace

char Machine::Impl::driveOf(const std::string& dosPath) const { return driveLetterOf(dosPath, currentDrive); }

void Machine::Impl::checkBreak(bool consoleCall)
{
    if (!consoleCall && !machine.config().breakOn)
        return;
    // DOS reads a Ctrl-C it finds next in the keyboard buffer; the 0000h
    // that Ctrl-Break left there goes with it.
    bool ctrlC = !keys.empty() && (keys.front() & 0xFF) == ASCII_CTRL_C;
    if (!breakPending && !ctrlC)
        return;
    if (ctrlC || (!keys.empty() && keys.front() == BIOS_BREAK_KEY))
        keys.pop_front();
    breakPending = false;
    console += "^C\r\n";
    Regs r{};
    machine.callInterrupt(DOS_BREAK_VECTOR, r);
}

uint16_t Machine::Impl::driveRefuses(char drive, bool writing)
{
    // A handler that answers Retry is asked again; DOS would ask forever.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        auto it = drives.find(drive);
        if (it == drives.end())
            return 0;
        DriveState state = it->second.state;
        if (state == DriveState::Ready || (state == DriveState::WriteProtected && !writing))
            return 0;
        // Ignore is not offered: DOS takes it as Fail.
        uint8_t operation = uint8_t(CRITICAL_ALLOW_FAIL | CRITICAL_ALLOW_RETRY | CRITICAL_AREA_DATA |
                                    (writing ? CRITICAL_WRITING : 0));
        Regs r{};
        r.ax = uint16_t(operation << 8 | (drive - 'A'));
        r.di = state == DriveState::WriteProtected ? CRITICAL_WRITE_PROTECTED : CRITICAL_NOT_READY;
        machine.callInterrupt(DOS_CRITICAL_ERROR_VECTOR, r);
        uint8_t answer = uint8_t(r.ax);
        if (answer == CRITICAL_RETRY)
            continue;
        if (answer == CRITICAL_ABORT)
            throw ProgramExit{0, Termination::CriticalError};
        lastDosError = DOS_FAIL_ON_INT24;
        return lastDosError;
    }
    throw MachineFault("the critical error handler answers Retry for ever");
}

void Machine::dosExit(uint8_t code)
{
    throw ProgramExit{code, Termination::Normal};
}

// Keeps `paragraphs` of the program's block from its PSP on, as function
// 31h does; the rest goes back to DOS.
void Machine::dosKeepResident(uint16_t paragraphs, uint8_t code)
{
    if (config_.refuseResident)
        return;
    uint16_t largest;
    impl_->resizeBlock(impl_->instances.pspOf(impl_->instances.current()), paragraphs, largest);
    throw ProgramExit{code, Termination::Resident};
}

void Machine::setReadOnly(const std::string& dosPath, bool readOnly)
{
    std::string host = impl_->findHostPath(dosPath);
    if (host.empty())
        throw MachineFault("read-only mark for a file that does not exist: " + dosPath);
    if (readOnly)
        impl_->readOnlyFiles.insert(host);
    else
        impl_->readOnlyFiles.erase(host);
}

void Machine::setDriveState(char drive, DriveState state)
{
    impl_->drives.at(char(toupper(uint8_t(drive)))).state = state;
}

void Machine::setFreeBytes(char drive, long long bytes)
{
    impl_->drives.at(char(toupper(uint8_t(drive)))).freeBytes = bytes;
}

int16_t Machine::dosOpen(const char* path, uint8_t access)
{
    impl_->checkBreak(false);
    if (uint16_t error = impl_->driveRefuses(impl_->driveOf(path), false))
        return fail(*impl_, error);
    std::string host = impl_->findHostPath(path);
    if (host.empty())
        return fail(*impl_, DOS_FILE_NOT_FOUND);
    struct stat st;
    if (::stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return fail(*impl_, DOS_ACCESS_DENIED);
    if (access != DOS_READ && impl_->readOnlyFiles.count(host))
        return fail(*impl_, DOS_ACCESS_DENIED);
    int flags = access == DOS_WRITE ? O_WRONLY : access == DOS_READ_WRITE ? O_RDWR : O_RDONLY;
    int fd = ::open(host.c_str(), flags);
    if (fd < 0)
        return fail(*impl_, errorOf(errno));
    return addFile(*impl_, fd, impl_->driveOf(path));
}

int16_t Machine::dosCreate(const char* path)
{
    impl_->checkBreak(false);
    if (uint16_t error = impl_->driveRefuses(impl_->driveOf(path), true))
        return fail(*impl_, error);
    std::string host = impl_->hostPathOf(path);
    if (host.empty())
        return fail(*impl_, DOS_PATH_NOT_FOUND);
    if (impl_->readOnlyFiles.count(host))
        return fail(*impl_, DOS_ACCESS_DENIED);
    int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return fail(*impl_, errno == ENOENT ? uint16_t(DOS_PATH_NOT_FOUND) : errorOf(errno));
    return addFile(*impl_, fd, impl_->driveOf(path));
}

int16_t Machine::dosRead(int16_t handle, void* buffer, uint16_t count)
{
    impl_->checkBreak(handle == DOS_STDIN);
    if (handle == DOS_STDIN)
        return 0;
    auto it = impl_->files.find(handle);
    if (it == impl_->files.end())
        return fail(*impl_, DOS_INVALID_HANDLE);
    if (uint16_t error = impl_->driveRefuses(it->second.drive, false))
        return fail(*impl_, error);
    ssize_t n = ::read(it->second.fd, buffer, count);
    return n < 0 ? fail(*impl_, DOS_ACCESS_DENIED) : int16_t(n);
}

// A full drive takes what fits and no more; DOS reports it by the count
// alone, without an error.
int16_t Machine::dosWrite(int16_t handle, const void* buffer, uint16_t count)
{
    bool redirected = handle == DOS_STDOUT && impl_->redirectedOutput;
    bool console = (handle == DOS_STDOUT && !redirected) || handle == DOS_STDERR;
    impl_->checkBreak(console);
    if (console) {
        std::string& out = handle == DOS_STDOUT ? impl_->console : impl_->errorConsole;
        out.append(static_cast<const char*>(buffer), count);
        impl_->teletype(static_cast<const char*>(buffer), count);
        return int16_t(count);
    }
    auto it = impl_->files.find(handle);
    if (!redirected && it == impl_->files.end())
        return fail(*impl_, DOS_INVALID_HANDLE);
    const OpenFile& file = redirected ? *impl_->redirectedOutput : it->second;
    if (uint16_t error = impl_->driveRefuses(file.drive, true))
        return fail(*impl_, error);
    Drive& drive = impl_->drives.at(file.drive);
    if (drive.freeBytes >= 0 && count > drive.freeBytes)
        count = uint16_t(drive.freeBytes);
    ssize_t n = ::write(file.fd, buffer, count);
    if (n < 0)
        return fail(*impl_, DOS_ACCESS_DENIED);
    if (drive.freeBytes >= 0)
        drive.freeBytes -= n;
    return int16_t(n);
}

int16_t Machine::dosClose(int16_t handle)
{
    impl_->checkBreak(false);
    auto it = impl_->files.find(handle);
    if (it == impl_->files.end())
        return fail(*impl_, DOS_INVALID_HANDLE);
    ::close(it->second.fd);
    impl_->files.erase(it);
    return 0;
}

uint16_t Machine::dosLastError()
{ return impl_->lastDosError; }

uint8_t Machine::dosCurrentDrive()
{
    impl_->checkBreak(false);
    return uint8_t(impl_->currentDrive - 'A');
}

int16_t Machine::dosCurrentDirectory(uint8_t drive, char* buffer64)
{
    impl_->checkBreak(false);
    char letter = drive == 0 ? impl_->currentDrive : char('A' + drive - 1);
    auto it = impl_->drives.find(letter);
    if (it == impl_->drives.end())
        return fail(*impl_, DOS_INVALID_DRIVE);
    const std::string& dir = it->second.currentDirectory;
    size_t n = dir.size() < 63 ? dir.size() : 63;
    for (size_t i = 0; i < n; ++i)
        buffer64[i] = dir[i];
    buffer64[n] = 0;
    return 0;
}

int16_t Machine::dosSetCurrentDrive(uint8_t drive)
{
    impl_->checkBreak(false);
    char letter = char('A' + drive);
    if (drive >= 26 || !impl_->drives.count(letter))
        return fail(*impl_, DOS_INVALID_DRIVE);
    impl_->currentDrive = letter;
    return 0;
}

// As in DOSBox: a drive alone ("D:") keeps that drive's directory and
// succeeds; a missing drive is a path not found.
int16_t Machine::dosChangeDirectory(const char* path)
{
    impl_->checkBreak(false);
    std::string dosPath = path;
    char drive;
    std::vector<std::string> parts;
    if (!impl_->dosComponents(dosPath, drive, parts))
        return fail(*impl_, DOS_PATH_NOT_FOUND);
    if (uint16_t error = impl_->driveRefuses(drive, false))
        return fail(*impl_, error);
    std::string host = impl_->findHostPath(dosPath);
    struct stat st;
    if (dosPath.empty() || host.empty() || ::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(*impl_, DOS_PATH_NOT_FOUND);
    std::string current;
    for (const std::string& p : parts)
        current += (current.empty() ? "" : "\\") + p;
    impl_->drives[drive].currentDirectory = current;
    return 0;
}

// A directory takes a cluster: on a full drive DOS answers access denied.
int16_t Machine::dosMakeDirectory(const char* path)
{
    impl_->checkBreak(false);
    char drive = impl_->driveOf(path);
    if (uint16_t error = impl_->driveRefuses(drive, true))
        return fail(*impl_, error);
    std::string host = impl_->hostPathOf(path);
    if (host.empty())
        return fail(*impl_, DOS_PATH_NOT_FOUND);
    if (impl_->drives.at(drive).freeBytes == 0)
        return fail(*impl_, DOS_ACCESS_DENIED);
    if (::mkdir(host.c_str(), 0755) != 0)
        return fail(*impl_, errno == ENOENT ? DOS_PATH_NOT_FOUND : DOS_ACCESS_DENIED);
    return 0;
}

int16_t Machine::dosDelete(const char* path)
{
    impl_->checkBreak(false);
    if (uint16_t error = impl_->driveRefuses(impl_->driveOf(path), true))
        return fail(*impl_, error);
    std::string host = impl_->findHostPath(path);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0)
        return fail(*impl_, DOS_FILE_NOT_FOUND);
    if (S_ISDIR(st.st_mode) || impl_->readOnlyFiles.count(host) || ::unlink(host.c_str()) != 0)
        return fail(*impl_, DOS_ACCESS_DENIED);
    return 0;
}

// As DOS: the new name must not exist (DOS_ACCESS_DENIED). A read-only
// file may be renamed and stays read-only.
int16_t Machine::dosRename(const char* from, const char* to)
{
    impl_->checkBreak(false);
    if (uint16_t error = impl_->driveRefuses(impl_->driveOf(from), true))
        return fail(*impl_, error);
    std::string source = impl_->findHostPath(from);
    if (source.empty())
        return fail(*impl_, DOS_FILE_NOT_FOUND);
    if (!impl_->findHostPath(to).empty())
        return fail(*impl_, DOS_ACCESS_DENIED);
    std::string target = impl_->hostPathOf(to);
    if (target.empty())
        return fail(*impl_, DOS_PATH_NOT_FOUND);
    if (std::rename(source.c_str(), target.c_str()) != 0)
        return fail(*impl_, errno == ENOENT ? DOS_PATH_NOT_FOUND : DOS_ACCESS_DENIED);
    if (impl_->readOnlyFiles.erase(source))
        impl_->readOnlyFiles.insert(target);
    return 0;
}

int16_t Machine::dosFileAttributes(const char* path)
{
    impl_->checkBreak(false);
    if (uint16_t error = impl_->driveRefuses(impl_->driveOf(path), false))
        return fail(*impl_, error);
    std::string host = impl_->findHostPath(path);
    struct stat st;
    if (host.empty() || ::stat(host.c_str(), &st) != 0)
        return fail(*impl_, DOS_FILE_NOT_FOUND);
    if (S_ISDIR(st.st_mode))
        return int16_t(DOS_ATTR_DIRECTORY);
    return int16_t(DOS_ATTR_ARCHIVE | (impl_->readOnlyFiles.count(host) ? DOS_ATTR_READ_ONLY : 0));
}

int16_t Machine::dosAllocate(uint16_t paragraphs, uint16_t& segment)
{
    impl_->checkBreak(false);
    uint16_t largest;
    uint16_t psp = impl_->instances.pspOf(impl_->instances.current());
    if (uint16_t error = impl_->allocateBlock(paragraphs, psp, segment, largest))
        return fail(*impl_, error);
    return 0;
}

int16_t Machine::dosFree(uint16_t segment)
{
    impl_->checkBreak(false);
    if (uint16_t error = impl_->freeBlock(segment))
        return fail(*impl_, error);
    return 0;
}

int16_t Machine::dosResize(uint16_t segment, uint16_t paragraphs)
{
    impl_->checkBreak(false);
    uint16_t largest;
    if (uint16_t error = impl_->resizeBlock(segment, paragraphs, largest))
        return fail(*impl_, error);
    return 0;
}

uint16_t Machine::dosLargestFreeBlock()
{
    impl_->checkBreak(false);
    uint16_t segment, largest;
    if (impl_->allocateBlock(0xFFFF, DOS_BLOCK_SYSTEM, segment, largest) == 0)
        throw MachineFault("DOS gave a block of 1 MiB");
    return largest;
}

uint16_t Machine::dosAllocationStrategy() { return impl_->allocationStrategy; }
void Machine::dosSetAllocationStrategy(uint16_t strategy) { impl_->allocationStrategy = strategy; }
bool Machine::dosUpperMemoryLinked() { return impl_->upperMemoryLinked; }

int16_t Machine::dosLinkUpperMemory(bool linked)
{
    if (!impl_->hasUpperMemory())
        return fail(*impl_, DOS_INVALID_FUNCTION);
    impl_->linkUpperMemory(linked);
    return 0;
}

void Machine::dosFreeEnvironment()
{
    uint16_t psp = impl_->instances.pspOf(impl_->instances.current());
    auto it = impl_->environments.find(psp);
    if (it == impl_->environments.end() || it->second == 0)
        return;
    impl_->freeBlock(it->second);
    it->second = 0;
}

// Interrupt vectors name the program by its segment: those that named the
// old one name the new one, as the DOS side's copy does.
void Machine::moveProgram(uint16_t segment)
{
    FlagSet disabled(*this, false);
    int current = impl_->instances.current();
    uint16_t old = impl_->instances.segmentOf(current);
    impl_->instances.move(current, segment);
    for (int v = 0; v < 256; ++v) {
        FarCode code = getVectorOf(uint8_t(v));
        if (code.segment == old)
            setVectorOf(uint8_t(v), FarCode{code.offset, segment});
    }
}

int16_t Machine::dosFullPath(const char* path, char* buffer128)
{
    impl_->checkBreak(false);
    char drive;
    std::vector<std::string> parts;
    if (!impl_->dosComponents(path, drive, parts))
        return fail(*impl_, DOS_INVALID_DRIVE);
    std::string full = std::string(1, drive) + ":";
    for (const std::string& p : parts)
        full += "\\" + p;
    if (parts.empty())
        full += "\\";
    if (full.size() >= DOS_FULL_PATH_SIZE)
        return fail(*impl_, DOS_PATH_NOT_FOUND);
    std::copy(full.begin(), full.end(), buffer128);
    buffer128[full.size()] = 0;
    return 0;
}

// An extended key comes as 0 and then its scan code, as DOS delivers it.
// Function 08h is console input: a Ctrl-C or Ctrl-Break, there first or
// arriving during the wait, runs INT 23h, and a handler that returns has
// the call start again.
uint8_t Machine::dosReadKeyNoEcho()
{
    for (;;) {
        impl_->checkBreak(true);
        if (uint8_t scan = impl_->pendingScanCode) {
            impl_->pendingScanCode = 0;
            return scan;
        }
        uint16_t key = impl_->takeKey();
        if ((key & 0xFF) == ASCII_CTRL_C || impl_->breakPending) {
            impl_->keys.push_front(key);
            continue;
        }
        if ((key & 0xFF) == 0)
            impl_->pendingScanCode = uint8_t(key >> 8);
        return uint8_t(key);
    }
}

} // namespace sim
