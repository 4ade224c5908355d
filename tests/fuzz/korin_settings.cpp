// Fuzz target for korin.ini: any file, any program path and any set of
// panels through KORIN's loader. Checks memory safety (ASan, UBSan) and
// that the loader leaves parameters in their ranges, touches only the
// mapping fields of the records, and writes a file that reads back to the
// same values and the same file; and that the file's lines read the same
// whether they end in CR LF, LF, CR or LF CR.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/settings.h"
#include "driver/state.h"
#include "settings/settings_format.h"
#include "settings_fake.h"

namespace {

#define REQUIRE(c) ((c) ? (void)0 : abort())

PanelRecord records[PORT_ID_COUNT];

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

struct Values {
    MouseModeBlock block;
    int16_t mapping[PORT_ID_COUNT][5];
};

Values snapshot()
{
    Values v;
    v.block = modeBlock;
    for (uint16_t i = 0; i < PORT_ID_COUNT; ++i) {
        const PanelRecord& r = records[i];
        int16_t m[5] = {r.llX, r.llY, r.urX, r.urY, int16_t(r.orientation)};
        memcpy(v.mapping[i], m, sizeof m);
    }
    return v;
}

// The block as installation leaves it (zeroed), but for touch state that the
// loader must clear; records as openPanel builds them, newest first.
void installationState(uint8_t panels)
{
    memset(&modeBlock, 0, sizeof modeBlock);
    if (panels & 0x40)
        memset(&modeBlock.touchButton, 0xA5, sizeof modeBlock - offsetof(MouseModeBlock, touchButton));
    panelList = Near<PanelRecord>{0};
    for (uint16_t i = 0; i < PORT_ID_COUNT; ++i) {
        PanelRecord& r = records[i];
        memset(&r, 0x5A, sizeof r);
        r.portId = i;
        r.handle = int16_t(10 + i);
        r.packetCount = 0;
        r.llX = 0;
        r.llY = 0;
        r.urX = 1000;
        r.urY = 1000;
        r.orientation = 0;
        r.next = 0;
        if (panels & (1 << i)) {
            r.next = panelList.offset;
            panelList = Near<PanelRecord>::of(&r);
        }
    }
}

// What the loader reads from a file and writes back, from installation state.
struct Loaded {
    Values values;
    std::vector<uint8_t> written;
};
Loaded loadFrom(const std::vector<uint8_t>& file, const std::string& argv0, const char* path, uint8_t panels)
{
    settingsfake::reset();
    settingsfake::files[path] = file;
    installationState(panels);
    loadSettings(argv0.c_str());
    return Loaded{snapshot(), settingsfake::files.count(path) ? settingsfake::files[path] : std::vector<uint8_t>{}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    settingsfake::reset();
    uint8_t panels = data[0];
    size_t pathLength = std::min<size_t>(data[1] % 96, size - 2);
    std::string argv0(reinterpret_cast<const char*>(data + 2), pathLength);
    argv0 = argv0.c_str(); // up to a NUL, as a command line holds it
    if (data[1] & 0x80)
        argv0 = "C:\\TOUCH\\KORIN.EXE";
    const uint8_t* file = data + 2 + pathLength;
    size_t fileSize = size - 2 - pathLength;

    char path[SETTINGS_PATH_SIZE];
    settingsPath(argv0.c_str(), path);
    REQUIRE(strlen(path) < SETTINGS_PATH_SIZE);
    if (!(panels & 0x80))
        settingsfake::files[path] = std::vector<uint8_t>(file, file + fileSize);

    installationState(panels);
    PanelRecord before[PORT_ID_COUNT];
    memcpy(before, records, sizeof records);

    loadSettings(argv0.c_str());

    REQUIRE(modeBlock.touchButton == 0 && modeBlock.nextTouchButton == 0 && modeBlock.touchDown == 0 &&
            modeBlock.rightArmState == 0);
    REQUIRE(inRange(modeBlock.selectDelay, 2, 300) && inRange(modeBlock.clickDelay, 2, 300));
    REQUIRE(inRange(modeBlock.inPlaceX, 10, 100) || modeBlock.inPlaceX == 8);
    REQUIRE(inRange(modeBlock.inPlaceY, 10, 100) || modeBlock.inPlaceY == 8);
    for (uint16_t i = 0; i < PORT_ID_COUNT; ++i) {
        const PanelRecord& a = records[i];
        const PanelRecord& b = before[i];
        REQUIRE(a.portId == b.portId && a.handle == b.handle && a.packetCount == b.packetCount &&
                a.next == b.next && memcmp(a.packet, b.packet, sizeof a.packet) == 0);
        if (!(panels & (1 << i)))
            REQUIRE(memcmp(&a, &b, sizeof a) == 0);
    }

    // The rewritten file reads back to the same values and rewrites itself.
    if (!settingsfake::files.count(path)) {
        REQUIRE(strchr(path, '*') || strchr(path, '?')); // a name DOS refuses to create
        return 0;
    }
    std::vector<uint8_t> written = settingsfake::files[path];
    Values loaded = snapshot();
    memset(&modeBlock, 0, sizeof modeBlock);
    loadSettings(argv0.c_str());
    Values again = snapshot();
    REQUIRE(memcmp(&loaded.block, &again.block, 10) == 0); // the five parameters
    REQUIRE(memcmp(loaded.mapping, again.mapping, sizeof loaded.mapping) == 0);
    REQUIRE(settingsfake::files[path] == written);

    // A file edited on another system reads as its DOS form does.
    if (panels & 0x80)
        return 0;
    Loaded dos = loadFrom(settingsfake::withLineEnds(file, fileSize, "\r\n"), argv0, path, panels);
    for (const char* end : {"\n", "\r", "\n\r"}) {
        Loaded other = loadFrom(settingsfake::withLineEnds(file, fileSize, end), argv0, path, panels);
        REQUIRE(memcmp(&other.values, &dos.values, sizeof dos.values) == 0);
        REQUIRE(other.written == dos.written || !settingsfake::creatable(path)); // else the file as it was
    }
    return 0;
}
