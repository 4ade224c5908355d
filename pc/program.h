// A suite program's entry point. Each program defines
//   int <name>Main(int argc, char** argv, char** envp)
// and names it once with PROGRAM_ENTRY(<name>Main). On DOS the start-up code
// calls it; in the simulated PC the test bed runs it by program name.
#pragma once
#include "pc/processor.h"
#include "pc/target.h"

// Every program's start-up checks the processor before anything else runs:
// below a 386 it prints this text (up to its '$', for DOS's print call) and
// ends with PROCESSOR_EXIT_CODE.
extern "C" const char processorRequiredMessage[];

// What the start-up ends a program with when the memory DOS gave it has no
// room for its command line and environment below its stack (nothing has
// run yet, nothing is hooked).
enum : uint8_t { NOT_ENOUGH_MEMORY_EXIT_CODE = 8 };
