// Class "TGA file" (id 161): the Targa picture writer of output format 2.
// It writes an uncompressed true-colour file, top row first, with alpha
// when the settings ask for it and the rows carry it. Every write goes
// through SafeWrite; an incomplete file is kept unless the settings' ask
// callback says to delete it.
#include "pictures/output_classes.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "core/error.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/ren_out.h"
#include "pictures/safe_write.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kModule = "pictures\\wtga";
constexpr size_t kHeaderBytes = 18;

struct TgaFile {
    RenOut base;
    int16_t frameWidth, frameHeight;
    int16_t originX, originY;
    int16_t width, height;
    uint32_t content;
    FILE *file;
    uint8_t *rowBuffer;
    uint32_t rowBytes;
    int16_t ok;
    int16_t alphaBits;
    char path[256];
    void *hostWindow;
    int (*askCallback)(void *hostWindow, const char *caption, const char *text);
};

void PutLittle16(uint8_t *at, int value)
{
    at[0] = static_cast<uint8_t>(value & 0xff);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xff);
}

intptr_t Query(intptr_t argument)
{
    uintptr_t caps = 0;
    if (argument && TagVal(reinterpret_cast<const ArgTag *>(argument), RO_CAPS, &caps) && caps)
        *reinterpret_cast<uint32_t *>(caps) |= 0x10 | 0x20;
    return 1;
}

intptr_t Attach(TgaFile *self, intptr_t argument)
{
    const auto *tags = reinterpret_cast<const ArgTag *>(argument);
    uintptr_t g = 0, s = 0;
    if (!tags || !TagVal(tags, RO_GEOMETRY, &g) || !g || !TagVal(tags, RO_SETTINGS, &s) || !s)
        return 0;
    auto *geometry = reinterpret_cast<RenOutGeometry *>(g);
    const auto *settings = reinterpret_cast<const RenderSettings *>(s);
    self->hostWindow = settings->hostWindow;
    self->askCallback = settings->askCallback;
    self->frameWidth = geometry->frameWidth;
    self->frameHeight = geometry->frameHeight;
    self->originX = geometry->originX;
    self->originY = geometry->originY;
    self->width = geometry->width;
    self->height = geometry->height;
    self->content = geometry->content;
    std::snprintf(self->path, sizeof self->path, "%s", settings->fileName);
    geometry->requests |= RO_REQUEST_WRITER;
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
    if (self->file || self->rowBuffer || self->width <= 0 || self->height <= 0)
        return 0;
    self->rowBytes = static_cast<uint32_t>(self->width) * (self->alphaBits ? 4u : 3u);
    self->rowBuffer = static_cast<uint8_t *>(CheckedAlloc(kModule, __LINE__, self->rowBytes, 1));
    if (!self->rowBuffer)
        return 0;
    self->file = std::fopen(self->path, "wb");
    if (!self->file)
        return 0;
    uint8_t header[kHeaderBytes] = {};
    header[2] = 2;
    PutLittle16(header + 12, self->width);
    PutLittle16(header + 14, self->height);
    header[16] = self->alphaBits ? 32 : 24;
    header[17] = 0x20;
    SafeWrite(header, 1, sizeof header, self->file);
    self->ok = 1;
    return 1;
}

void FillRow(TgaFile *self, uintptr_t pixels)
{
    uint8_t *out = self->rowBuffer;
    if (self->content & RO_CONTENT_PREVIEW) {
        const auto *grey = reinterpret_cast<const int32_t *>(pixels);
        for (int i = 0; i < self->width; ++i) {
            const uint8_t v = PreviewGreyByte(grey[i]);
            *out++ = v;
            *out++ = v;
            *out++ = v;
        }
        return;
    }
    const auto *row = reinterpret_cast<const RenOutPixel *>(pixels);
    for (int i = 0; i < self->width; ++i) {
        *out++ = row[i].blue;
        *out++ = row[i].green;
        *out++ = row[i].red;
        if (self->alphaBits)
            *out++ = row[i].alpha;
    }
}

intptr_t Line(TgaFile *self, intptr_t argument)
{
    uintptr_t pixels = 0;
    if (!self->file || !self->rowBuffer || !argument ||
        !TagVal(reinterpret_cast<const ArgTag *>(argument), RO_PIXELS, &pixels) || !pixels) {
        self->ok = 0;
        return 0;
    }
    FillRow(self, pixels);
    if (SafeWrite(self->rowBuffer, 1, self->rowBytes, self->file) != self->rowBytes) {
        self->ok = 0;
        return 0;
    }
    return 1;
}

// Closes the file and frees the row buffer; an incomplete file goes to
// the ask callback, which decides whether it is deleted.
void Finish(TgaFile *self, bool success)
{
    const bool hadFile = self->file != nullptr;
    if (self->file)
        std::fclose(self->file);
    self->file = nullptr;
    if (self->rowBuffer)
        VnFree(kModule, __LINE__, self->rowBuffer, self->rowBytes);
    self->rowBuffer = nullptr;
    if ((!success || !self->ok) && hadFile && self->askCallback &&
        self->askCallback(self->hostWindow, CatalogueText(11800), CatalogueText(11802)))
        std::remove(self->path);
    self->ok = 0;
}

intptr_t Close(TgaFile *self, intptr_t argument)
{
    uintptr_t success = 0;
    if (argument)
        TagVal(reinterpret_cast<const ArgTag *>(argument), RO_SUCCESS, &success);
    Finish(self, success != 0);
    return 1;
}

intptr_t TgaDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<TgaFile *>(object);
    switch (message) {
    case RO_QUERY:
        return Query(argument);
    case RO_ATTACH:
        return Attach(self, argument);
    case RO_OPEN:
        return Open(self);
    case RO_CLOSE:
        return Close(self, argument);
    case RO_LINE:
        return Line(self, argument);
    case 2:
        // Deleted while open: the file stays as written so far, nothing leaks.
        if (self->file || self->rowBuffer) {
            if (self->file)
                std::fclose(self->file);
            if (self->rowBuffer)
                VnFree(kModule, __LINE__, self->rowBuffer, self->rowBytes);
            self->file = nullptr;
            self->rowBuffer = nullptr;
        }
        return VnInherit(cls, object, message, argument);
    default:
        return VnInherit(cls, object, message, argument);
    }
}

}  // namespace

int RegisterTgaClass()
{
    return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, &TgaDispatch, CLTAG_NAME, "TGA file", CLTAG_ID,
                        CLASS_TGA_FILE, CLTAG_SIZE, sizeof(TgaFile), 0) != nullptr;
}
