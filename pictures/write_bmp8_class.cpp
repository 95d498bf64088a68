// Class "BMP8 file" (id 165): the 8-bit BMP picture writer of output format
// 7. Every pixel is mapped to the fixed file palette (after the settings'
// dither); like "BMP file" the open lays out the whole file and each row is
// written at its own place. An incomplete file is kept unless the
// settings' ask callback says to delete it.
#include "pictures/output_classes.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "core/error.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/palette8.h"
#include "pictures/picture_writer.h"
#include "pictures/safe_write.h"
#include "pictures/write_bmp_class.h"

#include <cstdio>

namespace {

constexpr const char *kModule = "pictures\\wbmp8";
constexpr int kPixelOffset = kBmpHeaderBytes + 1024;

struct Bmp8File {
    RenOut base;
    WriterGeometry geometry;
    PaletteMapping mapping;
    FILE *file;
    uint8_t *rowBuffer;
    int16_t ok;
    uint32_t rowBytes;
    char path[256];
    void *hostWindow;
    AskCallback askCallback;
    const RenderSettings *settings;
    int16_t temporary;  // the temporary this cycle's open made (0: none, or written in place)
};

intptr_t Attach(Bmp8File *self, intptr_t argument)
{
    RenOutGeometry *geometry;
    const RenderSettings *settings;
    if (!WriterAttach(argument, !self->file && !self->rowBuffer, &self->geometry, self->path, &geometry, &settings))
        return 0;
    self->hostWindow = settings->hostWindow;
    self->askCallback = settings->askCallback;
    self->settings = settings;
    self->rowBytes = (uint32_t(self->geometry.width > 0 ? self->geometry.width : 0) + 3u) & ~3u;
    geometry->chainHead = self;
    return 1;
}

intptr_t Open(Bmp8File *self)
{
    self->ok = 0;
    if (!WriterStartFile(self->geometry, &self->rowBuffer, self->rowBytes, &self->file, self->path, "wb",
                         &self->temporary, WriteOrder::Seeking))
        return 0;
    if (!BmpWriteHeader(self->file, self->geometry.width, self->geometry.height, self->rowBytes, kPixelOffset, 8))
        return 0;
    PaletteMappingOpen(&self->mapping, self->settings);
    for (int i = 0; i < 256; ++i) {
        const PaletteColour c = FilePaletteColour(i);
        const uint8_t entry[4] = {c.blue, c.green, c.red, 0};
        if (SafeWrite(entry, 1, 4, self->file) != 4) {
            SetErrorPos(kModule, __LINE__);
            return ShowError(11806);
        }
    }
    self->ok = WriterLayOutRows(self->file, self->rowBuffer, self->rowBytes, self->geometry.height);
    return self->ok;
}

intptr_t Line(Bmp8File *self, intptr_t argument)
{
    WriterRow row;
    if (!self->file || !self->rowBuffer || !WriterRowTags(argument, &row) || row.row < 0 ||
        row.row >= self->geometry.height) {
        self->ok = 0;
        return 0;
    }
    if (self->geometry.content & RO_CONTENT_PREVIEW)
        MapPreviewRow(&self->mapping, reinterpret_cast<const int32_t *>(row.pixels), self->geometry.width,
                      row.background, row.row, self->rowBuffer, int(self->rowBytes));
    else
        MapColourRow(&self->mapping, reinterpret_cast<const RenOutPixel *>(row.pixels), self->geometry.width,
                     row.row, self->rowBuffer);
    const int64_t at = kPixelOffset + int64_t(self->geometry.height - 1 - row.row) * self->rowBytes;
    if (!WriterPutRowAt(self->file, at, self->rowBuffer, self->rowBytes)) {
        self->ok = 0;
        return 0;
    }
    return 1;
}

intptr_t Bmp8Dispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return WriterDispatch<Bmp8File, Attach, Open, Line, WriterCloseAsking<Bmp8File>, WriterDropKeeping<Bmp8File>>(
        cls, object, message, argument);
}

}  // namespace

int RegisterBmp8Class()
{
    return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, &Bmp8Dispatch, CLTAG_NAME, "BMP8 file", CLTAG_ID,
                        CLASS_BMP8_FILE, CLTAG_SIZE, sizeof(Bmp8File), 0) != nullptr;
}
