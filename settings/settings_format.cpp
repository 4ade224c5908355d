// korin.ini: path rule, writer and the replacement of the file.
#include "settings/settings_format.h"

#include "pc/dos.h"
#include "rt/format.h"

const char SETTINGS_FILE_NAME[] = "korin.ini";
const char SECTION_MOUSE_MODE[] = "MouseMode";
const char SECTION_MAPPING[] = "Mapping";

void settingsPath(const char* argv0, char (&buffer)[SETTINGS_PATH_SIZE])
{
    char drive[RT_MAXDRIVE], dir[RT_MAXDIR];
    int parts = splitPath(argv0 ? argv0 : "", drive, dir, nullptr, nullptr);
    if ((parts & RT_PATH_DRIVE) && (parts & RT_PATH_DIRECTORY))
        formatTo(buffer, SETTINGS_PATH_SIZE, "%s%s%s", drive, dir, SETTINGS_FILE_NAME);
    else
        formatTo(buffer, SETTINGS_PATH_SIZE, "C:\\%s", SETTINGS_FILE_NAME);
}

namespace {

const char TEMPORARY_NAME[] = "korin.$$$";

void temporaryPath(const char* path, char (&buffer)[SETTINGS_PATH_SIZE])
{
    char drive[RT_MAXDRIVE], dir[RT_MAXDIR];
    splitPath(path, drive, dir, nullptr, nullptr);
    formatTo(buffer, SETTINGS_PATH_SIZE, "%s%s%s", drive, dir, TEMPORARY_NAME);
}

} // namespace

TextFile* createReplacement(const char* path)
{
    char temporary[SETTINGS_PATH_SIZE];
    temporaryPath(path, temporary);
    return createTextFile(temporary);
}

bool finishReplacement(TextFile* replacement, const char* path, bool complete)
{
    char temporary[SETTINGS_PATH_SIZE];
    temporaryPath(path, temporary);
    complete = closeTextFile(replacement) && complete;
    // DOS renames only onto a free name: the old file goes first, and from
    // then on the temporary file holds the whole new text.
    if (!complete || (dosDelete(path) != 0 && dosLastError() != DOS_FILE_NOT_FOUND)) {
        dosDelete(temporary);
        return false;
    }
    return dosRename(temporary, path) == 0;
}

const char* modeName(uint16_t mode)
{
    return mode == MODE_NORMAL ? "Normal" : mode == MODE_SELECT ? "Select" : "Click";
}

MappingValues mappingOf(const PanelRecord& record)
{
    return MappingValues{record.llX, record.llY, record.urX, record.urY, record.orientation};
}

void setMapping(PanelRecord& record, const MappingValues& values)
{
    record.llX = values.llX;
    record.llY = values.llY;
    record.urX = values.urX;
    record.urY = values.urY;
    record.orientation = values.orientation;
}

// Every number is written as the signed 16-bit value the reader takes back.
bool writeModeSection(TextFile* file, const MouseModeBlock& block)
{
    return printTo(file, "[%s]\n", SECTION_MOUSE_MODE) >= 0 &&
           printTo(file, "Mode = %s\n", modeName(block.mode)) >= 0 &&
           printTo(file, "SelectDelay = %d\n", int(int16_t(block.selectDelay))) >= 0 &&
           printTo(file, "ClickDelay = %d\n", int(int16_t(block.clickDelay))) >= 0 &&
           printTo(file, "InPlaceX = %d\n", int(block.inPlaceX)) >= 0 &&
           printTo(file, "InPlaceY = %d\n", int(block.inPlaceY)) >= 0;
}

bool writeMappingHeader(TextFile* file)
{
    return printTo(file, "\n[%s]\n", SECTION_MAPPING) >= 0;
}

bool writeMappingLine(TextFile* file, const char* portName, const MappingValues& v)
{
    return printTo(file, "%s = %d, %d, %d, %d, %d\n", portName, int(v.llX), int(v.llY), int(v.urX), int(v.urY),
                   int(v.orientation)) >= 0;
}
