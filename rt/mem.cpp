// The memory functions the compiler may call in a freestanding DOS build.
#include <stddef.h>
#include <stdint.h>

// Keeps the compiler from turning these loops back into calls to themselves.
#define RT_MEM_FUNCTION extern "C" __attribute__((optimize("no-tree-loop-distribute-patterns")))

RT_MEM_FUNCTION void* memcpy(void* dst, const void* src, size_t n)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    while (n-- > 0)
        *d++ = *s++;
    return dst;
}

RT_MEM_FUNCTION void* memmove(void* dst, const void* src, size_t n)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    if (d < s) {
        while (n-- > 0)
            *d++ = *s++;
    } else if (d > s) {
        while (n-- > 0)
            d[n] = s[n];
    }
    return dst;
}

RT_MEM_FUNCTION void* memset(void* dst, int value, size_t n)
{
    uint8_t* d = static_cast<uint8_t*>(dst);
    while (n-- > 0)
        *d++ = uint8_t(value);
    return dst;
}

RT_MEM_FUNCTION int memcmp(const void* a, const void* b, size_t n)
{
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    for (; n > 0; --n, ++x, ++y) {
        if (*x != *y)
            return *x < *y ? -1 : 1;
    }
    return 0;
}
