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

} // namespace settingsfake
