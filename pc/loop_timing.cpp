// The product's loop marks: nothing. Alone in its file, so that a timing
// build's own definitions keep this object out of the link.
#include "pc/loop_timing.h"

void markLoopPass() {}
void markLoopEnd() {}
