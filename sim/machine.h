// The simulated PC: address space, I/O bus with the device models, interrupt
// delivery, virtual clock, BIOS and DOS services, and program instances.
// Tests drive it through this interface; the suite's code reaches it only
// through the platform layer (pc/sim).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/interrupts.h"
#include "sim/clock.h"
#include "sim/interrupt_watch.h"
#include "sim/uart8250.h"
#include "sim/video.h"

namespace sim {

class Pic8259Pair;
class Kbc8042;

using ProgramMain = int (*)(int argc, char** argv, char** envp);

// What the start-up code's processor check finds.
enum class Processor { I8086, I286, I386 };

struct Config {
    Processor processor = Processor::I386; // below the 386 no program gets to run
    bool auxDevicePresent = true;   // INT 15h C204h answers with carry clear
    uint8_t videoMode = 3;          // BIOS video mode byte
    std::string driveC;             // host directory mounted as C:\ (empty: a fresh temporary one)
    bool driveDPresent = false;     // a second drive D:; every other drive is missing
    std::string driveD;             // host directory mounted as D:\ (empty: a fresh temporary one)
    std::vector<std::string> environment; // "NAME=value" strings every program gets
    Time ioCost = 1 * US;           // virtual time each platform call takes
    uint16_t uartBase[2] = {0x3F8, 0x2F8}; // where COM1 and COM2 sit on the bus
    uint8_t uartIrq[2] = {4, 3};           // and the request lines they drive
    UartChip uartChip[2] = {UartChip::I8250, UartChip::I8250}; // and which chip each one is
    bool mouseDriverPresent = true; // a mouse driver answers INT 33h; false: the vector is 0:0
    bool refuseResident = false;    // DOS refuses terminate-and-stay-resident
    // BREAK ON: DOS looks for Ctrl-Break and Ctrl-C at every INT 21h call,
    // not only at console input and output.
    bool breakOn = false;
    // Upper memory: one block of this many paragraphs at D000h, which DOS
    // links into its chain on request (DOS=UMB); 0: none.
    uint16_t upperMemoryParagraphs = 0;
    // What the video BIOS and the ports answer as; with Hercules, set videoMode 7.
    VideoAdapterKind videoAdapter = VideoAdapterKind::Vga;
};

// How DOS ended a program (function 4Dh's AH).
enum class Termination : uint8_t { Normal = 0, CtrlC = 1, CriticalError = 2, Resident = 3 };

// What a drive does when it is written or read, for the critical error tests.
enum class DriveState { Ready, WriteProtected, NotReady };

// What one run of a program left behind.
struct RunResult {
    int exitCode = 0;
    Termination termination = Termination::Normal;
    bool resident = false;      // it terminated and stayed resident
    bool started = true;        // false: no such program (DOS error 2)
    std::string output;         // standard output, as written (CR LF line ends)
    std::string errorOutput;    // standard error
};

class Machine;
// A call-out of the running program, from construction to destruction.
class CallOut {
public:
    explicit CallOut(Machine& machine);
    ~CallOut();
    CallOut(const CallOut&) = delete;
    CallOut& operator=(const CallOut&) = delete;
private:
    Machine& machine_;
};

// Thrown for faults that a real PC would crash on (a jump through a null or
// stale vector, a far access outside a program's memory): the test fails.
struct MachineFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Machine {
public:
    explicit Machine(Config config = {});
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // The machine the platform layer talks to (the last one constructed).
    static Machine& current();

    const Config& config() const { return config_; }
    Clock& clock() { return clock_; }
    Uart8250& uart(int index); // 0 = COM1 (3F8h, IRQ 4), 1 = COM2 (2F8h, IRQ 3)
    Pic8259Pair& pic();
    Kbc8042& kbc();
    VideoAdapter& video();

    // Physical memory (1 MiB) and far access that also reaches the static
    // data of program instances.
    uint8_t* physical(uint32_t address);
    uint8_t read8(FarPtr p);
    void write8(FarPtr p, uint8_t v);
    // The bytes behind a far pointer, length of them in a row (the platform
    // layer's far accesses); a MachineFault where no memory is.
    uint8_t* farBytes(FarPtr p, uint16_t length);
    // The segment of the running program instance's static data.
    uint16_t currentSegment() const;

    // I/O bus. A test can map extra ports (a second device on a shared line).
    uint8_t in(uint16_t port);
    void out(uint16_t port, uint8_t value);
    void mapPorts(uint16_t first, uint16_t count, std::function<uint8_t(uint16_t)> read,
                  std::function<void(uint16_t, uint8_t)> write);

    // CPU interrupt flag and delivery. Every platform call spends ioCost and
    // then delivers pending interrupts if the flag is set.
    bool interruptFlag() const { return interruptFlag_; }
    void setInterruptFlag(bool enabled);
    void platformCall();
    // Lets virtual time pass with the CPU idle (interrupts are delivered).
    void wait(Time duration);
    void deliverPendingInterrupts();
    // The longest stretches with the flag clear, on the virtual clock.
    InterruptOffWatch& interruptOffWatch() { return interruptOffWatch_; }

    // The interrupt vector table.
    FarCode getVectorOf(uint8_t vector);
    void setVectorOf(uint8_t vector, FarCode code);

