// Buffered text-mode output to a DOS handle.
#include "rt/text_sink.h"

#include "pc/dos.h"

namespace {

void putRaw(TextSink& sink, char c)
{
    if (sink.length == sink.capacity)
        flushTextSink(sink);
    sink.buffer[sink.length++] = c;
}

void putFormatted(FormatSink& sink, char c) { putTextChar(static_cast<TextSink&>(sink), c); }

} // namespace

void startTextSink(TextSink& sink, int16_t handle, char* buffer, uint8_t capacity)
{
    sink.put = putFormatted;
    sink.handle = handle;
    sink.failed = false;
    sink.length = 0;
    sink.capacity = capacity;
    sink.buffer = buffer;
}

void putTextChar(TextSink& sink, char c)
{
    if (c == '\n')
        putRaw(sink, '\r');
    putRaw(sink, c);
}

void flushTextSink(TextSink& sink)
{
    if (sink.length > 0 && dosWrite(sink.handle, sink.buffer, sink.length) != sink.length)
        sink.failed = true;
    sink.length = 0;
}
