// korin.ini: NOLDA's replacement of one mapping line.
#include "settings/settings_update.h"

#include "pc/dos.h"
#include "rt/format.h"
#include "rt/scan.h"
#include "rt/text.h"

namespace {

// A line the reader would take as the port's mapping.
bool isPortMapping(const char* line, const char* portName)
{
    char key[SETTINGS_LINE_SIZE];
    const char* value;
    MappingValues values;
    return readKeyLine(line, key, value) && compareTextIgnoreCase(key, portName) == 0 &&
           readMappingValues(value, values);
}

bool endsLine(const char* piece)
{
    uint16_t n = textLength(piece);
    return n > 0 && piece[n - 1] == '\n';
}

// What the first pass finds out.
struct Survey {
    bool hasMappingSection = false;
    bool hasPortLine = false;
    bool endsWithLineEnd = true; // also for an empty file
};

// Both passes take the file in the reader's pieces and each piece as a line,
// as the reader does with a line longer than its buffer: what is replaced is
// then exactly what the reader would have applied.
Survey survey(TextFile* in, const char* portName)
{
    Survey s;
    SettingsSection section = SECTION_NONE;
    char piece[SETTINGS_LINE_SIZE];
    while (readLine(in, piece, sizeof piece)) {
        if (readSectionHeader(piece, section))
            s.hasMappingSection = s.hasMappingSection || section == SECTION_PANELS;
        else if (section == SECTION_PANELS && isPortMapping(piece, portName))
            s.hasPortLine = true;
        s.endsWithLineEnd = endsLine(piece);
    }
    return s;
}

// The second pass: the file again, with the port's lines replaced or added.
bool copyWithMapping(TextFile* in, TextFile* out, const char* portName, const MappingValues& values,
                     const Survey& s)
{
    SettingsSection section = SECTION_NONE;
    bool lineAdded = s.hasPortLine;
    bool ok = true;
    char piece[SETTINGS_LINE_SIZE];
    while (ok && readLine(in, piece, sizeof piece)) {
        if (readSectionHeader(piece, section)) {
            ok = writeText(out, piece);
            if (ok && section == SECTION_PANELS && !lineAdded) {
                ok = (endsLine(piece) || writeText(out, "\n")) && writeMappingLine(out, portName, values);
                lineAdded = true;
            }
        } else if (section == SECTION_PANELS && isPortMapping(piece, portName)) {
            ok = writeMappingLine(out, portName, values);
        } else {
            ok = writeText(out, piece);
        }
    }
    if (ok && !s.hasMappingSection) {
        if (!s.endsWithLineEnd)
            ok = writeText(out, "\n");
        ok = ok && writeMappingHeader(out) && writeMappingLine(out, portName, values);
    }
    return ok;
}

} // namespace

int16_t updateMappingLine(const char* path, const char* portName, const MappingValues& values)
{
    TextFile* in = openTextFile(path);
    if (!in)
        return MAPPING_NO_FILE;
    Survey s = survey(in, portName);
    closeTextFile(in);

    TextFile* out = createReplacement(path);
    if (!out)
        return MAPPING_WRITE_FAILED;
    in = openTextFile(path);
    bool ok = in && copyWithMapping(in, out, portName, values, s);
    if (in)
        closeTextFile(in);
    return finishReplacement(out, path, ok) ? MAPPING_UPDATED : MAPPING_WRITE_FAILED;
}
