// Console output on standard output and standard error, in text mode.
#include "pc/dos.h"
#include "rt/format.h"

namespace {

// Buffered so that a call makes few DOS writes; flushed before every call
// returns, so output of both streams keeps program order.
struct ConsoleSink : FormatSink {
    int16_t handle;
    uint16_t length;
    char buffer[128];
};

void flush(ConsoleSink& c)
{
    if (c.length > 0)
        dosWrite(c.handle, c.buffer, c.length);
    c.length = 0;
}

void putRaw(ConsoleSink& c, char ch)
{
    if (c.length == sizeof c.buffer)
        flush(c);
    c.buffer[c.length++] = ch;
}

void putText(FormatSink& sink, char ch)
{
    ConsoleSink& c = static_cast<ConsoleSink&>(sink);
    if (ch == '\n')
        putRaw(c, '\r');
    putRaw(c, ch);
}

ConsoleSink console;

int printToHandle(int16_t handle, const char* format, va_list args)
{
    console.put = putText;
    console.handle = handle;
    console.length = 0;
    int n = formatToSink(console, format, args);
    flush(console);
    return n;
}

} // namespace

int printOut(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = printToHandle(DOS_STDOUT, format, args);
    va_end(args);
    return n;
}

int printErr(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = printToHandle(DOS_STDERR, format, args);
    va_end(args);
    return n;
}

void writeOut(const char* text)
{
    console.put = putText;
    console.handle = DOS_STDOUT;
    console.length = 0;
    for (; *text != '\0'; ++text)
        putText(console, *text);
    flush(console);
}
