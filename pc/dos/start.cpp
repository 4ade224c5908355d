// Start-up in C++: constructors, argc/argv/envp from the PSP and the
// environment, programMain, exit. Runs once, so it is transient code.
#include <stdint.h>

#include "pc/dos.h"
#include "pc/memory.h"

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
    PSP_ENVIRONMENT = 0x2C,
    PSP_COMMAND_TAIL = 0x80,
    TAIL_MAX = 127,  // the tail's buffer ends at 100h
    MAX_ARGS = 64,   // words a 127-byte tail can hold
    ENV_MAX = 0x8000, // DOS environments are at most 32 KiB
    PATH_MAX = 128,
};

// The area past the program: argv, envp and their strings live there, not
// in static data, so a resident program does not keep them.
struct Area {
    char* next;
    char* limit;
    void* take(uint16_t bytes) __attribute__((section(".transient.text")))
    {
        if (uint16_t(limit - next) < bytes)
            return nullptr;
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

} // namespace

void pcdos_start()
{
    for (void (**ctor)() = __init_array_start; ctor != __init_array_end; ++ctor)
        (*ctor)();

    Area area{_end, reinterpret_cast<char*>(0x10000 - reinterpret_cast<uintptr_t>(__stack_reserve))};
    uint16_t psp = dataSegment();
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
    static char* none[1];
    char** argv = static_cast<char**>(area.take((MAX_ARGS + 2) * sizeof(char*)));
    int argc = 0;
    if (argv) {
        argv[argc++] = empty;
        // DOS 3 and later: a word count and the program's path follow.
        FarPtr path = farAdd(env, uint16_t(envBytes + 3));
        if (envEnds && farRead16(farAdd(env, uint16_t(envBytes + 1))) != 0) {
            uint16_t len = 0;
            while (len < PATH_MAX && farRead8(farAdd(path, len)) != 0)
                ++len;
            if (char* s = static_cast<char*>(area.take(uint16_t(len + 1)))) {
                farCopyIn(s, path, len);
                s[len] = 0;
                argv[0] = s;
            }
        }
        uint8_t tailLength = farRead8(farPtr(psp, PSP_COMMAND_TAIL));
        if (tailLength > TAIL_MAX)
            tailLength = TAIL_MAX;
        if (char* tail = static_cast<char*>(area.take(uint16_t(tailLength + 1)))) {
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
        }
        argv[argc] = nullptr;
    }

    char** envp = static_cast<char**>(area.take(uint16_t((envCount + 1) * sizeof(char*))));
    if (envp) {
        uint16_t n = 0;
        if (char* strings = static_cast<char*>(area.take(envBytes))) {
            farCopyIn(strings, env, envBytes);
            for (uint16_t i = 0; i < envBytes; ++n) {
                envp[n] = strings + i;
                while (strings[i])
                    ++i;
                ++i;
            }
        }
        envp[n] = nullptr;
    }
    dosExit(uint8_t(programMain(argc, argv ? argv : none, envp ? envp : none)));
}
