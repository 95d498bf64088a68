// Class "Raw file" (id 162): stores the rows exactly as the chain carries
// them behind a 12-byte header, so colour, alpha, depth and the extra
// values (or the preview grey values) all survive. No output format code
// selects it; clients create it by class id. An incomplete picture is
// deleted without asking.
#include "pictures/output_classes.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/picture_writer.h"
#include "pictures/safe_write.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kShadedPixelBytes = 24;

struct RawFile {
    RenOut base;
    WriterGeometry geometry;
    FILE *file;
    uint32_t rowBytes;
    int16_t ok;
    char path[256];
    uint8_t *rowBuffer;  // the row in its stored form
    int16_t temporary;   // the temporary this cycle's open made (0: none, or written in place)
};

bool Preview(const RawFile *self) { return (self->geometry.content & RO_CONTENT_PREVIEW) != 0; }

intptr_t Attach(RawFile *self, intptr_t argument)
{
    RenOutGeometry *geometry;
    const RenderSettings *settings;
    if (!WriterAttach(argument, !self->file && !self->rowBuffer, &self->geometry, self->path, &geometry, &settings))
        return 0;
    const uint32_t width = uint32_t(self->geometry.width > 0 ? self->geometry.width : 0);
    self->rowBytes = width * (Preview(self) ? 4u : kShadedPixelBytes);
    geometry->chainHead = self;
    return 1;
}

intptr_t Open(RawFile *self)
{
    self->ok = 0;
    // The stored form is fixed little-endian whatever the host's records
    // look like, so even this writer converts each row into a buffer.
    if (!WriterStartFile(self->geometry, &self->rowBuffer, self->rowBytes, &self->file, self->path, "wb",
                         &self->temporary))
        return 0;
    uint8_t header[12] = {};
    PutBig16(header, uint32_t(self->geometry.width));
    PutBig16(header + 2, uint32_t(self->geometry.height));
    header[4] = Preview(self) ? 1 : 0;
    SafeWrite(header, 1, sizeof header, self->file);
    self->ok = 1;
    return 1;
}

void StoreRow(RawFile *self, uintptr_t pixels)
{
    uint8_t *out = self->rowBuffer;
    const int width = self->geometry.width;
    if (Preview(self)) {
        const auto *grey = reinterpret_cast<const int32_t *>(pixels);
        for (int i = 0; i < width; ++i, out += 4)
            PutLittle32(out, uint32_t(grey[i]));
        return;
    }
    const auto *row = reinterpret_cast<const RenOutPixel *>(pixels);
    for (int i = 0; i < width; ++i, out += kShadedPixelBytes) {
        out[0] = row[i].red;
        out[1] = row[i].green;
        out[2] = row[i].blue;
        out[3] = row[i].alpha;
        uint64_t depth;
        std::memcpy(&depth, &row[i].depth, sizeof depth);
        PutLittle32(out + 8, uint32_t(depth));
        PutLittle32(out + 12, uint32_t(depth >> 32));
        PutLittle16(out + 16, uint16_t(row[i].extra1));
        PutLittle16(out + 18, uint16_t(row[i].extra2));
    }
}

intptr_t Line(RawFile *self, intptr_t argument)
{
    WriterRow row;
    if (!self->file || !self->rowBuffer || !WriterRowTags(argument, &row)) {
        self->ok = 0;
        return 0;
    }
    StoreRow(self, row.pixels);
    if (SafeWrite(self->rowBuffer, 1, self->rowBytes, self->file) != self->rowBytes) {
        self->ok = 0;
        return 0;
    }
    return 1;
}

intptr_t RawDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return WriterDispatch<RawFile, Attach, Open, Line, WriterCloseDeleting<RawFile>, WriterDropDeleting<RawFile>>(
        cls, object, message, argument);
}

}  // namespace

int RegisterRawClass()
{
    return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, &RawDispatch, CLTAG_NAME, "Raw file", CLTAG_ID,
                        CLASS_RAW_FILE, CLTAG_SIZE, sizeof(RawFile), 0) != nullptr;
}
