// Formatted output to a DOS handle in text mode, shared by the console and
// text files: "\n" goes out as CR LF, through a buffer that a few DOS writes
// empty.
#pragma once
#include <stdint.h>

#include "rt/format.h"

struct TextSink : FormatSink {
    int16_t handle;
    bool failed;      // a write did not take every byte
    uint8_t length;   // bytes waiting in the buffer
    uint8_t capacity;
    char* buffer;
};

void startTextSink(TextSink& sink, int16_t handle, char* buffer, uint8_t capacity);
void putTextChar(TextSink& sink, char c);
void flushTextSink(TextSink& sink);
