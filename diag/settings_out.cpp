// korin.ini written at exit from touchdiag's copy of the mouse mode block and
// KORIN's own panel records.
#include "diag/touchdiag.h"

#include "api/port_names.h"
#include "settings/settings_format.h"

namespace {

enum : uint16_t { MAX_WRITTEN_PANELS = 8 };

} // namespace

void writeSettingsFile(const char* argv0)
{
    char path[SETTINGS_PATH_SIZE];
    settingsPath(argv0, path);
    TextFile* file = createTextFile(path);
    if (!file)
        return;
    writeModeSection(file, modeBlockCopy);
    writeMappingHeader(file);
    FarPtr at = panelListPtr;
    for (uint16_t n = 0; at.offset != 0 && n < MAX_WRITTEN_PANELS; ++n) {
        PanelRecord record;
        farCopyIn(&record, at, sizeof record);
        writeMappingLine(file, portName(record.portId), mappingOf(record));
        at = farPtr(panelListPtr.segment, record.next);
    }
    closeTextFile(file);
}
