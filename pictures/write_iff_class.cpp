// Class "IFF file" (id 160): the ILBM picture writer of output format 1. It
// writes a "FORM" of type "ILBM" holding a 24-plane bitmap, each plane row
// packed with ByteRun1 as the rows arrive; the body and form sizes are
// placeholders until the close patches them. With alpha wanted, a second
// 8-plane file of the alpha values goes beside the picture under its name
// with "a_" in front. Incomplete files are kept unless the settings' ask
// callback says to delete them.
#include "pictures/output_classes.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "core/iff.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/byte_run1.h"
#include "pictures/iff_write.h"
#include "pictures/picture_writer.h"
#include "pictures/planar_bitmap.h"
#include "ren/setup/random_noise.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char *kModule = "pictures\\wiff";
constexpr int kBitmapHeaderBytes = 20;

struct IffFile {
    RenOut base;
    WriterGeometry geometry;
    FILE *file;
    uint8_t *packBuffer;
    int16_t alphaBits;
    uint32_t packBytes;
    PlanarBitmap bitmap;
    IffWriteContext fileContext, formContext;
    FILE *alphaFile;
    PlanarBitmap alphaBitmap;
    IffWriteContext alphaFileContext, alphaFormContext;
    int32_t iffError;
    char path[256];
    char alphaPath[256];
    void *hostWindow;
    AskCallback askCallback;
    int16_t temporary, alphaTemporary;  // the temporaries this cycle's open made (0: none, or in place)
};

intptr_t Attach(IffFile *self, intptr_t argument)
{
    RenOutGeometry *geometry;
    const RenderSettings *settings;
    const bool idle = !self->file && !self->packBuffer && !self->bitmap.planes[0];
    if (!WriterAttach(argument, idle, &self->geometry, self->path, &geometry, &settings))
        return 0;
    const bool alpha = (settings->flags & RS_ALPHA) && (geometry->content & RO_CONTENT_ALPHA);
    // The alpha file's name must fit whole: a cut name could be any file.
    char directory[256];
    const size_t kept = DirectoryPart(directory, sizeof directory, settings->fileName);
    const std::string alphaName = std::string(directory) + "a_" + (settings->fileName + kept);
    if (alpha && alphaName.size() >= sizeof self->alphaPath) {
        WriterShowCannotWrite(alphaName.c_str(), ENAMETOOLONG);
        return 0;
    }
    std::snprintf(self->alphaPath, sizeof self->alphaPath, "%s", alphaName.c_str());
    self->hostWindow = settings->hostWindow;
    self->askCallback = settings->askCallback;
    self->alphaBits = alpha ? 8 : 0;
    if (alpha)
        geometry->requests |= RO_REQUEST_ALPHA;
    geometry->chainHead = self;
    return 1;
}

void FillBitmapHeader(const IffFile *self, uint8_t *h, int planes)
{
    std::memset(h, 0, kBitmapHeaderBytes);
    PutBig16(h, uint32_t(self->geometry.width));
    PutBig16(h + 2, uint32_t(self->geometry.height));
    h[8] = uint8_t(planes);
    h[10] = 1;  // ByteRun1
    h[14] = 1;
    h[15] = 1;
    PutBig16(h + 16, 8u * self->bitmap.bytesPerRow);
    PutBig16(h + 18, uint32_t(self->geometry.height));
}

// Creates one of the two files and writes everything up to the body data.
FILE *StartFile(IffFile *self, const char *path, int16_t *own, IffWriteContext *top, IffWriteContext *form,
                const uint8_t *bitmapHeader)
{
    FILE *file = WriterCreateFile(path, "wb", own, WriteOrder::Seeking);
    if (!file) {
        self->iffError = IFF_WRITE_ERROR;
        return nullptr;
    }
    int error = IffOpenWriter(file, top, IffSizeUnknown);
    if (error == IFF_OK)
        error = IffStartGroup(top, IffId("FORM"), IffSizeUnknown, IffId("ILBM"), form);
    if (error == IFF_OK)
        error = IffPutChunk(form, IffId("BMHD"), kBitmapHeaderBytes, bitmapHeader);
    if (error == IFF_OK)
        error = IffPutChunkHeader(form, IffId("BODY"), IffSizeUnknown);
    self->iffError = error;
    return file;
}

intptr_t Open(IffFile *self)
{
    self->iffError = 0;
    const int width = self->geometry.width;
    if (self->file || self->packBuffer || self->bitmap.planes[0] || width <= 0 || self->geometry.height <= 0)
        return 0;
    if (!AllocPlanes(&self->bitmap, width, 1, 24))
        return 0;
    self->packBytes = uint32_t(PackedRowLimit(self->bitmap.bytesPerRow));
    self->packBuffer = static_cast<uint8_t *>(CheckedAlloc(kModule, __LINE__, self->packBytes, 1));
    if (!self->packBuffer)
        return 0;
    uint8_t header[kBitmapHeaderBytes];
    FillBitmapHeader(self, header, 24);
    self->file = StartFile(self, self->path, &self->temporary, &self->fileContext, &self->formContext, header);
    if (!self->file)
        return 0;
    if (self->alphaBits && self->iffError == IFF_OK) {
        header[8] = 8;
        if (!AllocPlanes(&self->alphaBitmap, width, 1, 8))
            return 0;
        self->alphaFile = StartFile(self, self->alphaPath, &self->alphaTemporary, &self->alphaFileContext,
                                    &self->alphaFormContext, header);
    }
    return self->iffError == IFF_OK;
}

