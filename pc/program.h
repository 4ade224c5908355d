// A suite program's entry point. Each program defines
//   int <name>Main(int argc, char** argv, char** envp)
// and names it once with PROGRAM_ENTRY(<name>Main). On DOS the start-up code
// calls it; in the simulated PC the test bed runs it by program name.
#pragma once
#include "pc/target.h"
