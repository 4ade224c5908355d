// The platform layer the SETUP fuzz target needs: drives with directory
// trees in memory, current drive and directories, keys and the console, as
// MS-DOS answers them.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace setupfake {

// A directory as DOS names it: its path from the root, components in upper
// case and cut to 8.3, joined by backslashes ("" is the root).
struct Drive {
    bool present = false;
    std::set<std::string> directories;
    std::string current;
};

extern Drive drives[26];
extern uint8_t currentDrive; // 0 = A:
extern std::vector<uint8_t> keys;
extern std::string output, errorOutput;

// Drive C: alone, current, at its root; no keys, no output.
void reset();
// The directory a path names (drive and directory as function 3Bh takes
// them, '\' or '/' between components), if it exists.
bool findDirectory(const char* path, uint8_t& drive, std::string& directory);

} // namespace setupfake
