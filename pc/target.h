// Selects the backend of the platform layer: the one place where the DOS
// build and the simulated PC part ways.
#pragma once
#if defined(PC_TARGET_DOS)
#include "pc/dos/inline.h"
#else
#include "pc/sim/inline.h"
#endif
