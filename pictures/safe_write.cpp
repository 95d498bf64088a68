// SafeWrite (see safe_write.h). Errors other than a full disk are printed
// and fail the write; a full disk asks the host whether to retry (its box
// answers Cancel headless).
#include "pictures/safe_write.h"

#include "core/host.h"

#include <cerrno>

size_t SafeWrite(const void *data, size_t size, size_t count, FILE *file)
{
    if (!file)
        return 0;
    const long position = std::ftell(file);
    for (;;) {
        errno = 0;
        const size_t written = std::fwrite(data, size, count, file);
        const bool flushed = std::fflush(file) == 0;
        if (written == count && flushed)
            return count;
        const int error = errno;
        std::printf(written == count ? "fflush() %d\n" : "fwrite() %d\n", error);
        std::fflush(stdout);
        if (error != ENOSPC)
            return 0;
        // Back to where this write began, so a retry leaves the file whole.
        std::clearerr(file);
        if (position < 0 || std::fseek(file, position, SEEK_SET) != 0)
            return 0;
        if (!AskDiskFullRetry())
            return 0;
    }
}
