// Model of the display adapter: a VGA, an EGA, a Hercules card or none of
// them (a CGA, which answers no call the graphics layer asks). The EGA/VGA
// keeps four 64 KiB bit planes behind the A000h window, reached through
// the latches, the sequencer's map mask and the graphics controller; the
// Hercules card's graphics page is ordinary memory at B0000h, which the
// model reads to tell what the screen shows. The video BIOS (sim/bios_services.cpp)
// sets modes through it and answers the identification calls by its kind.
// Where real adapters differ: CRTC, attribute controller and DAC are not
// modelled (the 16-colour modes show the default palette); text modes keep
// their memory as ordinary memory; of the Hercules status port only the
// retrace bit 7 moves (50 frames a second, low for the last 1.5 ms of each);
// the Hercules light pen and page 1 are not modelled.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sim/clock.h"

namespace sim {

enum class VideoAdapterKind { Vga, Ega, Hercules, None };

class VideoAdapter {
public:
    static constexpr uint32_t WINDOW_START = 0xA0000; // the planes' window, 64 KiB
    static constexpr uint32_t WINDOW_BYTES = 0x10000;
    static constexpr uint32_t HERCULES_PAGE0 = 0xB0000;
    static constexpr Time FRAME = 20 * MS;
    static constexpr Time RETRACE = 1500 * US;

    // hercules: the machine's memory at B0000h (page 0 of the card).
    VideoAdapter(VideoAdapterKind kind, Clock& clock, const uint8_t* herculesPage);

    VideoAdapterKind kind() const { return kind_; }
    bool egaOrVga() const { return kind_ == VideoAdapterKind::Vga || kind_ == VideoAdapterKind::Ega; }

    // What the BIOS mode set does to the adapter; false when it has no such mode.
    bool setMode(uint8_t mode);

    // The adapter's ports (the machine maps those of its kind).
    uint8_t read(uint16_t port);
    void write(uint16_t port, uint8_t value);

    // CPU accesses to the A000h window (EGA/VGA only).
    uint8_t readWindow(uint16_t offset);
    void writeWindow(uint16_t offset, uint8_t value);

    // What the screen shows: size 0 x 0 in text modes.
    bool graphics() const;
    int width() const;
    int height() const;
    // Colour number of a pixel: 0..15 on EGA/VGA, 0 or 1 on Hercules; 0
    // outside the screen.
    uint8_t pixel(int x, int y) const;
    uint8_t planeByte(int plane, uint16_t offset) const { return planes_[plane][offset]; }
    bool herculesGraphics() const;

private:
    VideoAdapterKind kind_;
    Clock& clock_;
    const uint8_t* herculesPage_;
    uint8_t planarMode_ = 0; // 10h or 12h while a 16-colour mode is on, else 0
    std::array<std::vector<uint8_t>, 4> planes_;
    uint8_t latches_[4] = {};
    uint8_t seqIndex_ = 0;
    uint8_t mapMask_ = 0x0F;
    uint8_t gcIndex_ = 0;
    uint8_t gc_[9] = {};
    uint8_t crtcIndex_ = 0;
    uint8_t crtc_[18] = {};
    uint8_t herculesMode_ = 0;
    uint8_t herculesConfig_ = 0;
};

} // namespace sim
