// The machine's internals, shared by its source files and pc/sim.
#pragma once
#include <deque>
#include <stdexcept>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/instances.h"
#include "sim/kbc8042.h"
#include "sim/machine.h"
#include "sim/pic8259.h"
#include "sim/uart8250.h"

namespace sim {

// A program's exit (function 4Ch) or its terminate-and-stay-resident call:
// unwinds to the point that started it.
struct ProgramExit {
    int code;
    bool resident;
};

struct PortRange {
    uint16_t first, count;
    std::function<uint8_t(uint16_t)> read;
    std::function<void(uint16_t, uint8_t)> write;
};

struct SystemRoutine {
    std::string name;
    std::function<void(Regs&)> routine;
};

struct ProgramEntry {
    ProgramMain main;
    std::string directory; // DOS directory it is installed in, with trailing backslash
};

struct OpenFile {
    int fd;
};

// A drive letter's host directory and the current directory DOS keeps for it.
struct Drive {
    std::string host;
    std::string currentDirectory; // without drive and leading backslash, upper case
};

struct Machine::Impl {
    explicit Impl(Machine& m);

    Machine& machine;
    std::vector<uint8_t> memory;
    std::unique_ptr<Pic8259Pair> pic;
    std::unique_ptr<Uart8250> uarts[2];
    std::unique_ptr<Kbc8042> kbc;
    std::unique_ptr<VideoAdapter> video;
    std::vector<PortRange> ports;
    std::vector<SystemRoutine> systemRoutines;
    InstanceTable instances;
    std::map<std::string, ProgramEntry> programs;
    std::deque<uint16_t> keys;
    std::string console;      // standard output of every program, in order
    std::string errorConsole; // standard error
    std::map<char, Drive> drives; // by upper-case letter
    char currentDrive = 'C';
    std::vector<std::string> tempDirectories;
    std::map<int16_t, OpenFile> files;
    uint16_t lastDosError = 0;
    uint16_t cursorShape = 0x0607;
    uint8_t pendingScanCode = 0; // the second byte of an extended key read through DOS
    uint16_t cursorPosition = 0; // row << 8 | column, from 0

    // pc/sim reaches these:
    uint8_t* farBytes(FarPtr p, uint16_t length);
    void runSystemInterrupt(uint8_t vector, Regs& regs);
    void installBios();
    void installFont();
    // The BIOS text output DOS writes the console through: at the cursor in a
    // text mode, scrolling at the bottom; nothing shows in a graphics mode.
    void teletype(const char* text, size_t count);
    void clearTextScreen(uint8_t mode);
    void setUpDrive();
    void removeTemporaryDrive();
    void updateTicks();
    uint16_t takeKey();
    std::string hostPathOf(const std::string& dosPath) const;
    std::string findHostPath(const std::string& dosPath) const;
    // DOS path to its components, upper-cased, with . and .. resolved; false
    // when it names a missing drive.
    bool dosComponents(const std::string& dosPath, char& drive, std::vector<std::string>& parts) const;
    uint16_t exec(const std::string& path, const std::string& tail, uint8_t* exitCode);
};

} // namespace sim
