// The one text every program prints on a processor it cannot run on.
#include "pc/program.h"

extern "C" const char processorRequiredMessage[] = "This program requires an 80386 or later processor\r\n$";
