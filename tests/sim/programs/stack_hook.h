#pragma once
int stackHookMain(int argc, char** argv, char** envp);
