// korin.ini reader, writer and loader over the driver's mode block and
// panel list.
#include "driver/settings.h"

#include "driver/state.h"
#include "rt/scan.h"
#include "rt/text.h"
#include "rt/textfile.h"
#include "api/port_names.h"
#include "settings/settings_format.h"

namespace {

enum Section { SECTION_NONE, SECTION_MODE, SECTION_PANELS };

// A decimal number from the value, if one is there and it fits the 16-bit
// field; otherwise the default stays, which is also what the range check
// would put in place of a number that does not fit.
int16_t numberOr(const char* value, int16_t fallback)
{
    int number = 0;
    if (scanText(value, "%d", &number) != 1 || number < -32768 || number > 32767)
        return fallback;
    return int16_t(number);
}

bool headerLine(const char* line, Section& section)
{
    char word[SETTINGS_LINE_SIZE];
    if (line[0] != '[' || scanText(line, "[%199s", word) != 1)
        return false;
    if (compareTextIgnoreCaseN(word, SECTION_MOUSE_MODE, 9) == 0)
        section = SECTION_MODE;
    else if (compareTextIgnoreCaseN(word, SECTION_MAPPING, 7) == 0)
        section = SECTION_PANELS;
    return true;
}

void modeKey(const char* key, const char* value)
{
    if (compareTextIgnoreCase(key, "Mode") == 0) {
        char word[SETTINGS_LINE_SIZE];
        if (scanText(value, "%199s", word) != 1)
            return;
        static const uint16_t modes[] = {MODE_NORMAL, MODE_SELECT, MODE_CLICK};
        for (uint16_t mode : modes) {
            if (compareTextIgnoreCase(word, modeName(mode)) == 0)
                modeBlock.mode = mode;
        }
    } else if (compareTextIgnoreCase(key, "SelectDelay") == 0) {
        modeBlock.selectDelay = uint16_t(numberOr(value, DELAY_DEFAULT));
    } else if (compareTextIgnoreCase(key, "ClickDelay") == 0) {
        modeBlock.clickDelay = uint16_t(numberOr(value, DELAY_DEFAULT));
    } else if (compareTextIgnoreCase(key, "InPlaceX") == 0) {
        modeBlock.inPlaceX = numberOr(value, IN_PLACE_DEFAULT);
    } else if (compareTextIgnoreCase(key, "InPlaceY") == 0) {
        modeBlock.inPlaceY = numberOr(value, IN_PLACE_DEFAULT);
    }
}

bool fits16(int v) { return v >= -32768 && v <= 32767; }

void mappingKey(const char* key, const char* value)
{
    int v[5];
    if (scanText(value, "%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5)
        return;
    for (int n : v) {
        if (!fits16(n))
            return;
    }
    for (PanelRecord* p = panelList.get(); p; p = Near<PanelRecord>{p->next}.get()) {
        if (compareTextIgnoreCase(key, portName(p->portId)) != 0)
            continue;
        p->llX = int16_t(v[0]);
        p->llY = int16_t(v[1]);
        p->urX = int16_t(v[2]);
        p->urY = int16_t(v[3]);
        p->orientation = uint16_t(v[4]);
    }
}

void settingsLine(char* line, Section& section)
{
    if (headerLine(line, section))
        return;
    char* equals = findChar(line, '=');
    if (!equals)
        return;
    *equals = '\0';
    char key[SETTINGS_LINE_SIZE];
    if (scanText(line, "%199s", key) != 1)
        return;
    const char* value = equals + 1;
    if (section == SECTION_MODE)
        modeKey(key, value);
    else if (section == SECTION_PANELS)
        mappingKey(key, value);
}

} // namespace

void readSettings(const char* path)
{
    TextFile* file = openTextFile(path);
    if (!file) {
        modeBlock.mode = MODE_NORMAL;
        modeBlock.selectDelay = DELAY_DEFAULT;
        modeBlock.clickDelay = DELAY_DEFAULT;
        modeBlock.inPlaceX = IN_PLACE_DEFAULT;
        modeBlock.inPlaceY = IN_PLACE_DEFAULT;
    } else {
        Section section = SECTION_NONE;
        char line[SETTINGS_LINE_SIZE];
        while (readLine(file, line, sizeof line))
            settingsLine(line, section);
        closeTextFile(file);
    }
    modeBlock.touchDown = 0;
    modeBlock.touchButton = 0;
    modeBlock.nextTouchButton = 0;
    modeBlock.rightArmState = 0;
}

void writeSettings(const char* path)
{
    TextFile* file = createTextFile(path);
    if (!file)
        return;
    bool ok = writeModeSection(file, modeBlock) && writeMappingHeader(file);
    for (PanelRecord* p = panelList.get(); ok && p; p = Near<PanelRecord>{p->next}.get())
        ok = writeMappingLine(file, portName(p->portId), mappingOf(*p));
    closeTextFile(file);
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
    writeSettings(path);
}
