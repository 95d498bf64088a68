// Class "BMP file" (id 164): the 24-bit BMP picture writer of output formats
// 4 and 0. BMP files store the bottom row first while rows arrive top row
// first, so the open lays out the whole file with black rows and every
// arriving row is written at its own place. An incomplete file is kept
// unless the settings' ask callback says to delete it.
#include "pictures/write_bmp_class.h"

#include "pictures/output_classes.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/picture_writer.h"
#include "pictures/safe_write.h"

#include <cstdio>

namespace {

struct BmpFile {
    RenOut base;
    WriterGeometry geometry;
    FILE *file;
    uint8_t *rowBuffer;
    int16_t ok;
    uint32_t rowBytes;
    char path[256];
    void *hostWindow;
    AskCallback askCallback;
    int16_t temporary;  // the temporary this cycle's open made (0: none, or written in place)
};

intptr_t Attach(BmpFile *self, intptr_t argument)
{
    RenOutGeometry *geometry;
    const RenderSettings *settings;
    if (!WriterAttach(argument, !self->file && !self->rowBuffer, &self->geometry, self->path, &geometry, &settings))
        return 0;
    self->hostWindow = settings->hostWindow;
    self->askCallback = settings->askCallback;
    self->rowBytes = (3u * uint32_t(self->geometry.width > 0 ? self->geometry.width : 0) + 3u) & ~3u;
    // The file carries no alpha, yet asks for it as the Targa writer does.
    if ((settings->flags & RS_ALPHA) && (geometry->content & RO_CONTENT_ALPHA))
        geometry->requests |= RO_REQUEST_ALPHA;
    geometry->chainHead = self;
    return 1;
}

intptr_t Open(BmpFile *self)
{
    self->ok = 0;
    if (!WriterStartFile(self->geometry, &self->rowBuffer, self->rowBytes, &self->file, self->path, "wb",
                         &self->temporary, WriteOrder::Seeking))
        return 0;
    if (!BmpWriteHeader(self->file, self->geometry.width, self->geometry.height, self->rowBytes, kBmpHeaderBytes, 24))
        return 0;
    self->ok = WriterLayOutRows(self->file, self->rowBuffer, self->rowBytes, self->geometry.height);
    return self->ok;
}

intptr_t Line(BmpFile *self, intptr_t argument)
{
    WriterRow row;
    if (!self->file || !self->rowBuffer || !WriterRowTags(argument, &row) || row.row < 0 ||
        row.row >= self->geometry.height) {
        self->ok = 0;
        return 0;
    }
    const int64_t at = kBmpHeaderBytes + int64_t(self->geometry.height - 1 - row.row) * self->rowBytes;
    const int width = self->geometry.width;
    uint8_t *out = self->rowBuffer;
    if (self->geometry.content & RO_CONTENT_PREVIEW) {
        WriterGreyRow(reinterpret_cast<const int32_t *>(row.pixels), width, out);
    } else {
        const auto *pixels = reinterpret_cast<const RenOutPixel *>(row.pixels);
        for (int i = 0; i < width; ++i) {
            *out++ = pixels[i].blue;
            *out++ = pixels[i].green;
            *out++ = pixels[i].red;
        }
    }
    if (!WriterPutRowAt(self->file, at, self->rowBuffer, self->rowBytes)) {
        self->ok = 0;
        return 0;
    }
    return 1;
}

intptr_t BmpDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return WriterDispatch<BmpFile, Attach, Open, Line, WriterCloseAsking<BmpFile>, WriterDropKeeping<BmpFile>>(
        cls, object, message, argument);
}

}  // namespace

bool BmpWriteHeader(FILE *file, int width, int height, uint32_t rowBytes, uint32_t dataOffset, int bitsPerPixel)
{
    uint8_t h[kBmpHeaderBytes] = {};
    h[0] = 'B';
    h[1] = 'M';
    PutLittle32(h + 2, dataOffset + uint32_t(height) * rowBytes);
    PutLittle32(h + 10, dataOffset);
    PutLittle32(h + 14, 40);
    PutLittle32(h + 18, uint32_t(width));
    PutLittle32(h + 22, uint32_t(height));
    PutLittle16(h + 26, 1);
    PutLittle16(h + 28, uint32_t(bitsPerPixel));
    return SafeWrite(h, 1, 14, file) == 14 && !std::ferror(file) && SafeWrite(h + 14, 1, 40, file) == 40 &&
           !std::ferror(file);
}

int RegisterBmpClass()
{
    return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, &BmpDispatch, CLTAG_NAME, "BMP file", CLTAG_ID,
                        CLASS_BMP_FILE, CLTAG_SIZE, sizeof(BmpFile), 0) != nullptr;
}
