// The machine's internals, shared by its source files and pc/sim.
#pragma once
#include <deque>
#include <stdexcept>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/entry_stacks.h"
#include "sim/instances.h"
#include "sim/kbc8042.h"
#include "sim/machine.h"
#include "sim/pic8259.h"
#include "sim/uart8250.h"

namespace sim {

// A program's exit (function 4Ch), its terminate-and-stay-resident call, or
// DOS ending it (Ctrl-C, a critical error answered Abort): unwinds to the
// point that started it.
struct ProgramExit {
    int code;
    Termination termination;
};

// The timer: the 8254 counts at TIMER_HZ and the BIOS ticks every
// TIMER_TICK_CYCLES of it, on IRQ 0.
constexpr uint64_t TIMER_HZ = 1193182;
constexpr uint64_t TIMER_TICK_CYCLES = 65536;
constexpr int TIMER_IRQ = 0;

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
    uint16_t paragraphs;   // what its header asks DOS for, the PSP included
};

struct OpenFile {
    int fd;
    char drive;
};

// A drive letter's host directory and the current directory DOS keeps for it.
struct Drive {
    std::string host;
    std::string currentDirectory; // without drive and leading backslash, upper case
    DriveState state = DriveState::Ready;
    long long freeBytes = -1;     // negative: as much as the host has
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
    EntryStacks entryStacks;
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
    bool ctrlDown = false;       // the keyboard interrupt's shift state
    bool breakPending = false;   // DOS's INT 1Bh saw Ctrl-Break; INT 23h at its next check
    std::set<std::string> readOnlyFiles; // host paths
    std::optional<OpenFile> redirectedOutput; // standard output of the shell's command, "> FILE"
    uint16_t allocationStrategy = 0;          // function 5801h's
    bool upperMemoryLinked = false;           // function 5803h's
    std::map<uint16_t, uint16_t> environments; // PSP -> its environment block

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
    void scheduleTimerTick(uint64_t tick); // raises IRQ 0 when the tick count reaches tick
    uint16_t takeKey();
    std::string hostPathOf(const std::string& dosPath) const;
    std::string findHostPath(const std::string& dosPath) const;
    // DOS path to its components, upper-cased, with . and .. resolved; false
    // when it names a missing drive.
    bool dosComponents(const std::string& dosPath, char& drive, std::vector<std::string>& parts) const;
    uint16_t exec(const std::string& path, const std::string& tail, uint8_t* exitCode, Termination* how);
    // Runs an installed program with argv[0] as DOS hands it to the child,
    // in memory DOS allocates for its environment and for the program (in
    // upper memory, where it fits, with loadHigh). 0, or the DOS error that
    // kept it from starting.
    uint16_t runProgram(const std::string& name, const ProgramEntry& program, const std::string& argv0,
                        const std::string& tail, uint8_t* exitCode, Termination* how, bool loadHigh = false);
    // DOS's two allocations for a program: its environment block and the
    // block of its PSP and image. 0 or the error.
    uint16_t allocateProgram(const ProgramEntry& program, uint16_t environmentBytes, bool high, uint16_t& psp,
                             uint16_t& environment);
    void installDosVectors();
    // The vector's address, or a fault when it points into freed memory.
    FarCode vectorTarget(uint8_t vector);

    // DOS's memory blocks (dos_memory.cpp). Each returns 0 or a DOS error.
    void setUpMemory();
    bool hasUpperMemory() const;
    bool isUpperMemory(uint16_t segment) const;
    void linkUpperMemory(bool linked);
    uint16_t allocateBlock(uint16_t paragraphs, uint16_t owner, uint16_t& segment, uint16_t& largest);
    uint16_t freeBlock(uint16_t segment);
    uint16_t resizeBlock(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
    void freeBlocksOf(uint16_t owner);
    void setBlockOwner(uint16_t segment, uint16_t owner);
    void nameBlock(uint16_t segment, const std::string& name);
    uint8_t* mcb(uint16_t header);
    uint16_t mcbOwner(uint16_t header);
    uint16_t mcbSize(uint16_t header);
    void writeMcb(uint16_t header, uint8_t type, uint16_t owner, uint16_t size);
    std::vector<uint16_t> areaHeaders(bool upper);
    uint16_t allocateIn(bool upper, uint16_t paragraphs, uint16_t owner, uint16_t& segment, uint16_t& largest);
    // DOS's look for Ctrl-Break and Ctrl-C at the start of an INT 21h call:
    // console calls always, the others with BREAK ON.
    void checkBreak(bool consoleCall);
    // A drive that is not ready, or write-protected for a write, is a
    // critical error: INT 24h answers Retry (asked again), Fail (the call
    // returns this DOS error code) or Abort (the program ends). 0: the drive
    // takes the call.
    uint16_t driveRefuses(char drive, bool writing);
    char driveOf(const std::string& dosPath) const;
};

} // namespace sim
