// Free-memory query for the render budget, and raw block fill and copy.
#include "core/error.h"

#include "core/engine_globals.h"
#include "platform/kernel/kernel.h"

#include <cstdlib>
#include <cstring>

// Answers how much memory may be used and offers raw clearing, copying and byte swapping of
// values; the functions share no state.
int64_t MemAvail(uint32_t flags)
{
    if (g_isWindowsNT) {
        uint64_t physical = 0, pageFile = 0;
        KernelMemoryStatus(&physical, &pageFile);
        // Flag 0x20 leaves the page file out of the sum.
        uint64_t total = (flags & 0x20) ? physical : physical + pageFile;
        return static_cast<int64_t>(total > INT64_MAX ? INT64_MAX : total);
    }
    if (const char *text = std::getenv("VNAVAILMEM"))
        return std::strtoll(text, nullptr, 10);
    return 33554432;
}

int MemClear(void *block, uint32_t size, uint32_t flags)
{
    size_t bytes = size;
    // With flag 2 the size is two signed 16-bit factors, high half times low half: 0x00030004
    // clears 3 * 4 = 12 bytes. A zero or negative product clears nothing.
    if (flags & 2) {
        auto high = static_cast<int16_t>(size >> 16);
        auto low = static_cast<int16_t>(size & 0xffff);
        long product = static_cast<long>(high) * low;
        bytes = product > 0 ? static_cast<size_t>(product) : 0;
    }
    if (block && bytes)
        std::memset(block, 0, bytes);
    return 0;
}

size_t MemCopy(const void *source, void *destination, size_t count)
{
    // A count of 0 never reaches memcpy, so the pointers may then be null.
    if (count)
        std::memcpy(destination, source, count);
    return count;
}

uint16_t Swap16(uint16_t value)
{
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}

uint32_t Swap32(uint32_t value)
{
    return __builtin_bswap32(value);
}
