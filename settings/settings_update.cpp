// korin.ini: NOLDA's replacement of one mapping line, through a temporary
// file so that the old file stays until the new one is complete.
#include "settings/settings_update.h"

#include "pc/dos.h"
#include "rt/format.h"
#include "rt/scan.h"
#include "rt/text.h"

namespace {

const char TEMPORARY_NAME[] = "korin.$$$";

enum : uint16_t { MAPPING_NUMBERS = 5 };

enum class Section { None, MouseMode, Mapping };

// A header selects a section as the reader does: the word after '[' (white
// space skipped) names MouseMode or Mapping by its first characters; any
// other header keeps the section it follows.
bool isHeader(const char* line, Section& section)
{
    if (line[0] != '[')
        return false;
    char word[MAPPING_LINE_SIZE];
    if (scanText(line, "[%199s", word) != 1)
        return false;
    if (compareTextIgnoreCaseN(word, SECTION_MOUSE_MODE, 9) == 0)
        section = Section::MouseMode;
    else if (compareTextIgnoreCaseN(word, SECTION_MAPPING, 7) == 0)
        section = Section::Mapping;
    return true;
}

// A line the reader would take as the port's mapping: its key (the first
// word before '=') is the port name and the value holds five numbers.
bool isPortMapping(const char* line, const char* portName)
{
    const char* equals = findChar(line, '=');
    if (!equals)
        return false;
    const char* key = line;
    while (key < equals && isSpaceChar(*key))
        ++key;
    const char* keyEnd = key;
    while (keyEnd < equals && !isSpaceChar(*keyEnd))
        ++keyEnd;
    uint16_t nameLength = textLength(portName);
    if (uint16_t(keyEnd - key) != nameLength || compareTextIgnoreCaseN(key, portName, nameLength) != 0)
        return false;
    int n[MAPPING_NUMBERS];
    if (scanText(equals + 1, "%d,%d,%d,%d,%d", &n[0], &n[1], &n[2], &n[3], &n[4]) != MAPPING_NUMBERS)
        return false;
    for (int v : n) {
        if (v < -32768 || v > 32767) // the reader skips such a line too
            return false;
    }
    return true;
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
    Section section = Section::None;
    char piece[MAPPING_LINE_SIZE];
    while (readLine(in, piece, sizeof piece)) {
        if (isHeader(piece, section))
            s.hasMappingSection = s.hasMappingSection || section == Section::Mapping;
        else if (section == Section::Mapping && isPortMapping(piece, portName))
            s.hasPortLine = true;
        s.endsWithLineEnd = endsLine(piece);
    }
    return s;
}

// The second pass: the file again, with the port's lines replaced or added.
bool copyWithMapping(TextFile* in, TextFile* out, const char* portName, const MappingValues& values,
                     const Survey& s)
{
    Section section = Section::None;
    bool lineAdded = s.hasPortLine;
    bool ok = true;
    char piece[MAPPING_LINE_SIZE];
    while (ok && readLine(in, piece, sizeof piece)) {
        if (isHeader(piece, section)) {
            ok = writeText(out, piece);
            if (ok && section == Section::Mapping && !lineAdded) {
                ok = (endsLine(piece) || writeText(out, "\n")) && writeMappingLine(out, portName, values);
                lineAdded = true;
            }
        } else if (section == Section::Mapping && isPortMapping(piece, portName)) {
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

void temporaryPath(const char* path, char (&buffer)[SETTINGS_PATH_SIZE])
{
    char drive[RT_MAXDRIVE], dir[RT_MAXDIR];
    splitPath(path, drive, dir, nullptr, nullptr);
    formatTo(buffer, SETTINGS_PATH_SIZE, "%s%s%s", drive, dir, TEMPORARY_NAME);
}

} // namespace

int16_t updateMappingLine(const char* path, const char* portName, const MappingValues& values)
{
    TextFile* in = openTextFile(path);
    if (!in)
        return MAPPING_NO_FILE;
    Survey s = survey(in, portName);
    closeTextFile(in);

    char temporary[SETTINGS_PATH_SIZE];
    temporaryPath(path, temporary);
    TextFile* out = createTextFile(temporary);
    if (!out)
        return MAPPING_WRITE_FAILED;
    in = openTextFile(path);
    bool ok = in && copyWithMapping(in, out, portName, values, s);
    if (in)
        closeTextFile(in);
    ok = closeTextFile(out) && ok;
    // DOS renames only onto a free name: the old file goes first, and from
    // then on the temporary file holds the whole new text.
    if (!ok || dosDelete(path) != 0) {
        dosDelete(temporary);
        return MAPPING_WRITE_FAILED;
    }
    return dosRename(temporary, path) == 0 ? MAPPING_UPDATED : MAPPING_WRITE_FAILED;
}
