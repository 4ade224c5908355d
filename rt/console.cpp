// Console output on standard output and standard error, in text mode.
#include "pc/dos.h"
#include "rt/format.h"
#include "rt/text_sink.h"

namespace {

// Flushed before every call returns, so output of both streams keeps
// program order.
char buffer[128];
TextSink console;

int printToHandle(int16_t handle, const char* format, va_list args)
{
    startTextSink(console, handle, buffer, sizeof buffer);
    int n = formatToSink(console, format, args);
    flushTextSink(console);
    return console.failed ? -1 : n;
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
    startTextSink(console, DOS_STDOUT, buffer, sizeof buffer);
    for (; *text != '\0'; ++text)
        putTextChar(console, *text);
    flushTextSink(console);
}
