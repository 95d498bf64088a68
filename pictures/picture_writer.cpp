// The file writers' shared steps (see picture_writer.h). Every picture is
// written into a temporary file beside its final name and renamed over it
// only once it is complete.
#include "pictures/picture_writer.h"

#include "core/checked_alloc.h"
#include "core/error.h"
#include "core/host.h"
#include "model/render_settings.h"
#include "pictures/safe_write.h"
#include "platform/kernel/replace_file.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carries a picture file from attach to close for the format writers, which keep the state (file,
// row buffer, temporary handle) and pass it in. WriterStartFile makes the buffer and the file, the
// row helpers write through SafeWrite, and WriterEndFile closes the file, then commits, keeps or
// removes the temporary. The reason of a failed flush, seek, close or commit is noted in the
// shared SafeWrite error, which creation clears and the end reports and clears again.
constexpr const char *kModule = "pictures\\writer";
constexpr size_t kMessageBytes = 600;

// Only the pointer is stored, so the caller's text must stay alive until another name or null
// replaces it.
const char *g_nameInMessages = nullptr;

void ShowCannotWrite(const char *path, int error)
{
    WriterShowCannotWrite(g_nameInMessages ? g_nameInMessages : path, error);
}

}  // namespace

void WriterShowCannotWrite(const char *name, int error)
{
    const std::string text = std::string("Cannot write picture ") + name + ": " + std::strerror(error);
    ShowPictureMessage(text.c_str());
}

intptr_t WriterQuery(intptr_t argument)
{
    uintptr_t caps = 0;
    if (argument && TagVal(reinterpret_cast<const ArgTag *>(argument), RO_CAPS, &caps) && caps)
        *reinterpret_cast<uint32_t *>(caps) |= 0x10 | 0x20;
    return 1;
}

bool WriterAttach(intptr_t argument, bool idle, WriterGeometry *keep, char (&path)[256], RenOutGeometry **geometry,
                  const RenderSettings **settings)
{
    const auto *tags = reinterpret_cast<const ArgTag *>(argument);
    uintptr_t g = 0, s = 0;
    // The checks come before the first write, so a refused attach leaves keep, path and the
    // geometry's requests as they were.
    if (!idle || !tags || !TagVal(tags, RO_GEOMETRY, &g) || !g || !TagVal(tags, RO_SETTINGS, &s) || !s)
        return false;
    auto *geo = reinterpret_cast<RenOutGeometry *>(g);
    *keep = WriterGeometry{geo->frameWidth, geo->frameHeight, geo->originX, geo->originY,
                           geo->width,      geo->height,      geo->content};
    geo->requests |= RO_REQUEST_WRITER;
    *geometry = geo;
    *settings = reinterpret_cast<const RenderSettings *>(s);
    std::snprintf(path, sizeof path, "%s", (*settings)->fileName);
    return true;
}

bool WriterRowTags(intptr_t argument, WriterRow *row)
{
    *row = WriterRow{0, 0, 0};
    const auto *tags = reinterpret_cast<const ArgTag *>(argument);
    if (!tags || !TagVal(tags, RO_PIXELS, &row->pixels) || !row->pixels)
        return false;
    uintptr_t value = 0;
    // A missing tag leaves the 0 set at the start, so a row sent without RO_ROW counts as row 0.
    if (TagVal(tags, RO_ROW, &value))
        row->row = static_cast<int32_t>(value);
    if (TagVal(tags, RO_BACKGROUND, &value))
        row->background = static_cast<int32_t>(value);
    return true;
}

bool WriterCloseSuccess(intptr_t argument)
{
    uintptr_t success = 0;
    if (argument)
        TagVal(reinterpret_cast<const ArgTag *>(argument), RO_SUCCESS, &success);
    return success != 0;
}

void WriterGreyRow(const int32_t *values, int width, uint8_t *out)
{
    for (int i = 0; i < width; ++i) {
        const uint8_t v = PreviewGreyByte(values[i]);
        *out++ = v;
        *out++ = v;
        *out++ = v;
    }
}

bool WriterStartFile(const WriterGeometry &geometry, uint8_t **buffer, size_t bufferBytes, FILE **file,
                     const char *path, const char *mode, int16_t *temporary, WriteOrder order)
{
    // A file or buffer still present means an earlier cycle was not closed; starting over would
    // lose both pointers.
    if (*file || *buffer || geometry.width <= 0 || geometry.height <= 0)
        return false;
    *buffer = static_cast<uint8_t *>(CheckedAlloc(kModule, __LINE__, bufferBytes, 1));
    if (!*buffer)
        return false;
    *file = WriterCreateFile(path, mode, temporary, order);
    return *file != nullptr;
}

