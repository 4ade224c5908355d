// Start-up in C++: constructors, argc/argv/envp from the PSP and the
// environment, programMain, exit. Runs once, so it is transient code.
#include <stdint.h>

#include "pc/dos.h"
#include "pc/memory.h"
#include "pc/program.h"

extern "C" {
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
extern char _end[];
extern char __stack_reserve[]; // its address is the value
int programMain(int argc, char** argv, char** envp);
[[noreturn]] void pcdos_start() __attribute__((section(".transient.text")));
}

namespace {

enum : uint16_t {
    PSP_MEMORY_TOP = 0x02,
    PSP_ENVIRONMENT = 0x2C,
    PSP_COMMAND_TAIL = 0x80,
    TAIL_MAX = 127,  // the tail's buffer ends at 100h
    MAX_ARGS = 64,   // words a 127-byte tail can hold
    ENV_MAX = 0x8000, // DOS environments are at most 32 KiB
    PATH_MAX = 128,
};

[[noreturn]] void notEnoughMemory() __attribute__((section(".transient.text")));

// The area past the program: argv, envp and their strings live there, not
// in static data, so a resident program does not keep them. What does not
// fit ends the program before it hooked anything, with a message.
struct Area {
    char* next;
    char* limit;
    void* take(uint16_t bytes) __attribute__((section(".transient.text")))
    {
        if (limit < next || uint16_t(limit - next) < bytes)
            notEnoughMemory();
        void* p = next;
        next += bytes;
        return p;
    }
};

inline uint16_t dataSegment()
{
    uint16_t ds;
    asm("movw %%ds, %0" : "=r"(ds));
    return ds;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where start.S put the stack: the top of the memory DOS gave (the PSP's
// word at 2 is the segment past it), at most the whole segment.
uint32_t stackTop(uint16_t psp) __attribute__((section(".transient.text")));
uint32_t stackTop(uint16_t psp)
{
    uint16_t paragraphs = uint16_t(farRead16(farPtr(psp, PSP_MEMORY_TOP)) - psp);
    return paragraphs >= 0x1000 ? 0x10000u : uint32_t(paragraphs) * 16;
}

// The command line and the environment did not fit below the stack.
void notEnoughMemory()
{
    static const char message[] = "Not enough memory for the command line and environment\r\n";
    dosWrite(DOS_STDERR, message, sizeof message - 1);
    dosExit(NOT_ENOUGH_MEMORY_EXIT_CODE);
}

} // namespace

void pcdos_start()
{
    for (void (**ctor)() = __init_array_start; ctor != __init_array_end; ++ctor)
        (*ctor)();

    uint16_t psp = dataSegment();
    Area area{_end, reinterpret_cast<char*>(stackTop(psp) - reinterpret_cast<uintptr_t>(__stack_reserve))};
    FarPtr env = farPtr(farRead16(farPtr(psp, PSP_ENVIRONMENT)), 0);

    // Complete strings up to the empty one that ends the environment.
    uint16_t envCount = 0, envBytes = 0, at = 0;
    bool envEnds = false;
    if (env.segment != 0) {
        while (at < ENV_MAX && farRead8(farAdd(env, at)) != 0) {
            while (at < ENV_MAX && farRead8(farAdd(env, at)) != 0)
                ++at;
            if (at == ENV_MAX)
                break;
            envBytes = ++at;
            ++envCount;
        }
        envEnds = at < ENV_MAX;
    }

    static char empty[1];
    char** argv = static_cast<char**>(area.take((MAX_ARGS + 2) * sizeof(char*)));
    int argc = 0;
    argv[argc++] = empty;
    // DOS 3 and later: a word count and the program's path follow.
    FarPtr path = farAdd(env, uint16_t(envBytes + 3));
    if (envEnds && farRead16(farAdd(env, uint16_t(envBytes + 1))) != 0) {
        uint16_t len = 0;
        while (len < PATH_MAX && farRead8(farAdd(path, len)) != 0)
            ++len;
        char* s = static_cast<char*>(area.take(uint16_t(len + 1)));
        farCopyIn(s, path, len);
        s[len] = 0;
        argv[0] = s;
    }
    uint8_t tailLength = farRead8(farPtr(psp, PSP_COMMAND_TAIL));
    if (tailLength > TAIL_MAX)
        tailLength = TAIL_MAX;
    char* tail = static_cast<char*>(area.take(uint16_t(tailLength + 1)));
    farCopyIn(tail, farPtr(psp, PSP_COMMAND_TAIL + 1), tailLength);
    tail[tailLength] = 0;
    for (char* c = tail; *c && argc <= MAX_ARGS;) {
        if (isBlank(*c)) {
            *c++ = 0;
            continue;
        }
        argv[argc++] = c;
        while (*c && !isBlank(*c))
            ++c;
    }
    argv[argc] = nullptr;

    char** envp = static_cast<char**>(area.take(uint16_t((envCount + 1) * sizeof(char*))));
    char* strings = static_cast<char*>(area.take(envBytes));
    farCopyIn(strings, env, envBytes);
    uint16_t n = 0;
    for (uint16_t i = 0; i < envBytes; ++n) {
        envp[n] = strings + i;
        while (strings[i])
            ++i;
        ++i;
    }
    envp[n] = nullptr;
    dosExit(uint8_t(programMain(argc, argv, envp)));
}
