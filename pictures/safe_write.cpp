// SafeWrite (see safe_write.h). Errors other than a full disk are printed
// and fail the write; a full disk asks Retry/Cancel in a box owned by the
// main window (headless the box answers Cancel).
#include "pictures/safe_write.h"

#include "platform/ui/ui.h"
#include "stand/main_window.h"

#include <cerrno>

namespace {

constexpr const char *kDiskFullText =
    "Not enough free space on disk !\nYou may create more free space\nby deleting any unnecessary files.";
constexpr const char *kDiskFullCaption = "Disk Full";

}  // namespace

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
        if (WinMessageBox(MainWindow(), kDiskFullText, kDiskFullCaption, WinBoxRetryCancel | WinBoxIconError) !=
            WinIdRetry)
            return 0;
    }
}
