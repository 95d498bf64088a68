// Class "JPEG file" (id 169, a "PPM file"): the JPEG picture writer of
// output format 9. Its rows go to "tmp.ppm" in the engine's private
// temporary directory; when the picture is complete, the close encodes that
// file at quality 80 into the requested JPEG file. The temporary file is
// removed on every path, and a failed encoding fails the close and leaves
// no JPEG file.
#include "pictures/output_classes.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "pictures/jpeg_encode.h"
#include "pictures/write_ppm_class.h"
#include "platform/kernel/kernel.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kQuality = 80;

struct JpegFile {
    PpmFile ppm;
    char targetPath[256];
};

intptr_t Open(JpegFile *self, ClassRecord *cls, intptr_t argument)
{
    const std::string temporary = KernelPrivateFile("tmp.ppm");
    if (self->targetPath[0] || temporary.empty() || temporary.size() >= sizeof self->ppm.path)
        return 0;
    std::memcpy(self->targetPath, self->ppm.path, sizeof self->targetPath);
    std::snprintf(self->ppm.path, sizeof self->ppm.path, "%s", temporary.c_str());
    // A file that cannot be written is this picture's trouble.
    WriterNameInMessages(self->targetPath);
    const intptr_t opened = VnInherit(cls, self, RO_OPEN, argument);
    WriterNameInMessages(nullptr);
    return opened;
}

intptr_t Close(JpegFile *self, ClassRecord *cls, intptr_t argument)
{
    // The "PPM file" close deletes an incomplete temporary file and leaves
    // `ok` telling whether the picture was written whole.
    const bool opened = self->targetPath[0] != '\0';
    WriterNameInMessages(opened ? self->targetPath : nullptr);
    const intptr_t result = VnInherit(cls, self, RO_CLOSE, argument);
    WriterNameInMessages(nullptr);
    if (!opened)
        return result;
    const bool complete = self->ppm.ok != 0;
    intptr_t done = result;
    if (complete && !EncodePpmAsJpeg(self->ppm.path, self->targetPath, kQuality))
        done = 0;
    std::remove(self->ppm.path);
    std::memcpy(self->ppm.path, self->targetPath, sizeof self->ppm.path);
    self->targetPath[0] = '\0';
    self->ppm.ok = 0;
    return done;
}

intptr_t JpegDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<JpegFile *>(object);
    switch (message) {
    case RO_OPEN:
        return Open(self, cls, argument);
    case RO_CLOSE:
        return Close(self, cls, argument);
    default:
        return VnInherit(cls, object, message, argument);
    }
}

}  // namespace

int RegisterJpegClass()
{
    return ClCreateTags(CLASS_PPM_FILE, CLTAG_DISPATCHER, &JpegDispatch, CLTAG_NAME, "JPEG file", CLTAG_ID,
                        CLASS_JPEG_FILE, CLTAG_SIZE, sizeof(JpegFile), 0) != nullptr;
}
