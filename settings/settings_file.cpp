// korin.ini read into a mode block and port mappings, and written whole from
// them.
#include "settings/settings_format.h"

#include "api/port_names.h"
#include "rt/scan.h"
#include "rt/text.h"

namespace {

// The default, replaced by a decimal number from the value if one is there
// and it fits the 16-bit field (a number that does not fit would fail the
// range check and get the default anyway).
int16_t numberOr(const char* value, int16_t fallback)
{
    int number = 0;
    if (scanText(value, "%d", &number) != 1 || number < -32768 || number > 32767)
        return fallback;
    return int16_t(number);
}

void modeKey(const char* key, const char* value, MouseModeBlock& block)
{
    if (compareTextIgnoreCase(key, "Mode") == 0) {
        char word[SETTINGS_LINE_SIZE];
        if (scanText(value, "%199s", word) != 1)
            return;
        static const uint16_t modes[] = {MODE_NORMAL, MODE_SELECT, MODE_CLICK};
        for (uint16_t mode : modes) {
            if (compareTextIgnoreCase(word, modeName(mode)) == 0)
                block.mode = mode;
        }
    } else if (compareTextIgnoreCase(key, "SelectDelay") == 0) {
        block.selectDelay = uint16_t(numberOr(value, DELAY_DEFAULT));
    } else if (compareTextIgnoreCase(key, "ClickDelay") == 0) {
        block.clickDelay = uint16_t(numberOr(value, DELAY_DEFAULT));
    } else if (compareTextIgnoreCase(key, "InPlaceX") == 0) {
        block.inPlaceX = numberOr(value, IN_PLACE_DEFAULT);
    } else if (compareTextIgnoreCase(key, "InPlaceY") == 0) {
        block.inPlaceY = numberOr(value, IN_PLACE_DEFAULT);
    }
}

void mappingKey(const char* key, const char* value, PortMapping* mappings, uint16_t count)
{
    MappingValues values;
    if (!readMappingValues(value, values))
        return;
    for (uint16_t i = 0; i < count; ++i) {
        if (compareTextIgnoreCase(key, portName(mappings[i].portId)) == 0)
            mappings[i].values = values;
    }
}

void settingsLine(const char* line, SettingsSection& section, MouseModeBlock& block, PortMapping* mappings,
                  uint16_t count)
{
    char key[SETTINGS_LINE_SIZE];
    const char* value;
    if (readSectionHeader(line, section) || !readKeyLine(line, key, value))
        return;
    if (section == SECTION_MODE)
        modeKey(key, value, block);
    else if (section == SECTION_PANELS)
        mappingKey(key, value, mappings, count);
}

} // namespace

bool readSectionHeader(const char* line, SettingsSection& section)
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

bool readKeyLine(const char* line, char (&key)[SETTINGS_LINE_SIZE], const char*& value)
{
    const char* equals = findChar(line, '=');
    if (!equals)
        return false;
    // The text before the '=' alone: it is shorter than the line.
    char before[SETTINGS_LINE_SIZE];
    uint16_t n = 0;
    for (const char* c = line; c < equals && n + 1 < SETTINGS_LINE_SIZE; ++c)
        before[n++] = *c;
    before[n] = '\0';
    if (scanText(before, "%199s", key) != 1)
        return false;
    value = equals + 1;
    return true;
}

bool readMappingValues(const char* value, MappingValues& values)
{
    int v[5];
    if (scanText(value, "%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5)
        return false;
    for (int n : v) {
        if (n < -32768 || n > 32767)
            return false;
    }
    values = MappingValues{int16_t(v[0]), int16_t(v[1]), int16_t(v[2]), int16_t(v[3]), int16_t(v[4])};
    return true;
}

bool readSettingsFile(const char* path, MouseModeBlock& block, PortMapping* mappings, uint16_t count)
{
    TextFile* file = openTextFile(path);
    if (!file)
        return false;
    SettingsSection section = SECTION_NONE;
    char line[SETTINGS_LINE_SIZE];
    while (readLine(file, line, sizeof line))
        settingsLine(line, section, block, mappings, count);
    closeTextFile(file);
    return true;
}

bool writeSettingsFile(const char* path, const MouseModeBlock& block, const PortMapping* mappings, uint16_t count)
{
    TextFile* file = createReplacement(path);
    if (!file)
        return false;
    bool ok = writeModeSection(file, block) && writeMappingHeader(file);
    for (uint16_t i = 0; ok && i < count; ++i)
        ok = writeMappingLine(file, portName(mappings[i].portId), mappings[i].values);
    return finishReplacement(file, path, ok);
}
