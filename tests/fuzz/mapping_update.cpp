// Fuzz target for NOLDA's mapping line replacement: any file, any port and
// any five values. Checks memory safety (ASan, UBSan) and that KORIN's
// reader then finds the new values for that port, and everything else it
// reads (the other ports' mappings, the mode parameters) as before; that
// the temporary file is gone; that a second replacement with the same
// values changes nothing; and that the file's lines give the same result
// whether they end in CR LF, LF, CR or LF CR.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/port_names.h"
#include "driver/settings.h"
#include "driver/state.h"
#include "settings/settings_update.h"
#include "settings_fake.h"

namespace {

#define REQUIRE(c) ((c) ? (void)0 : abort())


const char PATH[] = "C:\\korin.ini";
const char TEMPORARY[] = "C:\\korin.$$$";

PanelRecord records[PORT_ID_COUNT];

struct Read {
    uint16_t parameters[5];
    int16_t mapping[PORT_ID_COUNT][5];
};

// What KORIN reads from the file, into records on all three ports.
Read readBack()
{
    memset(&modeBlock, 0, sizeof modeBlock);
    panelList = Near<PanelRecord>{0};
    for (uint16_t i = 0; i < PORT_ID_COUNT; ++i) {
        PanelRecord& r = records[i];
        memset(&r, 0, sizeof r);
        r.portId = i;
        r.urX = 1000;
        r.urY = 1000;
        r.next = panelList.offset;
        panelList = Near<PanelRecord>::of(&r);
    }
    readSettings(PATH);
    Read read;
    memcpy(read.parameters, &modeBlock, sizeof read.parameters);
    for (uint16_t i = 0; i < PORT_ID_COUNT; ++i) {
        const PanelRecord& r = records[i];
        int16_t m[5] = {r.llX, r.llY, r.urX, r.urY, int16_t(r.orientation)};
        memcpy(read.mapping[i], m, sizeof m);
    }
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 11)
        return 0;
    // A NUL ends a piece for both readers alike but leaves the rest of it
    // unwritten; Ctrl-Z ends the file: neither belongs in a text file.
    for (size_t i = 11; i < size; ++i) {
        if (data[i] == 0 || data[i] == 0x1A)
            return 0;
    }
    settingsfake::reset();
    uint16_t portId = uint16_t(data[0] % PORT_ID_COUNT);
    int16_t v[5];
    memcpy(v, data + 1, sizeof v);
    v[4] = int16_t(v[4] & 3); // NOLDA computes orientations 0..3 only
    MappingValues values;
    values.llX = v[0];
    values.llY = v[1];
    values.urX = v[2];
    values.urY = v[3];
    values.orientation = v[4];
    settingsfake::files[PATH] = std::vector<uint8_t>(data + 11, data + size);

    Read before = readBack();
    // The name as the user typed it: NOLDA upper-cases it, the match ignores case.
    std::string name = portName(portId);
    if (data[0] & 0x80)
        name[0] = char(name[0] | 0x20);
    REQUIRE(updateMappingLine(PATH, name.c_str(), values) == MAPPING_UPDATED);
    REQUIRE(!settingsfake::files.count(TEMPORARY));
    std::vector<uint8_t> written = settingsfake::files[PATH];

    Read after = readBack();
    REQUIRE(memcmp(before.parameters, after.parameters, sizeof before.parameters) == 0);
    for (uint16_t i = 0; i < PORT_ID_COUNT; ++i) {
        if (i == portId)
            REQUIRE(memcmp(after.mapping[i], v, sizeof v) == 0);
        else
            REQUIRE(memcmp(after.mapping[i], before.mapping[i], sizeof v) == 0);
    }
    REQUIRE(updateMappingLine(PATH, name.c_str(), values) == MAPPING_UPDATED);
    REQUIRE(settingsfake::files[PATH] == written);

    // Every line kept, whatever ends them: each style gives the DOS form's result.
    std::vector<uint8_t> dos;
    for (const char* end : {"\r\n", "\n", "\r", "\n\r"}) {
        settingsfake::reset();
        settingsfake::files[PATH] = settingsfake::withLineEnds(data + 11, size - 11, end);
        REQUIRE(updateMappingLine(PATH, name.c_str(), values) == MAPPING_UPDATED);
        if (dos.empty())
            dos = settingsfake::files[PATH];
        REQUIRE(settingsfake::files[PATH] == dos);
    }
    return 0;
}
