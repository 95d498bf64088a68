// Class "PPM file" (id 167): the binary PPM ("P6") picture writer of output
// format 6. Rows are written top row first as they arrive; an incomplete
// picture is deleted without asking.
#include "pictures/write_ppm_class.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/output_classes.h"
#include "pictures/safe_write.h"

#include <cstdio>

namespace {

// The object counts as free only while it holds neither a file nor a row buffer, and WriterAttach
// is told so. Making this object the chain head comes last, so a refused attach leaves the chain
// head alone.
intptr_t Attach(PpmFile *self, intptr_t argument)
{
    RenOutGeometry *geometry;
    const RenderSettings *settings;
    if (!WriterAttach(argument, !self->file && !self->rowBuffer, &self->geometry, self->path, &geometry, &settings))
        return 0;
    // Open passes this size on for the row buffer and Line writes exactly this many bytes: width
    // 640 gives 1920. A negative width counts as 0 instead of wrapping to a huge unsigned value.
    self->rowBytes = 3u * uint32_t(self->geometry.width > 0 ? self->geometry.width : 0);
    geometry->chainHead = self;
    return 1;
}

intptr_t Open(PpmFile *self)
{
    // Stays 0 through every early return below, so it becomes 1 only after the whole header is
    // written.
    self->ok = 0;
    if (!WriterStartFile(self->geometry, &self->rowBuffer, self->rowBytes, &self->file, self->path, "wb",
                         &self->temporary))
        return 0;
    char header[40];
    // A 640 x 480 picture gives "P6 640 480 255 ", 15 bytes. The final blank is the single
    // whitespace the format requires before the pixel bytes.
    const int n = std::snprintf(header, sizeof header, "P6 %d %d 255 ", self->geometry.width, self->geometry.height);
    if (SafeWrite(header, 1, size_t(n), self->file) != size_t(n))
        return 0;
    self->ok = 1;
    return 1;
}

intptr_t Line(PpmFile *self, intptr_t argument)
{
    WriterRow row;
    // A failed row clears ok, and later good rows do not set it again; only the next Open does.
    if (!self->file || !self->rowBuffer || !WriterRowTags(argument, &row)) {
        self->ok = 0;
        return 0;
    }
    const int width = self->geometry.width;
    uint8_t *out = self->rowBuffer;
    // Preview rows hold one 32-bit grey value per pixel instead of a RenOutPixel, so the flag must
    // be tested before the row pointer is cast.
    if (self->geometry.content & RO_CONTENT_PREVIEW) {
        WriterGreyRow(reinterpret_cast<const int32_t *>(row.pixels), width, out);
    } else {
        const auto *pixels = reinterpret_cast<const RenOutPixel *>(row.pixels);
        for (int i = 0; i < width; ++i) {
            *out++ = pixels[i].red;
            *out++ = pixels[i].green;
            *out++ = pixels[i].blue;
        }
    }
    if (SafeWrite(self->rowBuffer, 1, self->rowBytes, self->file) != self->rowBytes) {
        self->ok = 0;
        return 0;
    }
    return 1;
}

intptr_t PpmDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return WriterDispatch<PpmFile, Attach, Open, Line, WriterCloseDeleting<PpmFile>, WriterDropDeleting<PpmFile>>(
        cls, object, message, argument);
}

}  // namespace

int RegisterPpmClass()
{
    return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, &PpmDispatch, CLTAG_NAME, "PPM file", CLTAG_ID,
                        CLASS_PPM_FILE, CLTAG_SIZE, sizeof(PpmFile), 0) != nullptr;
}
