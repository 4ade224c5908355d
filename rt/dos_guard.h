// While a program holds a vector or a port, DOS must not end it: DOS's
// default answers to Ctrl-Break, Ctrl-C and a critical error end a program
// and leave every vector it hooked pointing into freed memory.
//
// With breaks caught, Ctrl-Break and Ctrl-C only raise breakRequested() for
// the program to act on (INT 23h, and INT 1Bh, so that DOS does not even see
// a Ctrl-Break and echo "^C" over the screen). With critical errors failed,
// INT 24h answers Fail: the DOS call returns DOS_FAIL_ON_INT24 and the
// program reports the failure in its own words. Each release puts back the
// vectors it took; every way out of the program calls it.
#pragma once
#include <stdint.h>

void catchBreaks();
void releaseBreaks();
// A break since catchBreaks. A Ctrl-C or Ctrl-Break key waiting in the BIOS
// keyboard buffer counts too and is taken from it: DOS would see a Ctrl-C
// only at its next console call.
bool breakRequested();

void failCriticalErrors();
void releaseCriticalErrors();

// The keys Ctrl-Break (0000h) and Ctrl-C (ASCII 03h) leave in the BIOS
// keyboard buffer, where a program that polls the BIOS meets them first.
bool isBreakKey(uint16_t biosKey);
