// The display adapter model (see video.h).
#include "sim/video.h"

#include "pc/hw/hercules.h"
#include "pc/hw/vga.h"

namespace sim {
namespace {

uint8_t rotateRight(uint8_t v, int count) { return uint8_t((v >> count) | (v << ((8 - count) & 7))); }

} // namespace

VideoAdapter::VideoAdapter(VideoAdapterKind kind, Clock& clock, const uint8_t* herculesPage)
    : kind_(kind), clock_(clock), herculesPage_(herculesPage)
{
    for (auto& plane : planes_)
        plane.assign(WINDOW_BYTES, 0);
    gc_[VGA_GC_BIT_MASK] = 0xFF;
}

bool VideoAdapter::setMode(uint8_t mode)
{
    switch (kind_) {
    case VideoAdapterKind::Vga:
    case VideoAdapterKind::Ega:
        if (mode == VIDEO_MODE_VGA_640x480 && kind_ == VideoAdapterKind::Ega)
            return false;
        if (mode != VIDEO_MODE_VGA_640x480 && mode != VIDEO_MODE_EGA_640x350 && mode > VIDEO_MODE_TEXT_MONO)
            return false;
        // The BIOS leaves the registers at their defaults and, in a graphics
        // mode, the planes cleared.
        mapMask_ = VGA_ALL_PLANES;
        for (uint8_t& r : gc_)
            r = 0;
        gc_[VGA_GC_BIT_MASK] = 0xFF;
        planarMode_ = (mode == VIDEO_MODE_VGA_640x480 || mode == VIDEO_MODE_EGA_640x350) ? mode : 0;
        if (planarMode_)
            for (auto& plane : planes_)
                plane.assign(WINDOW_BYTES, 0);
        return true;
    case VideoAdapterKind::Hercules:
        // The monochrome BIOS knows only its text mode.
        if (mode != VIDEO_MODE_TEXT_MONO)
            return false;
        herculesMode_ = HERC_MODE_VIDEO_ON | HERC_MODE_BLINK;
        return true;
    case VideoAdapterKind::None:
        return mode < VIDEO_MODE_TEXT_MONO;
    }
    return false;
}

uint8_t VideoAdapter::read(uint16_t port)
{
    switch (port) {
    case VGA_SEQ_INDEX: return seqIndex_;
    case VGA_SEQ_DATA: return seqIndex_ == VGA_SEQ_MAP_MASK ? mapMask_ : 0;
    case VGA_GC_INDEX: return gcIndex_;
    case VGA_GC_DATA: return gcIndex_ < sizeof gc_ ? gc_[gcIndex_] : 0xFF;
    case HERC_CRTC_INDEX: return crtcIndex_;
    case HERC_CRTC_DATA: return crtcIndex_ < sizeof crtc_ ? crtc_[crtcIndex_] : 0xFF;
    case HERC_STATUS: {
        bool inRetrace = clock_.now() % FRAME >= FRAME - RETRACE;
        return inRetrace ? 0x00 : HERC_STATUS_VSYNC;
    }
    default: return 0xFF;
    }
}

void VideoAdapter::write(uint16_t port, uint8_t value)
{
    switch (port) {
    case VGA_SEQ_INDEX: seqIndex_ = value; break;
    case VGA_SEQ_DATA:
        if (seqIndex_ == VGA_SEQ_MAP_MASK)
            mapMask_ = value & VGA_ALL_PLANES;
        break;
    case VGA_GC_INDEX: gcIndex_ = value; break;
    case VGA_GC_DATA:
        if (gcIndex_ < sizeof gc_)
            gc_[gcIndex_] = value;
        break;
    case HERC_CRTC_INDEX: crtcIndex_ = value; break;
    case HERC_CRTC_DATA:
        if (crtcIndex_ < sizeof crtc_)
            crtc_[crtcIndex_] = value;
        break;
    case HERC_MODE_CONTROL:
        // Without the configuration switch's "allow graphics" the card stays an MDA.
        herculesMode_ = (herculesConfig_ & HERC_CONFIG_ALLOW_GRAPHICS) ? value : uint8_t(value & ~HERC_MODE_GRAPHICS);
        break;
    case HERC_CONFIG: herculesConfig_ = value; break;
    default: break;
    }
}

uint8_t VideoAdapter::readWindow(uint16_t offset)
{
    for (int p = 0; p < 4; ++p)
        latches_[p] = planes_[p][offset];
    if (!(gc_[VGA_GC_MODE] & 0x08))
        return latches_[gc_[VGA_GC_READ_MAP] & 3];
    // Read mode 1: a bit is set where every plane that counts matches the compare colour.
    uint8_t match = 0xFF;
    for (int p = 0; p < 4; ++p) {
        if (!(gc_[VGA_GC_COLOR_DONT_CARE] & (1 << p)))
            continue;
        uint8_t want = (gc_[VGA_GC_COLOR_COMPARE] & (1 << p)) ? 0xFF : 0x00;
        match &= uint8_t(~(latches_[p] ^ want));
    }
    return match;
}

void VideoAdapter::writeWindow(uint16_t offset, uint8_t value)
{
    uint8_t writeMode = gc_[VGA_GC_MODE] & 3;
    uint8_t rotated = rotateRight(value, gc_[VGA_GC_DATA_ROTATE] & 7);
    uint8_t function = (gc_[VGA_GC_DATA_ROTATE] >> VGA_GC_FUNCTION_SHIFT) & 3;
    uint8_t bitMask = gc_[VGA_GC_BIT_MASK];
    for (int p = 0; p < 4; ++p) {
        if (!(mapMask_ & (1 << p)))
            continue;
        if (writeMode == 1) {
            planes_[p][offset] = latches_[p];
            continue;
        }
        uint8_t setReset = (gc_[VGA_GC_SET_RESET] & (1 << p)) ? 0xFF : 0x00;
        uint8_t data, mask = bitMask;
        if (writeMode == 0)
            data = (gc_[VGA_GC_ENABLE_SET_RESET] & (1 << p)) ? setReset : rotated;
        else if (writeMode == 2)
            data = (value & (1 << p)) ? 0xFF : 0x00;
        else {
            data = setReset;
            mask = uint8_t(bitMask & rotated);
        }
        switch (function) {
        case VGA_FUNCTION_AND: data &= latches_[p]; break;
        case VGA_FUNCTION_OR: data |= latches_[p]; break;
        case VGA_FUNCTION_XOR: data ^= latches_[p]; break;
        default: break;
        }
        planes_[p][offset] = uint8_t((data & mask) | (latches_[p] & ~mask));
    }
}

bool VideoAdapter::herculesGraphics() const
{
    return kind_ == VideoAdapterKind::Hercules && (herculesMode_ & HERC_MODE_GRAPHICS);
}

bool VideoAdapter::graphics() const { return planarMode_ != 0 || herculesGraphics(); }

int VideoAdapter::width() const
{
    if (herculesGraphics())
        return HERC_WIDTH;
    return planarMode_ ? VGA_WIDTH : 0;
}

int VideoAdapter::height() const
{
    if (herculesGraphics())
        return HERC_HEIGHT;
    if (planarMode_ == VIDEO_MODE_VGA_640x480)
        return VGA_HEIGHT;
    return planarMode_ == VIDEO_MODE_EGA_640x350 ? EGA_HEIGHT : 0;
}

uint8_t VideoAdapter::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    uint8_t bit = pixelBit(uint16_t(x));
    if (herculesGraphics())
        return (herculesPage_[herculesByteOffset(uint16_t(x), uint16_t(y))] & bit) ? 1 : 0;
    uint16_t offset = vgaByteOffset(uint16_t(x), uint16_t(y));
    uint8_t colour = 0;
    for (int p = 0; p < 4; ++p)
        if (planes_[p][offset] & bit)
            colour |= uint8_t(1 << p);
    return colour;
}

} // namespace sim
