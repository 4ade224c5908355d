// korin.ini written at exit through the settings layer's writer, from
// touchdiag's copy of the mouse mode block and KORIN's own panel records.
#include "diag/touchdiag.h"

#include "api/korin_client.h"
#include "settings/settings_format.h"

bool saveSettings(const char* argv0)
{
    char path[SETTINGS_PATH_SIZE];
    settingsPath(argv0, path);
    PortMapping mappings[PANEL_LIST_MAX];
    uint16_t count = 0;
    for (PanelListWalk walk(panelListPtr); walk.next();)
        mappings[count++] = PortMapping{walk.record.portId, mappingOf(walk.record)};
    return writeSettingsFile(path, modeBlockCopy, mappings, count);
}
