// The simulated PC's DOS: drives C: and D: on host directories, the current
// drive and each drive's current directory, files, and running programs as
// instances (exec, exit, stay resident).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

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

} // namespace sim
