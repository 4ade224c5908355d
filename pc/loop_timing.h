// Marks in a polling main loop, so that its passes can be timed on the code
// that ships: the loop marks the start of every pass and its own end. The
// product's marks do nothing (pc/loop_timing.cpp); a DOS timing build links
// its own definitions in their place (tests/dos/programs/looptime.cpp), and
// the linker then leaves the empty ones out.
#pragma once

void markLoopPass();
// After the loop, once the screen is back in text mode.
void markLoopEnd();