    // Code table: far code addresses of entries, far callbacks and the
    // machine's own BIOS/DOS routines.
    FarCode codeAddress(const pcsim::EntryDescriptor& entry); // in the current instance
    FarCode systemRoutine(const std::string& name, std::function<void(Regs&)> routine);
    void callInterrupt(uint8_t vector, Regs& regs);   // INT n
    void callFar(FarCode code, Regs& regs, bool asInterrupt);
    // Call-outs and reserves of the running program, for the model of the
    // entries' private stacks (sim/entry_stacks.h).
    void beginCallOut();
    void endCallOut();
    void openEntryReserve();
    void closeEntryReserve();
    uint16_t nearCode(uint16_t (*fn)(uint16_t));
    uint16_t callNearCode(uint16_t code, uint16_t arg);

    // Programs and instances.
    // name without extension, e.g. "KORIN"; directory as DOS names it, e.g.
    // "C:\\TOUCH\\"; the memory its header asks for, the PSP included (the
    // DOS build's programs take a 64 KiB segment).
    void addProgram(const std::string& name, ProgramMain main, const std::string& directory = "C:\\",
                    uint16_t paragraphs = 0x1000);
    // Runs a program as DOS would start it from the shell ("KORIN -i"); a
    // "> FILE" at the end sends its standard output into FILE instead, as
    // the shell's redirection does, and "LH " in front loads it into upper
    // memory when it fits there, as LOADHIGH does.
    RunResult run(const std::string& commandLine);
    // Runs a program from inside another one (DOS exec, by the path as the
    // caller gives it); used by pc/sim. The child's exit code and how it
    // ended are left for function 4Dh.
    uint16_t exec(const std::string& path, const std::string& tail, uint8_t* exitCode, Termination* how);
    int residentCount() const;

    // Drives C: and D: on the host; a path without a drive is on the current one.
    std::string hostPath(const std::string& dosPath) const;
    std::string readFile(const std::string& dosPath) const;
    void writeFile(const std::string& dosPath, const std::string& contents);

    // Files and drives that refuse: a read-only file (its attribute), a
    // write-protected or not-ready drive (a critical error, INT 24h), and a
    // drive with only so many bytes left (writes come back short; negative:
    // no limit).
    void setReadOnly(const std::string& dosPath, bool readOnly);
    void setDriveState(char drive, DriveState state);
    void setFreeBytes(char drive, long long bytes);

    // Keyboard: keys for INT 16h (scan << 8 | ascii), and console input.
    void typeKey(uint16_t key);
    // Ctrl held down while a key goes through the keyboard controller, as
    // the keyboard interrupt sees it: Ctrl-Break (the BIOS calls INT 1Bh and
    // leaves 0000h in the buffer) or Ctrl-C (03h in the buffer).
    void pressCtrlBreak();
    void pressCtrlC();
    // Everything written to standard output since the machine started.
    const std::string& console() const;
    // The text cursor as INT 10h left it: shape (start << 8 | end) and
    // position (row << 8 | column, from 0).
    uint16_t cursorShape() const;
    uint16_t cursorPosition() const;

    // DOS services as INT 21h gives them to the running program, with DOS's
    // error codes; the platform layer's DOS calls (pc/dos.h) forward here.
    [[noreturn]] void dosExit(uint8_t code);
    void dosKeepResident(uint16_t paragraphs, uint8_t code);
    int16_t dosOpen(const char* path, uint8_t access);
    int16_t dosCreate(const char* path);
    int16_t dosRead(int16_t handle, void* buffer, uint16_t count);
    int16_t dosWrite(int16_t handle, const void* buffer, uint16_t count);
    int16_t dosClose(int16_t handle);
    uint16_t dosLastError();
    uint8_t dosCurrentDrive();
    int16_t dosCurrentDirectory(uint8_t drive, char* buffer64);
    int16_t dosSetCurrentDrive(uint8_t drive);
    int16_t dosChangeDirectory(const char* path);
    int16_t dosMakeDirectory(const char* path);
    int16_t dosDelete(const char* path);
    int16_t dosRename(const char* from, const char* to);
    int16_t dosFileAttributes(const char* path);
    int16_t dosFullPath(const char* path, char* buffer128);
    int16_t dosAllocate(uint16_t paragraphs, uint16_t& segment);
    int16_t dosFree(uint16_t segment);
    int16_t dosResize(uint16_t segment, uint16_t paragraphs);
    uint16_t dosLargestFreeBlock();
    uint16_t dosAllocationStrategy();
    void dosSetAllocationStrategy(uint16_t strategy);
    bool dosUpperMemoryLinked();
    int16_t dosLinkUpperMemory(bool linked);
    void dosFreeEnvironment();
    // The running program's resident part now answers at `segment` (its
    // first memory goes back to DOS when it ends).
    void moveProgram(uint16_t segment);
    uint8_t dosReadKeyNoEcho();

    // Internal: used by pc/sim.
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    Config config_;
    Clock clock_;
    bool interruptFlag_ = true;
    InterruptOffWatch interruptOffWatch_{clock_};
    std::unique_ptr<Impl> impl_;
};

// Sets the interrupt flag for a scope (a BIOS routine that waits with
// interrupts enabled) and puts it back.
class FlagSet {
public:
    FlagSet(Machine& m, bool enabled) : m_(m), saved_(m.interruptFlag()) { m_.setInterruptFlag(enabled); }
    ~FlagSet() { m_.setInterruptFlag(saved_); }
private:
    Machine& m_;
    bool saved_;
};

} // namespace sim
