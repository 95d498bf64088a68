// Sized memory blocks. Every block carries a small header with its size so
// that a free with a different size is caught and the block is still
// released correctly.
#include "platform/vorn/vorn.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint64_t kMagic = 0x564f524e424c4b31ull;  // "VORNBLK1"

struct alignas(16) BlockHeader {
    uint64_t size;
    uint64_t magic;
};

size_t g_blocks = 0;
size_t g_bytes = 0;
size_t g_mismatches = 0;
long g_failCountdown = 0;

void ReleaseBlock(const char *file, int line, void *block, size_t size)
{
    if (!block)
        return;
    BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
    if (header->magic != kMagic) {
        std::fprintf(stderr, "vorn: %s(%d): free of a block not from AllocMem\n", file ? file : "?", line);
        ++g_mismatches;
        return;
    }
    if (header->size != size) {
        ++g_mismatches;
        std::fprintf(stderr, "vorn: %s(%d): block of %llu bytes freed as %llu bytes\n", file ? file : "?", line,
                     static_cast<unsigned long long>(header->size), static_cast<unsigned long long>(size));
    }
    g_bytes -= header->size;
    --g_blocks;
    header->magic = 0;
    std::free(header);
}

}  // namespace

extern "C" {

VN_API void *AllocMem(size_t size, uint32_t flags)
{
    if (size > SIZE_MAX - sizeof(BlockHeader))
        return nullptr;
    if (g_failCountdown > 0 && --g_failCountdown == 0)
        return nullptr;
    void *raw = (flags & VN_MEM_CLEAR) ? std::calloc(1, sizeof(BlockHeader) + size)
                                       : std::malloc(sizeof(BlockHeader) + size);
    if (!raw)
        return nullptr;
    auto *header = static_cast<BlockHeader *>(raw);
    header->size = size;
    header->magic = kMagic;
    ++g_blocks;
    g_bytes += size;
    return header + 1;
}

VN_API void VnFailAllocation(long countdown)
{
    g_failCountdown = countdown > 0 ? countdown : 0;
}

VN_API void FreeMem(void *block, size_t size)
{
    ReleaseBlock(nullptr, 0, block, size);
}

VN_API void VnFree(const char *file, int line, void *block, size_t size)
{
    ReleaseBlock(file, line, block, size);
}

VN_API void VnMemUsage(size_t *blocks, size_t *bytes, size_t *sizeMismatches)
{
    if (blocks)
        *blocks = g_blocks;
    if (bytes)
        *bytes = g_bytes;
    if (sizeMismatches)
        *sizeMismatches = g_mismatches;
}

}  // extern "C"
