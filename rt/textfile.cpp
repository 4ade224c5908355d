// Text-mode files over DOS handles.
#include "rt/textfile.h"
#include <stdarg.h>
#include "pc/dos.h"
#include "rt/format.h"
#include "rt/text_sink.h"

enum : uint8_t { TEXT_BUFFER = 64, CTRL_Z = 0x1A };

// Writing goes through the sink; reading uses its buffer and length too.
struct TextFile : TextSink {
    bool open;
    bool writing;
    bool atEnd;          // reading met the end of the file or Ctrl-Z
    uint8_t position;    // next byte to read
    char data[TEXT_BUFFER];
};

namespace {

TextFile files[RT_MAX_TEXT_FILES];

TextFile* takeSlot(int16_t handle, bool writing)
{
    if (handle < 0)
        return nullptr;
    for (TextFile& f : files) {
        if (!f.open) {
            startTextSink(f, handle, f.data, TEXT_BUFFER);
            f.open = true;
            f.writing = writing;
            f.atEnd = false;
            f.position = 0;
            return &f;
        }
    }
    dosClose(handle);
    return nullptr;
}

// The next byte without taking it, or -1 at the end of the file.
int peekByte(TextFile& f)
{
    if (f.position == f.length && !f.atEnd) {
        int16_t n = dosRead(f.handle, f.buffer, TEXT_BUFFER);
        f.position = 0;
        f.length = n > 0 ? uint8_t(n) : 0;
        if (n <= 0)
            f.atEnd = true;
    }
    if (f.position == f.length)
        return -1;
    if (f.buffer[f.position] == CTRL_Z) {
        f.atEnd = true;
        f.length = f.position;
        return -1;
    }
    return uint8_t(f.buffer[f.position]);
}

bool usable(TextFile* file, bool writing)
{
    return file != nullptr && file->open && file->writing == writing;
}

} // namespace

TextFile* openTextFile(const char* path)
{
    return takeSlot(dosOpen(path, DOS_READ), false);
}

TextFile* createTextFile(const char* path)
{
    return takeSlot(dosCreate(path), true);
}

bool readLine(TextFile* file, char* buffer, uint16_t size)
{
    if (size == 0)
        return false;
    uint16_t n = 0;
    if (usable(file, false)) {
        while (n + 1 < size) {
            int c = peekByte(*file);
            if (c < 0)
                break;
            ++file->position;
            // CR LF, LF, CR and LF CR each end one line: the second byte of
            // a pair goes with the first.
            if (c == '\r' || c == '\n') {
                int pair = c == '\r' ? '\n' : '\r';
                if (peekByte(*file) == pair)
                    ++file->position;
                c = '\n';
            }
            buffer[n++] = char(c);
            if (c == '\n')
                break;
        }
    }
    buffer[n] = '\0';
    return n > 0;
}

bool writeText(TextFile* file, const char* text)
{
    if (!usable(file, true))
        return false;
    for (; *text != '\0'; ++text)
        putTextChar(*file, *text);
    return !file->failed;
}

int printTo(TextFile* file, const char* format, ...)
{
    if (!usable(file, true))
        return -1;
    va_list args;
    va_start(args, format);
    int n = formatToSink(*file, format, args);
    va_end(args);
    return file->failed ? -1 : n;
}

bool closeTextFile(TextFile* file)
{
    if (file == nullptr || !file->open)
        return false;
    if (file->writing)
        flushTextSink(*file);
    bool ok = dosClose(file->handle) >= 0 && !file->failed;
    file->open = false;
    return ok;
}
