// RenderOnePicture and its helpers (see render_picture.h): the shell's side
// of one picture, around the render entry of the set-up.
#include "stand/render_picture.h"

#include "anim/gp_context.h"
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "model/class_system.h"
#include "model/material.h"
#include "model/object_tree.h"
#include "model/render_settings.h"
#include "pictures/field_interlacer.h"
#include "pictures/picture_writer.h"
#include "pictures/post_processor_list.h"
#include "pictures/ren_out.h"
#include "ren/render_entry.h"
#include "stand/frame_pictures.h"
#include "stand/host_services.h"
#include "stand/progress.h"
#include "stand/stop_signals.h"
#include "vnl/string_literal.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <string>

namespace {

constexpr const char *kModule = "stand\\rmiren";

// Set from the stop signals' handler too.
volatile std::sig_atomic_t g_renderAbort = 0;

struct OutputClass {
    int code;
    int classId;
};
const OutputClass kOutputClasses[] = {
    {1, CLASS_IFF_FILE},  {2, CLASS_TGA_FILE},  {4, CLASS_BMP_FILE},  {6, CLASS_PPM_FILE},
    {7, CLASS_BMP8_FILE}, {8, CLASS_PCX8_FILE}, {9, CLASS_JPEG_FILE},
};

// The scene copy of the picture: the motion-blur copy when the scene asks
// for it and the animation made one, else a render copy of the scene.
ObjectNode *TakeSceneCopy()
{
    GpContext *gp = g_vorn->gp;
    ObjectNode *root = g_vorn->sceneRoot;
    if (gp && gp->motionCopy && gp->samples > 1 && ObjFindFlag(root, OF_MOTION_BLUR)) {
        ObjectNode *copy = gp->motionCopy;
        gp->motionCopy = nullptr;
        return copy;
    }
    return root ? ObjCopyFiltered(root) : nullptr;
}

// A frame rendered as a field goes to "Base" until the interlacer merges
// it with the other field of its pair.
bool IsFieldPicture(const RenderSettings *s)
{
    return (s->flags & RS_INTERLACE) && IsFileOutputFormat(s->outputFormat);
}

// JPEG and the 8-bit palette formats lose detail. Their fields are kept as
// Targa pictures until they are merged, so that the merged frame is
// encoded once, by the frame's own writer.
int PictureWriterClass(const RenderSettings *s)
{
    const bool losesDetail = s->outputFormat == 7 || s->outputFormat == 8 || s->outputFormat == 9;
    return IsFieldPicture(s) && losesDetail ? CLASS_TGA_FILE : s->outputClass;
}

// Frees the output object the picture was written through and makes one
// of the frame's own class in its place; false when none can be made.
bool TakeFrameWriter(RenderSettings *s)
{
    VnSendMsg(s->outputObject, 2, 0);
    s->outputObject = ObjCreateTags(static_cast<unsigned>(s->outputClass));
    return s->outputObject != nullptr;
}

}  // namespace

// A stop signal's abort holds for every picture after it.
void ClearRenderAbort() { g_renderAbort = StopSignalSeen() ? 1 : 0; }
int RenderAbortSet() { return g_renderAbort; }

int SetRenderAbort(void *)
{
    g_renderAbort = 1;
    return 0;
}

int PollRenderAbort(ProgressRecord *progress)
{
    if (progress && PumpMessagesAbort(nullptr, progress))
        g_renderAbort = 1;
    return g_renderAbort;
}

int OutputClassForFormat(RenderSettings *s)
{
    if (s->pixelAspect == 0)
        s->pixelAspect = 1.0;
    if (s->outputFormat == 0)
        s->outputFormat = 4;
    int id = 0;
    for (const OutputClass &c : kOutputClasses)
        if (c.code == s->outputFormat)
            id = c.classId;
    // A format without a writer has no class: the picture fails before
    // anything is made rather than render to nowhere.
    if (id) {
        s->windowX = 0;
        s->windowY = 0;
        s->windowW = s->width;
        s->windowH = s->height;
    }
    s->outputClass = id;
    return id;
}

