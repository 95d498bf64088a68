// SafeWrite (see safe_write.h). Errors other than a full disk fail the
// write at once; a full disk asks the host whether to retry (its box
// answers Cancel headless). The error of a write that failed is kept for
// the message of the picture it belonged to.
#include "pictures/safe_write.h"

#include "core/host.h"

#include <cerrno>

namespace {

int g_firstError = 0;

size_t Failed(int error)
{
    SafeWriteNoteError(error);
    return 0;
}

}  // namespace

void SafeWriteNoteError(int error)
{
    if (g_firstError == 0)
        g_firstError = error ? error : EIO;
}

int SafeWriteError() { return g_firstError; }
void SafeWriteClearError() { g_firstError = 0; }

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
        if (error != ENOSPC)
            return Failed(error);
        // Back to where this write began, so a retry leaves the file whole.
        std::clearerr(file);
        if (position < 0 || std::fseek(file, position, SEEK_SET) != 0)
            return Failed(error);
        if (!AskDiskFullRetry())
            return Failed(error);
    }
}
