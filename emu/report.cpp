// Touch report encoding.
#include "emu/report.h"

namespace emu {

namespace {

int clampRaw(int v)
{
    return v < 0 ? 0 : v > RAW_MAX ? RAW_MAX : v;
}

} // namespace

Report encodeReport(bool touched, RawPoint raw)
{
    const unsigned x = static_cast<unsigned>(clampRaw(raw.x)) << 3;
    const unsigned y = static_cast<unsigned>(clampRaw(raw.y)) << 3;
    return Report{
        static_cast<uint8_t>(REPORT_SYNC | (touched ? REPORT_TOUCH : 0)),
        static_cast<uint8_t>((x >> 7) & 0x7F),
        static_cast<uint8_t>(x & 0x7F),
        static_cast<uint8_t>((y >> 7) & 0x7F),
        static_cast<uint8_t>(y & 0x7F),
    };
}

DecodedReport decodeReport(const Report& b)
{
    DecodedReport d;
    d.touched = (b[0] & REPORT_TOUCH) != 0;
    d.raw.x = static_cast<int>((((b[1] & 0x7Fu) << 7) | (b[2] & 0x7Fu)) >> 3);
    d.raw.y = static_cast<int>((((b[3] & 0x7Fu) << 7) | (b[4] & 0x7Fu)) >> 3);
    return d;
}

} // namespace emu