int PrepareOutputName(RenderSettings *s)
{
    OutputClassForFormat(s);
    if (s->memoryBudget == 0) {
        int64_t avail = MemAvail(8);
        s->memoryBudget = static_cast<int32_t>(avail > INT32_MAX ? INT32_MAX : (avail < 0 ? 0 : avail));
    }
    GpContext *gp = g_vorn->gp;
    s->frame = gp ? gp->currentfrm : 0;
    s->time = gp ? gp->time : 0.0;
    if (s->outputName[0] == '\0')
        std::strcpy(s->outputName, "noname");
    // A frame rendered as a field goes to "Base", where the interlacer
    // takes the pair of the even and the odd frame.
    const std::string name = IsFieldPicture(s) ? FieldPictureName(s->frame)
                                               : FramePictureWholeName(s, s->frame);
    s->subSamples = static_cast<int16_t>(gp && gp->samples > 1 ? 4 * gp->samples : 0);
    // A name cut to the field would be another file's: none is opened.
    if (name.size() >= sizeof s->fileName) {
        s->fileName[0] = '\0';
        if (s->outputClass)
            WriterShowCannotWrite(name.c_str(), ENAMETOOLONG);
        return 0;
    }
    std::memcpy(s->fileName, name.c_str(), name.size() + 1);
    return 1;
}

int RenderOnePicture()
{
    RenderSettings *s = g_vorn->renderSettings;
    StopSignalsPictureBegin();
    PictureMessagesBegin();
    s->progress = ProgressBegin(nullptr, CatalogueText(36));
    const bool named = PrepareOutputName(s);
    const int writerClass = PictureWriterClass(s);
    int result = 0;
    bool picturesLoaded = false;
    ObjectNode *scene = s->outputClass && named ? TakeSceneCopy() : nullptr;
    if (!named && s->outputClass) {
        // Said by PrepareOutputName.
    } else if (!s->outputClass) {
        SetErrorPos(kModule, __LINE__);
        ShowError(11808, static_cast<int>(s->outputFormat));
    } else if (!scene) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2018);
    } else if (s->renderMode != 0 && !(picturesLoaded = LoadFramePictures(s))) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2020);
    } else {
        // The output object of the previous picture is no longer needed.
        if (s->outputObject)
            VnSendMsg(s->outputObject, 2, 0);
        s->outputObject = ObjCreateTags(static_cast<unsigned>(writerClass));
        if (s->outputObject) {
            if (!s->filterCopies.head)
                VnNewList(&s->filterCopies);
            FreePostProcessorList(&s->filterCopies);
            if (ClonePostProcessorList(&s->filters, &s->filterCopies)) {
                // The render entry consumes the scene copy.
                result = RenderEntry(s, scene);
                scene = nullptr;
            }
        }
    }
    // A picture that was made may complete a field pair to merge, which
    // the frame's own writer writes.
    if (result && writerClass != s->outputClass && !TakeFrameWriter(s))
        result = 0;
    if (result)
        result = InterlaceFields(s);
    ObjFreeList(scene);
    if (s->filterCopies.head)
        FreePostProcessorList(&s->filterCopies);
    if (picturesLoaded)
        ReleaseFramePictures();
    // "Cancel" stopped the picture: the status line says so, and where
    // the incomplete picture went, in place of the last progress text.
    const bool cancelled = !result && s->progress && s->progress->abort;
    if (s->progress) {
        ProgressEnd(nullptr, s->progress);
        s->progress = nullptr;
    }
    if (cancelled)
        ShowPictureCancelled();
    StopSignalsPictureEnd();
    // The picture a stop signal cut short was the last one.
    EndOnStopSignal();
    return result;
}

int LoadMaterialVnlFile(VnlContext *interpreter, const Material *m)
{
    std::string text = VnlQuoteString(m->text) + " LOAD";
    return VnlInterpret(interpreter, text.c_str());
}

intptr_t SendMsgVarTags(void *, void *object, uint32_t message, ...)
{
    constexpr int kMaxTags = 50;
    ArgTag tags[kMaxTags];
    va_list args;
    va_start(args, message);
    int n = 0;
    for (; n < kMaxTags - 1; ++n) {
        auto tag = va_arg(args, uint32_t);
        if (tag == 0)
            break;
        tags[n].tag = tag;
        tags[n].value = va_arg(args, uintptr_t);
    }
    va_end(args);
    tags[n].tag = 0;
    tags[n].value = 0;
    return VnSendMsg(object, message, reinterpret_cast<intptr_t>(tags));
}
