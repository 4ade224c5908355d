// Formatted printing into a sink or a bounded buffer.
#include "rt/format.h"
#include "rt/text.h"

namespace {

enum : uint8_t { FLAG_LEFT = 1, FLAG_ZERO = 2 };

struct Output {
    FormatSink& sink;
    int count;
    void put(char c)
    {
        sink.put(sink, c);
        ++count;
    }
    void repeat(char c, int n)
    {
        for (; n > 0; --n)
            put(c);
    }
};

// One field: optional sign, then the body, padded to width.
void putField(Output& out, const char* body, int length, char sign, int width, uint8_t flags)
{
    int used = length + (sign ? 1 : 0);
    int pad = width > used ? width - used : 0;
    bool left = flags & FLAG_LEFT;
    bool zeros = !left && (flags & FLAG_ZERO); // '-' wins over '0'
    if (!left && !zeros)
        out.repeat(' ', pad);
    if (sign)
        out.put(sign);
    if (zeros)
        out.repeat('0', pad);
    for (int i = 0; i < length; ++i)
        out.put(body[i]);
    if (left)
        out.repeat(' ', pad);
}

// Digits of value in base 10 or 16, at the end of digits[12]; returns the start.
char* toDigits(uint32_t value, uint8_t base, bool upper, char* end)
{
    const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char* p = end;
    do {
        *--p = symbols[value % base];
        value /= base;
    } while (value != 0);
    return p;
}

struct BufferSink : FormatSink {
    char* buffer;
    uint16_t size;
    uint16_t length;
};

void putToBuffer(FormatSink& sink, char c)
{
    BufferSink& b = static_cast<BufferSink&>(sink);
    if (b.length + 1 < b.size)
        b.buffer[b.length++] = c;
}

} // namespace

int formatToSink(FormatSink& sink, const char* format, va_list args)
{
    Output out{sink, 0};
    const char* f = format;
    while (*f != '\0') {
        if (*f != '%') {
            out.put(*f++);
            continue;
        }
        const char* start = f++;
        uint8_t flags = 0;
        for (;; ++f) {
            if (*f == '-')
                flags |= FLAG_LEFT;
            else if (*f == '0')
                flags |= FLAG_ZERO;
            else
                break;
        }
        int width = 0;
        while (isDigitChar(*f) && width < 1000)
            width = width * 10 + (*f++ - '0');
        bool isLong = false;
        if (*f == 'l') {
            isLong = true;
            ++f;
        }
        char digits[12];
        char* end = digits + sizeof digits;
        switch (*f) {
        case 'd':
        case 'i': {
            int32_t v = isLong ? int32_t(va_arg(args, long)) : int32_t(va_arg(args, int));
            uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
            char* p = toDigits(magnitude, 10, false, end);
            putField(out, p, int(end - p), v < 0 ? '-' : 0, width, flags);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t v = isLong ? uint32_t(va_arg(args, unsigned long)) : uint32_t(va_arg(args, unsigned));
            char* p = toDigits(v, *f == 'u' ? 10 : 16, *f == 'X', end);
            putField(out, p, int(end - p), 0, width, flags);
            break;
        }
        case 'c': {
            char c = char(va_arg(args, int));
            putField(out, &c, 1, 0, width, flags & FLAG_LEFT);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (s == nullptr)
                s = "(null)";
            putField(out, s, textLength(s), 0, width, flags & FLAG_LEFT);
            break;
        }
        case '%':
            out.put('%');
            break;
        default: // not a conversion of ours: show it as written
            if (*f == '\0')
                --f;
            for (const char* p = start; p <= f; ++p)
                out.put(*p);
            break;
        }
        ++f;
    }
    return out.count;
}

int vformatTo(char* buffer, uint16_t size, const char* format, va_list args)
{
    BufferSink b{{putToBuffer}, buffer, size, 0};
    formatToSink(b, format, args);
    if (size > 0)
        buffer[b.length] = '\0';
    return b.length;
}

int formatTo(char* buffer, uint16_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vformatTo(buffer, size, format, args);
    va_end(args);
    return n;
}
