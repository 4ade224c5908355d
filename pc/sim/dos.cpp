// Platform layer over the simulated PC: DOS services, forwarded to the
// machine's DOS.
#include "pc/dos.h"

#include "sim/instances.h"
#include "sim/machine.h"

namespace {

sim::Machine& machine() { return sim::Machine::current(); }

} // namespace

void dosFreeEnvironment()
{
    machine().platformCall();
    machine().dosFreeEnvironment();
}

// The simulated program's state is addressed by segment: nothing to copy.
void dosMoveResidentPart(uint16_t segment)
{
    machine().platformCall();
    machine().moveProgram(segment);
}

int16_t dosAllocate(uint16_t paragraphs, uint16_t& segment)
{
    machine().platformCall();
    return machine().dosAllocate(paragraphs, segment);
}

int16_t dosFree(uint16_t segment)
{
    machine().platformCall();
    return machine().dosFree(segment);
}

uint16_t dosLargestFreeBlock()
{
    machine().platformCall();
    return machine().dosLargestFreeBlock();
}

uint16_t dosAllocationStrategy()
{
    machine().platformCall();
    return machine().dosAllocationStrategy();
}

void dosSetAllocationStrategy(uint16_t strategy)
{
    machine().platformCall();
    machine().dosSetAllocationStrategy(strategy);
}

bool dosUpperMemoryLinked()
{
    machine().platformCall();
    return machine().dosUpperMemoryLinked();
}

int16_t dosLinkUpperMemory(bool linked)
{
    machine().platformCall();
    return machine().dosLinkUpperMemory(linked);
}

uint16_t staticDataEnd()
{
    return uint16_t(sim::InstanceTable::DATA_BASE + sim::InstanceTable::regionSize());
}

uint16_t dosExec(const char* path, const char* commandTail, ChildEnd* end)
{
    machine().platformCall();
    uint8_t code = 0;
    sim::Termination how = sim::Termination::Normal;
    uint16_t error = machine().exec(path, commandTail ? commandTail : "", &code, &how);
    if (end && error == 0)
        *end = ChildEnd{code, uint8_t(how)};
    return error;
}

void dosExit(uint8_t code)
{
    machine().platformCall();
    machine().dosExit(code);
}

void dosKeepResident(uint16_t paragraphs, uint8_t code)
{
    machine().platformCall();
    machine().dosKeepResident(paragraphs, code);
}

int16_t dosOpen(const char* path, uint8_t access)
{
    machine().platformCall();
    return machine().dosOpen(path, access);
}

int16_t dosCreate(const char* path)
{
    machine().platformCall();
    return machine().dosCreate(path);
}

int16_t dosRead(int16_t handle, void* buffer, uint16_t count)
{
    machine().platformCall();
    return machine().dosRead(handle, buffer, count);
}

int16_t dosWrite(int16_t handle, const void* buffer, uint16_t count)
{
    machine().platformCall();
    return machine().dosWrite(handle, buffer, count);
}

int16_t dosClose(int16_t handle)
{
    machine().platformCall();
    return machine().dosClose(handle);
}

uint16_t dosLastError() { return machine().dosLastError(); }

uint8_t dosCurrentDrive()
{
    machine().platformCall();
    return machine().dosCurrentDrive();
}

int16_t dosCurrentDirectory(uint8_t drive, char* buffer64)
{
    machine().platformCall();
    return machine().dosCurrentDirectory(drive, buffer64);
}

int16_t dosSetCurrentDrive(uint8_t drive)
{
    machine().platformCall();
    return machine().dosSetCurrentDrive(drive);
}

int16_t dosChangeDirectory(const char* path)
{
    machine().platformCall();
    return machine().dosChangeDirectory(path);
}

int16_t dosMakeDirectory(const char* path)
{
    machine().platformCall();
    return machine().dosMakeDirectory(path);
}

int16_t dosDelete(const char* path)
{
    machine().platformCall();
    return machine().dosDelete(path);
}

int16_t dosRename(const char* from, const char* to)
{
    machine().platformCall();
    return machine().dosRename(from, to);
}

int16_t dosFileAttributes(const char* path)
{
    machine().platformCall();
    return machine().dosFileAttributes(path);
}

int16_t dosFullPath(const char* path, char* buffer128)
{
    machine().platformCall();
    return machine().dosFullPath(path, buffer128);
}

uint8_t dosReadKeyNoEcho()
{
    machine().platformCall();
    return machine().dosReadKeyNoEcho();
}

void dosIdle()
{
    sim::FlagSet enabled(machine(), true);
    machine().wait(sim::MS);
}
