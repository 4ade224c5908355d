// Pictures of the simulated screen: what the display adapter shows, as a
// PNG, for tests and for people to look at.
#pragma once
#include <string>

#include "sim/video.h"

namespace sim {

// RGB of a colour number as the default 16-colour palette shows it
// (Hercules: 1 lights the pixel white).
uint32_t screenRgb(const VideoAdapter& video, uint8_t colour);

// Writes the screen at its pixel size; false when the adapter is in a text
// mode or the file cannot be written.
bool writeScreenPng(const VideoAdapter& video, const std::string& path);

// The build's folder for pictures and the path of NAME.png in it.
std::string screenPath(const std::string& name);
// writeScreenPng to screenPath(name), creating the folder.
bool saveScreen(const VideoAdapter& video, const std::string& name);

} // namespace sim
