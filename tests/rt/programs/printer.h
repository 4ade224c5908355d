#pragma once
// Prints a few lines to standard output and standard error; exits with the
// count printOut returned for its first call.
int printerMain(int argc, char** argv, char** envp);
