#pragma once
int counterMain(int argc, char** argv, char** envp);
