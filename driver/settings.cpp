// korin.ini over the driver's mode block and panel list.
#include "driver/settings.h"

#include "driver/state.h"
#include "rt/format.h"
#include "settings/settings_format.h"

namespace {

// One mapping per open panel, in list order; a panel per port at most.
uint16_t panelMappings(PortMapping (&mappings)[PORT_ID_COUNT])
{
    uint16_t count = 0;
    for (PanelRecord* p = panelList.get(); p && count < PORT_ID_COUNT; p = Near<PanelRecord>{p->next}.get())
        mappings[count++] = PortMapping{p->portId, mappingOf(*p)};
    return count;
}

} // namespace

void readSettings(const char* path)
{
    PortMapping mappings[PORT_ID_COUNT];
    uint16_t count = panelMappings(mappings);
    if (readSettingsFile(path, modeBlock, mappings, count)) {
        uint16_t i = 0;
        for (PanelRecord* p = panelList.get(); p && i < count; p = Near<PanelRecord>{p->next}.get())
            setMapping(*p, mappings[i++].values);
    } else {
        modeBlock.mode = MODE_NORMAL;
        modeBlock.selectDelay = DELAY_DEFAULT;
        modeBlock.clickDelay = DELAY_DEFAULT;
        modeBlock.inPlaceX = IN_PLACE_DEFAULT;
        modeBlock.inPlaceY = IN_PLACE_DEFAULT;
    }
    modeBlock.touchDown = 0;
    modeBlock.touchButton = 0;
    modeBlock.nextTouchButton = TOUCH_BUTTON_LEFT;
    modeBlock.rightArmState = ARM_IDLE;
}

bool writeSettings(const char* path)
{
    PortMapping mappings[PORT_ID_COUNT];
    return writeSettingsFile(path, modeBlock, mappings, panelMappings(mappings));
}

void loadSettings(const char* argv0)
{
    char path[SETTINGS_PATH_SIZE];
    settingsPath(argv0, path);
    readSettings(path);
    if (modeBlock.selectDelay < DELAY_MIN || modeBlock.selectDelay > DELAY_MAX)
        modeBlock.selectDelay = DELAY_DEFAULT;
    if (modeBlock.clickDelay < DELAY_MIN || modeBlock.clickDelay > DELAY_MAX)
        modeBlock.clickDelay = DELAY_DEFAULT;
    if (modeBlock.inPlaceX < IN_PLACE_MIN || modeBlock.inPlaceX > IN_PLACE_MAX)
        modeBlock.inPlaceX = IN_PLACE_DEFAULT;
    if (modeBlock.inPlaceY < IN_PLACE_MIN || modeBlock.inPlaceY > IN_PLACE_MAX)
        modeBlock.inPlaceY = IN_PLACE_DEFAULT;
    if (!writeSettings(path))
        printOut("Can not write %s\n", path);
}
