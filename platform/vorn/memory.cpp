// Sized memory blocks. Every block carries a small header with its size so
// that a free with a different size is caught and the block is still
// released correctly, and a handle can be told from a made-up address.
// Also the checked copies from and to addresses that come from outside:
// the kernel reads or writes the bytes for this process and answers EFAULT
// instead of a fault when they are not mapped that way.
#include "platform/vorn/vorn.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VORN_ASAN 1
#endif
#ifdef VORN_ASAN
#include <sanitizer/asan_interface.h>
#endif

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

// Under AddressSanitizer the kernel would also reach its shadow memory and
// red zones: only the program's own, unpoisoned bytes count.
bool Usable(const void *address, size_t size)
{
#ifdef VORN_ASAN
    return __asan_region_is_poisoned(const_cast<void *>(address), size) == nullptr;
#else
    (void)address;
    (void)size;
    return true;
#endif
}

bool CopyChecked(void *to, const void *from, size_t size, bool write)
{
    if (size == 0)
        return true;
    if (!Usable(write ? to : from, size))
        return false;
    iovec local{write ? const_cast<void *>(from) : to, size};
    iovec remote{write ? to : const_cast<void *>(from), size};
    const ssize_t done = write ? process_vm_writev(getpid(), &local, 1, &remote, 1, 0)
                               : process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    return done == static_cast<ssize_t>(size);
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

VN_API size_t VnBlockSize(const void *block)
{
    BlockHeader header{};
    if (!block || reinterpret_cast<uintptr_t>(block) % alignof(BlockHeader) != 0 ||
        reinterpret_cast<uintptr_t>(block) < sizeof header ||
        !CopyChecked(&header, static_cast<const BlockHeader *>(block) - 1, sizeof header, false))
        return 0;
    return header.magic == kMagic ? header.size : 0;
}

VN_API int VnReadChecked(void *to, const void *from, size_t size) { return CopyChecked(to, from, size, false); }

VN_API int VnWriteChecked(void *to, const void *from, size_t size) { return CopyChecked(to, from, size, true); }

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
