// The file writers' shared steps (see picture_writer.h).
#include "pictures/picture_writer.h"

#include "core/checked_alloc.h"
#include "core/error.h"
#include "model/render_settings.h"
#include "pictures/safe_write.h"

#include <sys/stat.h>

namespace {

constexpr const char *kModule = "pictures\\writer";

}  // namespace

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
                     const char *path, const char *mode, int16_t *own)
{
    if (*file || *buffer || geometry.width <= 0 || geometry.height <= 0)
        return false;
    *buffer = static_cast<uint8_t *>(CheckedAlloc(kModule, __LINE__, bufferBytes, 1));
    if (!*buffer)
        return false;
    *file = WriterCreateFile(path, mode, own);
    return *file != nullptr;
}

FILE *WriterCreateFile(const char *path, const char *mode, int16_t *own)
{
    *own = 0;
    FILE *file = std::fopen(path, mode);
    if (!file)
        return nullptr;
    struct stat st {};
    *own = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    return file;
}

bool WriterCloseFile(FILE **file)
{
    if (!*file)
        return true;
    const bool closed = std::fclose(*file) == 0;
    *file = nullptr;
    return closed;
}

bool WriterEndFile(FILE **file, bool complete, IncompleteRule rule, const char *path, int16_t *own,
                   void *hostWindow, AskCallback ask)
{
    if (!WriterCloseFile(file))
        complete = false;
    if (!complete) {
        if (rule == IncompleteRule::Delete)
            WriterRemoveFile(path, own);
        else
            WriterAskRemove(hostWindow, ask, path, own);
    }
    *own = 0;
    return complete;
}

void WriterFreeBlock(uint8_t **block, size_t bytes)
{
    if (*block)
        VnFree(kModule, __LINE__, *block, bytes);
    *block = nullptr;
}

bool WriterLayOutRows(FILE **file, const char *path, int16_t *own, const uint8_t *rowBuffer, uint32_t rowBytes,
                      int height)
{
    for (int y = 0; y < height; ++y)
        if (SafeWrite(rowBuffer, 1, rowBytes, *file) != rowBytes)
            return false;
    if (WriterCloseFile(file))
        *file = std::fopen(path, "rb+");
    if (!*file)
        *own = 0;
    return *file != nullptr;
}

bool WriterPutRowAt(FILE *file, int64_t offset, const uint8_t *row, uint32_t rowBytes)
{
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && SafeWrite(row, 1, rowBytes, file) == rowBytes;
}

void WriterRemoveFile(const char *path, int16_t *own)
{
    if (*own)
        std::remove(path);
    *own = 0;
}

bool WriterAskDelete(void *hostWindow, AskCallback ask)
{
    return ask && ask(hostWindow, CatalogueText(11800), CatalogueText(11802));
}

void WriterAskRemove(void *hostWindow, AskCallback ask, const char *path, int16_t *own)
{
    if (*own && WriterAskDelete(hostWindow, ask))
        WriterRemoveFile(path, own);
    *own = 0;
}
