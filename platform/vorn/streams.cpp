// Typed binary streams on runtime files. Numbers are reversed element by
// element unless the native flag says the stream is in host byte order.
#include "platform/vorn/vorn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One flag serves every typed reader and writer here, whichever stream they work on, so a caller
// that mixes byte orders sets it before each change of stream.
int g_native = 1;

// The bound also sizes the scratch buffer: 512 elements of at most 8 bytes, 4096 bytes in all. An
// element type wider than 8 bytes would overrun it.
constexpr size_t kChunk = 512;  // elements per buffered pass

void Reverse(unsigned char *bytes, size_t width)
{
    std::reverse(bytes, bytes + width);
}

// A short read returns 0 before the reversal, so elements that did arrive stay in the buffer in
// stream order. A count of zero succeeds, even with a null buffer.
int ReadElements(void *buffer, size_t count, size_t width, FILE *stream)
{
    if (!stream || (count && !buffer))
        return 0;
    if (std::fread(buffer, width, count, stream) != count)
        return 0;
    if (!g_native && width > 1) {
        auto *bytes = static_cast<unsigned char *>(buffer);
        for (size_t i = 0; i < count; ++i)
            Reverse(bytes + i * width, width);
    }
    return 1;
}

int WriteElements(const void *buffer, size_t count, size_t width, FILE *stream)
{
    if (!stream || (count && !buffer))
        return 0;
    if (g_native || width == 1)
        return std::fwrite(buffer, width, count, stream) == count;
    // Reverse through a small buffer so the caller's data stays as it is.
    unsigned char scratch[kChunk * 8];
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    while (count) {
        // For 1200 elements the passes take 512, 512 and 176.
        size_t n = std::min(count, kChunk);
        std::memcpy(scratch, bytes, n * width);
        for (size_t i = 0; i < n; ++i)
            Reverse(scratch + i * width, width);
        // Chunks written before a failure stay in the stream; the result tells only that the whole
        // did not go out.
        if (std::fwrite(scratch, width, n, stream) != n)
            return 0;
        bytes += n * width;
        count -= n;
    }
    return 1;
}

}  // namespace

extern "C" {

VN_API void VnSetNative(int native) { g_native = native ? 1 : 0; }
VN_API int VnGetNative(void) { return g_native; }

// The whole range is reversed as one value, so an array needs one call per element. Counts below
// 2, negative ones included, change nothing.
VN_API void VnSwap(void *address, int count)
{
    if (address && count > 1)
        Reverse(static_cast<unsigned char *>(address), static_cast<size_t>(count));
}

VN_API int VnReadI8(void *b, size_t n, FILE *s) { return ReadElements(b, n, 1, s); }
VN_API int VnReadI16(void *b, size_t n, FILE *s) { return ReadElements(b, n, 2, s); }
VN_API int VnReadI32(void *b, size_t n, FILE *s) { return ReadElements(b, n, 4, s); }
VN_API int VnReadF64(void *b, size_t n, FILE *s) { return ReadElements(b, n, 8, s); }
// Each of the three doubles is reversed on its own, so x, y and z keep their order. The limit
// keeps n * 3 from wrapping round to a small count that would seem to succeed.
VN_API int VnReadV3(void *b, size_t n, FILE *s) { return n <= SIZE_MAX / 3 && ReadElements(b, n * 3, 8, s); }
VN_API int VnReadC4(void *b, size_t n, FILE *s) { return n <= SIZE_MAX / 4 && ReadElements(b, n * 4, 1, s); }

VN_API int VnWriteI8(const void *b, size_t n, FILE *s) { return WriteElements(b, n, 1, s); }
VN_API int VnWriteI16(const void *b, size_t n, FILE *s) { return WriteElements(b, n, 2, s); }
VN_API int VnWriteI32(const void *b, size_t n, FILE *s) { return WriteElements(b, n, 4, s); }
VN_API int VnWriteF64(const void *b, size_t n, FILE *s) { return WriteElements(b, n, 8, s); }
VN_API int VnWriteV3(const void *b, size_t n, FILE *s) { return n <= SIZE_MAX / 3 && WriteElements(b, n * 3, 8, s); }
VN_API int VnWriteC4(const void *b, size_t n, FILE *s) { return n <= SIZE_MAX / 4 && WriteElements(b, n * 4, 1, s); }
VN_API int VnWrite(const void *b, size_t n, FILE *s) { return WriteElements(b, n, 1, s); }

}  // extern "C"
