// The platform layer the settings fuzz target needs: DOS files as byte
// vectors in memory, and near references to the driver's records.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace settingsfake {

extern std::map<std::string, std::vector<uint8_t>> files;
void reset();
// Whether dosCreate makes a file of that name (DOS refuses wildcards).
bool creatable(const char* path);

// The lines of a file (split at LF, every CR dropped) joined with one line
// end, as another system would write them.
std::vector<uint8_t> withLineEnds(const uint8_t* file, size_t size, const char* end);

} // namespace settingsfake
