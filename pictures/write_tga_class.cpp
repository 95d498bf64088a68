// Class "TGA file" (id 161): the Targa picture writer of output format 2.
// It writes an uncompressed true-colour file, top row first, with alpha
// when the settings ask for it and the rows carry it. Every write goes
// through SafeWrite; an incomplete file is kept unless the settings' ask
// callback says to delete it.
#include "pictures/output_classes.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/picture_writer.h"
#include "pictures/safe_write.h"

#include <cstdio>

namespace {

constexpr size_t kHeaderBytes = 18;

struct TgaFile {
    RenOut base;
    WriterGeometry geometry;
    FILE *file;
    uint8_t *rowBuffer;
    uint32_t rowBytes;
    int16_t ok;
    int16_t alphaBits;
    char path[256];
    void *hostWindow;
    AskCallback askCallback;
    int16_t temporary;  // the temporary this cycle's open made (0: none, or written in place)
};

intptr_t Attach(TgaFile *self, intptr_t argument)
{
    RenOutGeometry *geometry;
    const RenderSettings *settings;
    if (!WriterAttach(argument, !self->file && !self->rowBuffer, &self->geometry, self->path, &geometry, &settings))
        return 0;
    self->hostWindow = settings->hostWindow;
    self->askCallback = settings->askCallback;
    if ((settings->flags & RS_ALPHA) && (geometry->content & RO_CONTENT_ALPHA)) {
        geometry->requests |= RO_REQUEST_ALPHA;
        self->alphaBits = 8;
    } else {
        self->alphaBits = 0;
    }
    geometry->chainHead = self;
    return 1;
}

intptr_t Open(TgaFile *self)
{
    self->ok = 0;
    const int width = self->geometry.width;
    self->rowBytes = static_cast<uint32_t>(width) * (self->alphaBits ? 4u : 3u);
    if (!WriterStartFile(self->geometry, &self->rowBuffer, self->rowBytes, &self->file, self->path, "wb",
                         &self->temporary))
        return 0;
    uint8_t header[kHeaderBytes] = {};
    header[2] = 2;
    PutLittle16(header + 12, uint32_t(width));
    PutLittle16(header + 14, uint32_t(self->geometry.height));
    header[16] = self->alphaBits ? 32 : 24;
    header[17] = 0x20;
    SafeWrite(header, 1, sizeof header, self->file);
    self->ok = 1;
    return 1;
}

void FillRow(TgaFile *self, uintptr_t pixels)
{
    const int width = self->geometry.width;
    if (self->geometry.content & RO_CONTENT_PREVIEW) {
        WriterGreyRow(reinterpret_cast<const int32_t *>(pixels), width, self->rowBuffer);
        return;
    }
    uint8_t *out = self->rowBuffer;
    const auto *row = reinterpret_cast<const RenOutPixel *>(pixels);
    for (int i = 0; i < width; ++i) {
        *out++ = row[i].blue;
        *out++ = row[i].green;
        *out++ = row[i].red;
        if (self->alphaBits)
            *out++ = row[i].alpha;
    }
}

intptr_t Line(TgaFile *self, intptr_t argument)
{
    WriterRow row;
    if (!self->file || !self->rowBuffer || !WriterRowTags(argument, &row)) {
        self->ok = 0;
        return 0;
    }
    FillRow(self, row.pixels);
    if (SafeWrite(self->rowBuffer, 1, self->rowBytes, self->file) != self->rowBytes) {
        self->ok = 0;
        return 0;
    }
    return 1;
}

intptr_t TgaDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return WriterDispatch<TgaFile, Attach, Open, Line, WriterCloseAsking<TgaFile>, WriterDropKeeping<TgaFile>>(
        cls, object, message, argument);
}

}  // namespace

int RegisterTgaClass()
{
    return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, &TgaDispatch, CLTAG_NAME, "TGA file", CLTAG_ID,
                        CLASS_TGA_FILE, CLTAG_SIZE, sizeof(TgaFile), 0) != nullptr;
}
