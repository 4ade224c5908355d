// Pictures of the simulated screen: what the display adapter shows, as a
// PNG, for tests and for people to look at.
#pragma once
#include <string>

#include "sim/video.h"

namespace sim {

// RGB of a colour number as the default 16-colour palette shows it
// (Hercules: 1 lights the pixel white).
uint32_t screenRgb(const VideoAdapter& video, uint8_t colour);

// Writes the screen in the 4:3 shape of the monitor that shows it: as wide
// as the screen, three quarters of that high, each row of the picture the
// screen row nearest to it (640 x 350 and 720 x 348 come out 640 x 480 and
// 720 x 540; 640 x 480 stays as it is). False when the adapter is in a text
// mode or the file cannot be written.
bool writeScreenPng(const VideoAdapter& video, const std::string& path);

// The build's folder for pictures and the path of NAME.png in it.
std::string screenPath(const std::string& name);
// writeScreenPng to screenPath(name), creating the folder.
bool saveScreen(const VideoAdapter& video, const std::string& name);

} // namespace sim