FILE *WriterCreateFile(const char *path, const char *mode, int16_t *temporary, WriteOrder order)
{
    *temporary = 0;
    SafeWriteClearError();
    struct stat st {};
    FILE *file = nullptr;
    const bool exists = stat(path, &st) == 0;
    // stat on a name that does not exist yet sets errno, which must not pass for the reason of a
    // later failure.
    errno = 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
    } else if (exists && !S_ISREG(st.st_mode)) {
        // Nothing can be renamed over a device or a pipe. A picture whose
        // file goes back to places already written cannot go to a pipe:
        // it is refused before its first byte, so a reader sees none.
        file = std::fopen(path, mode);
        if (file && order == WriteOrder::Seeking && lseek(fileno(file), 0, SEEK_CUR) < 0) {
            // fclose may change errno, so the seek's error is saved across it for the message
            // below.
            const int error = errno;
            std::fclose(file);
            file = nullptr;
            errno = error;
        }
    } else {
        // Reached for a new name or a regular file. The temporary is opened "w+b" whatever mode
        // was asked for; mode counts only for devices and pipes.
        const int fd = KernelTemporaryOpen(path, temporary);
        if (fd >= 0 && !(file = fdopen(fd, "w+b"))) {
            const int error = errno;
            close(fd);
            KernelTemporaryRemove(temporary);
            errno = error;
        }
    }
    if (!file)
        ShowCannotWrite(path, errno ? errno : EIO);
    return file;
}

bool WriterFlushFile(FILE *file)
{
    if (!file)
        return true;
    bool whole = std::fflush(file) == 0 && !std::ferror(file);
    // Data still on its way to the disk is not yet a picture; a device or
    // pipe has nothing to sync.
    if (whole && fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS)
        whole = false;
    if (!whole)
        SafeWriteNoteError(errno);
    return whole;
}

bool WriterCloseFile(FILE **file)
{
    if (!*file)
        return true;
    bool whole = WriterFlushFile(*file);
    // fclose stands first in the condition so that the file is closed even after a failed flush;
    // its error is noted only when the flush succeeded, which keeps the earlier reason.
    if (std::fclose(*file) != 0 && whole) {
        SafeWriteNoteError(errno);
        whole = false;
    }
    *file = nullptr;
    return whole;
}

bool WriterEndFile(FILE **file, bool complete, IncompleteRule rule, const char *path, int16_t *temporary,
                   void *hostWindow, AskCallback ask)
{
    // Taken before the close, which nulls *file. When creation failed, nothing is open and its
    // message has already been shown, so none follows here.
    const bool opened = *file || *temporary;
    if (!WriterCloseFile(file))
        complete = false;
    // The commit waits for the close, so buffered data is in the file before it takes the final
    // name; an incomplete picture skips the commit.
    if (complete && !KernelTemporaryCommit(temporary)) {
        SafeWriteNoteError(errno);
        complete = false;
    }
    if (!complete && opened) {
        if (SafeWriteError())
            ShowCannotWrite(path, SafeWriteError());
        SafeWriteClearError();
        // A device or pipe has temporary 0 and so is neither removed nor kept. Under the ask rule
        // without a callback the file stays.
        if (*temporary && (rule == IncompleteRule::Delete || WriterAskDelete(hostWindow, ask))) {
            KernelTemporaryRemove(temporary);
        } else if (*temporary) {
            char text[kMessageBytes];
            std::snprintf(text, sizeof text, "Incomplete picture kept as %s", KernelTemporaryName(*temporary));
            KernelTemporaryKeep(temporary);
            ShowPictureMessage(text);
        }
    }
    *temporary = 0;
    return complete;
}

void WriterFreeBlock(uint8_t **block, size_t bytes)
{
    if (*block)
        VnFree(kModule, __LINE__, *block, bytes);
    *block = nullptr;
}

bool WriterLayOutRows(FILE *file, const uint8_t *rowBuffer, uint32_t rowBytes, int height)
{
    // The same buffer goes out height times from the current position: 3 rows of 12 bytes reserve
    // 36 bytes.
    for (int y = 0; y < height; ++y)
        if (SafeWrite(rowBuffer, 1, rowBytes, file) != rowBytes)
            return false;
    return true;
}

bool WriterPutRowAt(FILE *file, int64_t offset, const uint8_t *row, uint32_t rowBytes)
{
    // The offset counts from the start of the file, so it must include whatever header precedes
    // the rows.
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
        SafeWriteNoteError(errno);
        return false;
    }
    return SafeWrite(row, 1, rowBytes, file) == rowBytes;
}

void WriterNameInMessages(const char *name) { g_nameInMessages = name; }

bool WriterAskDelete(void *hostWindow, AskCallback ask)
{
    // Any nonzero answer from the callback means delete.
    return ask && ask(hostWindow, CatalogueText(11800), CatalogueText(11802));
}
