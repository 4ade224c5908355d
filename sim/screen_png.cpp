// The screen as a PNG through libpng (host only).
#include "sim/screen_png.h"

#include <cstdio>
#include <filesystem>
#include <png.h>
#include <vector>

namespace sim {
namespace {

// The 16 colours of the default EGA/VGA palette, as 0xRRGGBB.
constexpr uint32_t PALETTE[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

} // namespace

uint32_t screenRgb(const VideoAdapter& video, uint8_t colour)
{
    if (video.herculesGraphics())
        return colour ? 0xFFFFFF : 0x000000;
    return PALETTE[colour & 0x0F];
}

bool writeScreenPng(const VideoAdapter& video, const std::string& path)
{
    if (!video.graphics())
        return false;
    int w = video.width(), h = video.height(), shown = w * 3 / 4;
    std::vector<uint8_t> rgb(size_t(w) * shown * 3);
    for (int y = 0; y < shown; ++y) {
        int row = int((2 * int64_t(y) + 1) * h / (2 * shown)); // the screen row under the picture row's middle
        for (int x = 0; x < w; ++x) {
            uint32_t c = screenRgb(video, video.pixel(x, row));
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(shown);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), w * 3, nullptr) != 0;
}

std::string screenPath(const std::string& name) { return std::string(SUITE_SCREENS_DIR) + "/" + name + ".png"; }

bool saveScreen(const VideoAdapter& video, const std::string& name)
{
    std::error_code ignored;
    std::filesystem::create_directories(SUITE_SCREENS_DIR, ignored);
    return writeScreenPng(video, screenPath(name));
}

} // namespace sim
