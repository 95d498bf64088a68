// InterlaceFields (see field_interlacer.h). With field rendering, every
// frame is rendered as one field picture into "Base": "f_even" for an even
// frame, "f_odd" for an odd one (PrepareOutputName names them). After the
// odd frame the two fields are loaded, deleted, and written row by row as
// one picture of twice the field height through the frame's own writer,
// under the name of frame / 2. Every other picture passes with 1.
#include "pictures/field_interlacer.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "core/error.h"
#include "core/host.h"
#include "model/render_settings.h"
#include "pictures/picture.h"
#include "pictures/ren_out.h"
#include "platform/kernel/kernel.h"
#include "ren/render_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char *kModule = "pictures\\interlac";

bool HasFieldsToMerge(const RenderSettings *s)
{
    return (s->flags & RS_INTERLACE) && (s->frame & 1) && IsFileOutputFormat(s->outputFormat);
}

// The settings the merge changes, put back afterwards.
struct SavedSizes {
    int16_t width, height, windowW, windowH, scaleX, scaleY, renderMode;
};

SavedSizes Save(const RenderSettings *s)
{
    return {s->width, s->height, s->windowW, s->windowH, s->scaleX, s->scaleY, s->renderMode};
}

void Restore(RenderSettings *s, const SavedSizes &saved)
{
    s->width = saved.width;
    s->height = saved.height;
    s->windowW = saved.windowW;
    s->windowH = saved.windowH;
    s->scaleX = saved.scaleX;
    s->scaleY = saved.scaleY;
    s->renderMode = saved.renderMode;
}

int Refused(const char *name)
{
    SetErrorPos(kModule, __LINE__);
    ShowError(11814, name);
    return 0;
}

// Writes the merged picture of the two fields through the writer: field
// rows i as rows 2i and 2i + 1. 1 when every row was taken.
int WriteRows(RenderSettings *s, const Picture *even, const Picture *odd, int w, int h, RenOutPixel *row,
              ProgressRecord *progress)
{
    for (int i = 0; i < h; ++i) {
        const Picture *fields[2] = {even, odd};
        for (int f = 0; f < 2; ++f) {
            for (int x = 0; x < w; ++x) {
                uint8_t texel[4];
                fields[f]->fetch(texel, fields[f], x, i);
                row[x].red = texel[0];
                row[x].green = texel[1];
                row[x].blue = texel[2];
                row[x].alpha = texel[3];
            }
            if (!SendMsgTags(s->outputObject, RO_LINE, RO_ROW, 2 * i + f, RO_PIXELS, row, 0))
                return 0;
        }
        if (progress) {
            if (PollRenderAbort(progress))
                return 0;
            ProgressUpdate(s->hostWindow, progress, nullptr, 100 * i / h);
        }
    }
    return 1;
}

}  // namespace

std::string FieldPictureName(int frame)
{
    return KernelBaseDir() + ((frame & 1) ? "/f_odd" : "/f_even");
}

int InterlaceFields(RenderSettings *s)
{
    if (!s || !HasFieldsToMerge(s))
        return 1;
    const SavedSizes saved = Save(s);
    const std::string evenPath = FieldPictureName(0), oddPath = FieldPictureName(1);
    char output[sizeof s->fileName];
    FrameOutputName(output, sizeof output, s, s->frame / 2);

    // A missing or unreadable field has been reported by the loader.
    int code = LOAD_NORMAL;
    Picture *even = LoadPicture(evenPath.c_str(), &code);
    code = LOAD_NORMAL;
    Picture *odd = even ? LoadPicture(oddPath.c_str(), &code) : nullptr;
    if (!even || !odd) {
        FreePicture(even);
        FreePicture(odd);
        return 0;
    }

    const int w = std::min(even->width, odd->width), h = std::min(even->height, odd->height);
    ProgressRecord *progress = ProgressBegin(s->hostWindow, CatalogueText(11812));
    std::remove(evenPath.c_str());
    std::remove(oddPath.c_str());

    int result = 0;
    bool opened = false;
    if (2 * h > 32767) {
        Refused(output);
    } else {
        s->width = s->windowW = static_cast<int16_t>(w);
        s->height = s->windowH = static_cast<int16_t>(2 * h);
        s->scaleX = s->scaleY = 1;
        s->renderMode = 4;
        std::snprintf(s->fileName, sizeof s->fileName, "%s", output);
        RenOutGeometry geometry{};
        FillImageDescriptor(s, &geometry);
        geometry.content &= RO_CONTENT_ALPHA;
        geometry.requests = 0;
        const size_t rowBytes = sizeof(RenOutPixel) * static_cast<size_t>(w);
        auto *row = static_cast<RenOutPixel *>(CheckedAlloc(kModule, __LINE__, rowBytes, 1));
        if (row) {
            if (!SendMsgTags(s->outputObject, RO_ATTACH, RO_GEOMETRY, &geometry, RO_SETTINGS, s, 0)) {
                Refused(output);
            } else if (!(opened = VnSendMsg(s->outputObject, RO_OPEN, 0) != 0)) {
                // The writer still hears the end of the cycle it could not open.
                SendMsgTags(s->outputObject, RO_CLOSE, RO_SUCCESS, 0, 0);
                Refused(output);
            } else {
                const int taken = WriteRows(s, even, odd, w, h, row, progress);
                const intptr_t closed = SendMsgTags(s->outputObject, RO_CLOSE, RO_SUCCESS, taken, 0);
                result = taken && closed ? 1 : 0;
                if (!result)
                    Refused(output);
                else if (progress)
                    ProgressUpdate(s->hostWindow, progress, nullptr, 100);
            }
            VnFree(kModule, __LINE__, row, rowBytes);
        }
    }
    // Only a file this merge began is removed: an older picture of the
    // name stays when nothing was written.
    if (!result && opened)
        std::remove(output);
    if (progress)
        ProgressEnd(s->hostWindow, progress);
    FreePicture(even);
    FreePicture(odd);
    Restore(s, saved);
    return result;
}
