// korin.ini written at exit through the settings layer's writer, from
// touchdiag's copy of the mouse mode block and KORIN's own panel records.
#include "diag/touchdiag.h"

#include "settings/settings_format.h"

bool saveSettings(const char* argv0)
{
    char path[SETTINGS_PATH_SIZE];
    settingsPath(argv0, path);
    // KORIN keeps one record per port at most.
    PortMapping mappings[PORT_ID_COUNT];
    uint16_t count = 0;
    for (FarPtr at = panelListPtr; at.offset != 0 && count < PORT_ID_COUNT;) {
        PanelRecord record;
        farCopyIn(&record, at, sizeof record);
        mappings[count++] = PortMapping{record.portId, mappingOf(record)};
        at = farPtr(panelListPtr.segment, record.next);
    }
    return writeSettingsFile(path, modeBlockCopy, mappings, count);
}
