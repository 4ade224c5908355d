#pragma once
int dosProbeMain(int argc, char** argv, char** envp);
