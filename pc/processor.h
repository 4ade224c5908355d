// The exit code of a program started on a processor below the 386; a macro,
// because the DOS start-up code that checks the processor is assembly.
#pragma once

#define PROCESSOR_EXIT_CODE 5