// Packs every plane row of the bitmap into the body; the first error stays.
void PutPlanes(IffFile *self, PlanarBitmap *bitmap, IffWriteContext *form)
{
    for (int k = 0; k < bitmap->depth && self->iffError == IFF_OK; ++k) {
        const uint8_t *source = bitmap->planes[k];
        uint8_t *packed = self->packBuffer;
        const int n = PackRow(&source, &packed, bitmap->bytesPerRow);
        self->iffError = IffWriteBytes(form, self->packBuffer, n);
    }
}

intptr_t Line(IffFile *self, intptr_t argument)
{
    WriterRow row;
    if (!self->file || !self->packBuffer || !WriterRowTags(argument, &row)) {
        if (self->iffError == IFF_OK)
            self->iffError = IFF_CLIENT_ERROR;
        return 0;
    }
    if (self->iffError != IFF_OK)
        return 0;
    const int width = self->geometry.width;
    if (self->geometry.content & RO_CONTENT_PREVIEW) {
        const auto *grey = reinterpret_cast<const int32_t *>(row.pixels);
        for (int x = 0; x < width; ++x)
            WritePlanarPixel(&self->bitmap, x, 0, PreviewGreyByte(grey[x]) * 0x010101u);
    } else {
        const auto *pixels = reinterpret_cast<const RenOutPixel *>(row.pixels);
        for (int x = 0; x < width; ++x) {
            const RenOutPixel &p = pixels[x];
            WritePlanarPixel(&self->bitmap, x, 0, uint32_t(p.blue) << 16 | uint32_t(p.green) << 8 | p.red);
            if (self->alphaFile)
                WritePlanarPixel(&self->alphaBitmap, x, 0, p.alpha);
        }
    }
    PutPlanes(self, &self->bitmap, &self->formContext);
    if (self->alphaFile)
        PutPlanes(self, &self->alphaBitmap, &self->alphaFormContext);
    return self->iffError == IFF_OK;
}

// Patches the body and form sizes (while no IFF error happened) and
// flushes; the file stays open for the end to close, which names it in the
// message of a failed write.
void FinishFile(IffFile *self, FILE *file, IffWriteContext *top, IffWriteContext *form)
{
    if (!file)
        return;
    if (self->iffError == IFF_OK)
        self->iffError = IffPutChunkEnd(form);
    if (self->iffError == IFF_OK)
        self->iffError = IffEndGroup(form);
    if (self->iffError == IFF_OK)
        self->iffError = IffCloseWriteGroup(top);
    if (!WriterFlushFile(file) && self->iffError == IFF_OK)
        self->iffError = IFF_WRITE_ERROR;
}

void FreeBuffers(IffFile *self)
{
    FreePlanes(&self->bitmap);
    FreePlanes(&self->alphaBitmap);
    WriterFreeBlock(&self->packBuffer, self->packBytes);
}

intptr_t Close(IffFile *self, intptr_t argument)
{
    const bool success = WriterCloseSuccess(argument);
    const bool opened = self->file != nullptr;
    FinishFile(self, self->file, &self->fileContext, &self->formContext);
    FinishFile(self, self->alphaFile, &self->alphaFileContext, &self->alphaFormContext);
    const bool complete = self->iffError == IFF_OK && success;
    // One question for both files: a "yes" deletes them, else they stay.
    const IncompleteRule rule = opened && !complete && WriterAskDelete(self->hostWindow, self->askCallback)
                                    ? IncompleteRule::Delete
                                    : IncompleteRule::Ask;
    bool made = WriterEndFile(&self->file, complete, rule, self->path, &self->temporary);
    made = WriterEndFile(&self->alphaFile, made, rule, self->alphaPath, &self->alphaTemporary) && made;
    FreeBuffers(self);
    return WriterCloseAnswer(argument, made);
}

void Drop(IffFile *self)
{
    if (self->file)
        WriterEndFile(&self->file, false, IncompleteRule::Ask, self->path, &self->temporary);
    if (self->alphaFile)
        WriterEndFile(&self->alphaFile, false, IncompleteRule::Ask, self->alphaPath, &self->alphaTemporary);
    FreeBuffers(self);
}

intptr_t IffDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return WriterDispatch<IffFile, Attach, Open, Line, Close, Drop>(cls, object, message, argument);
}

}  // namespace

int RegisterIffClass()
{
    return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, &IffDispatch, CLTAG_NAME, "IFF file", CLTAG_ID,
                        CLASS_IFF_FILE, CLTAG_SIZE, sizeof(IffFile), 0) != nullptr;
}
