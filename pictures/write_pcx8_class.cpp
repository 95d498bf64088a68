// Class "PCX8 file" (id 166): the 8-bit PCX picture writer (version 5,
// run-length coded) of output format 8, with the fixed file palette of the
// 8-bit writers appended after the rows of a complete picture. Pixels are
// mapped and dithered as "BMP8 file" does; rows are coded and written in
// the order they arrive. An incomplete file is kept unless the settings'
// ask callback says to delete it.
#include "pictures/write_pcx8_class.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/output_classes.h"
#include "pictures/palette8.h"
#include "pictures/picture_writer.h"
#include "pictures/safe_write.h"

namespace {

// The resolution and screen fields: fixed, so a file never depends on the
// display the engine runs on (headless runs have none).
constexpr uint32_t kScreenWidth = 640, kScreenHeight = 480;

struct Pcx8File {
    RenOut base;
    WriterGeometry geometry;
    PaletteMapping mapping;
    FILE *file;
    uint8_t *rowBuffer;  // rowBytes palette positions, then the coded row
    int16_t ok;
    uint32_t rowBytes;  // width rounded up to an even number
    char path[256];
    void *hostWindow;
    AskCallback askCallback;
    const RenderSettings *settings;
    int16_t temporary;  // the temporary this cycle's open made (0: none, or written in place)
};

size_t BufferBytes(const Pcx8File *self) { return self->rowBytes + Pcx8CodedLimit(self->rowBytes); }

intptr_t Attach(Pcx8File *self, intptr_t argument)
{
    RenOutGeometry *geometry;
    const RenderSettings *settings;
    if (!WriterAttach(argument, !self->file && !self->rowBuffer, &self->geometry, self->path, &geometry, &settings))
        return 0;
    self->hostWindow = settings->hostWindow;
    self->askCallback = settings->askCallback;
    self->settings = settings;
    self->rowBytes = (uint32_t(self->geometry.width > 0 ? self->geometry.width : 0) + 1u) & ~1u;
    geometry->chainHead = self;
    return 1;
}

void FillHeader(const Pcx8File *self, uint8_t *h)
{
    const int width = self->settings->width, height = self->settings->height;
    h[0] = 0x0A;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    PutLittle16(h + 8, uint32_t(width - 1));
    PutLittle16(h + 10, uint32_t(height - 1));
    PutLittle16(h + 12, kScreenWidth);
    PutLittle16(h + 14, kScreenHeight);
    h[65] = 1;
    PutLittle16(h + 66, (uint32_t(width) + 1u) & ~1u);
    PutLittle16(h + 68, 1);
    PutLittle16(h + 70, kScreenWidth);
    PutLittle16(h + 72, kScreenHeight);
}

intptr_t Open(Pcx8File *self)
{
    self->ok = 0;
    if (!WriterStartFile(self->geometry, &self->rowBuffer, BufferBytes(self), &self->file, self->path, "wb",
                         &self->temporary))
        return 0;
    uint8_t header[128] = {};
    FillHeader(self, header);
    if (SafeWrite(header, 1, sizeof header, self->file) != sizeof header || std::ferror(self->file))
        return 0;
    PaletteMappingOpen(&self->mapping, self->settings);
    self->ok = 1;
    return 1;
}

intptr_t Line(Pcx8File *self, intptr_t argument)
{
    WriterRow row;
    if (!self->file || !self->rowBuffer || !WriterRowTags(argument, &row)) {
        self->ok = 0;
        return 0;
    }
    const int width = self->geometry.width;
    if (self->geometry.content & RO_CONTENT_PREVIEW) {
        MapPreviewRow(&self->mapping, reinterpret_cast<const int32_t *>(row.pixels), width, row.background,
                      row.row, self->rowBuffer, int(self->rowBytes));
    } else {
        MapColourRow(&self->mapping, reinterpret_cast<const RenOutPixel *>(row.pixels), width, row.row,
                     self->rowBuffer);
        if (self->rowBytes > uint32_t(width))
            self->rowBuffer[width] = 0;
    }
    if (!Pcx8WriteRle(self->rowBuffer, self->rowBytes, self->file, self->rowBuffer + self->rowBytes)) {
        self->ok = 0;
        return 0;
    }
    return 1;
}

// The marker byte and the palette that end a complete picture.
bool WritePalette(FILE *file)
{
    uint8_t tail[1 + 768];
    tail[0] = 0x0C;
    for (int i = 0; i < 256; ++i) {
        const PaletteColour c = FilePaletteColour(i);
        tail[1 + 3 * i] = c.red;
        tail[2 + 3 * i] = c.green;
        tail[3 + 3 * i] = c.blue;
    }
    return SafeWrite(tail, 1, sizeof tail, file) == sizeof tail;
}

intptr_t Close(Pcx8File *self, intptr_t argument)
{
    bool complete = WriterCloseSuccess(argument) && self->ok;
    if (complete && !WritePalette(self->file))
        complete = false;
    complete = WriterEndFile(&self->file, complete, IncompleteRule::Ask, self->path, &self->temporary,
                             self->hostWindow, self->askCallback);
    WriterFreeBlock(&self->rowBuffer, BufferBytes(self));
    self->ok = 0;
    return WriterCloseAnswer(argument, complete);
}

void Drop(Pcx8File *self)
{
    if (self->file)
        WriterEndFile(&self->file, false, IncompleteRule::Ask, self->path, &self->temporary);
    WriterFreeBlock(&self->rowBuffer, BufferBytes(self));
}

intptr_t Pcx8Dispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return WriterDispatch<Pcx8File, Attach, Open, Line, Close, Drop>(cls, object, message, argument);
}

}  // namespace

int Pcx8WriteRle(const uint8_t *row, size_t n, FILE *file, uint8_t *coded)
{
    uint8_t *out = coded;
    for (size_t p = 0; p < n;) {
        const uint8_t b = row[p];
        if (p + 1 < n && row[p + 1] == b) {
            size_t m = 2;
            while (p + m < n && row[p + m] == b)
                ++m;
            for (size_t pairs = (m - 1) / 63; pairs > 0; --pairs) {
                *out++ = 0xFF;
                *out++ = b;
            }
            *out++ = uint8_t(0xC0 | (m - 63 * ((m - 1) / 63)));
            *out++ = b;
            p += m;
        } else {
            if (b > 63)
                *out++ = 0xC1;
            *out++ = b;
            ++p;
        }
    }
    const size_t bytes = size_t(out - coded);
    return bytes == 0 || SafeWrite(coded, 1, bytes, file) == bytes;
}

int RegisterPcx8Class()
{
    return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, &Pcx8Dispatch, CLTAG_NAME, "PCX8 file", CLTAG_ID,
                        CLASS_PCX8_FILE, CLTAG_SIZE, sizeof(Pcx8File), 0) != nullptr;
}
