// SETUP.EXE: checks the source and destination directories, offers to create
// the destination, leaves the current drive and directory on it and prints
// the batch lines an installation script runs.
#pragma once

int setupMain(int argc, char** argv, char** envp);
