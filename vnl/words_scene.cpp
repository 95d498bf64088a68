// The project, render and scene words of the shell: FIL_LOAD reads a
// project into the scene, RSPEC sets the render settings, RENDER makes one
// picture at the current time and PLAY the frames up to an end time;
// FORGET and INHERIT consume their argument.
//
// Before each picture the animation kernel evaluates the scene at the
// picture's time; PLAY steps that time frame by frame.
#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "core/iff.h"
#include "core/name_format.h"
#include "model/render_settings.h"
#include "stand/frame_pictures.h"
#include "stand/frame_times.h"
#include "stand/progress.h"
#include "stand/project_load.h"
#include "stand/render_picture.h"
#include "stand/scene_view.h"
#include "stand/status_line.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_internal.h"

#include <cmath>
#include <cstring>

namespace {

// The VNL error of an RSPEC value that later code cannot work with.
constexpr int kRangeMessage = 2280;

void CopyText(char *field, size_t size, const char *text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text, strnlen(text, size - 1));
}

struct Range {
    const char *name;
    int64_t value, low, high;
};

void CheckRange(VnlContext *c, const Range &r)
{
    if (r.value < r.low || r.value > r.high)
        VnlError(c, kRangeMessage, r.name);
}

// No picture can be made without a scene.
bool NeedScene(VnlContext *c)
{
    if (g_vorn && g_vorn->sceneRoot && g_vorn->renderSettings)
        return true;
    VnlError(c, 2018);
    return false;
}

// Brings the scene to time t, timed as the frame's evaluation.
int EvaluateFrameAt(double t)
{
    FrameTimer timer(FramePart::Evaluation);
    return GpEvaluateAt(t);
}

int RenderFrameFromVnl(VnlContext *c)
{
    FrameTimer timer(FramePart::Render);
    SetupViewFromObjects(c->host);
    ClearRenderAbort();
    int result = RenderOnePicture();
    if (!result)
        SetRenderAbort();
    return result;
}

// What the step after a PLAY picture answers.
enum class PlayStep { Go, Stop, Fail };

// The step after a picture. It keeps the direction the run started in:
// the first frame at or beyond the end time is the last one, so a run
// whose end time falls between two frames never turns back and forth. A
// per-frame text that fails, and a step short of the end that cannot be
// made (a frame count below 1, a failed evaluation; each reported where it
// happened), fail the play.
PlayStep PlayNextFrame(GpContext *gp, bool backwards)
{
    if (gp->flags & GP_STOP) {
        gp->flags &= ~GP_STOP;
        return PlayStep::Stop;
    }
    if (gp->framecmd[0]) {
        char text[sizeof gp->framecmd + 1];
        std::memcpy(text, gp->framecmd, sizeof gp->framecmd);
        text[sizeof gp->framecmd] = '\0';
        if (!VnlInterpret(gp->interpreter, text))
            return PlayStep::Fail;
    }
    ++gp->currentfrm;
    // At the end time, or at the end of the time range, the play is done.
    if (backwards ? !(gp->endtime < gp->time && gp->time > 0.0) : !(gp->endtime > gp->time && gp->time < 1.0))
        return PlayStep::Stop;
    // The frame steps evaluate the scene at the new time.
    FrameTimer timer(FramePart::Evaluation);
    return (backwards ? GpPrevFrame() : GpNextFrame()) ? PlayStep::Go : PlayStep::Fail;
}

}  // namespace

void VnlInheritWord(VnlContext *c) { VnlPopInt(c); }

void VnlForgetWordWord(VnlContext *c)
{
    char name[kVnlStringLength + 1];
    VnlNextName(c, name, sizeof name, 1);
}

void VnlFilLoadWord(VnlContext *c)
{
    LoadRequest request{};
    request.flags = static_cast<uint32_t>(VnlPopInt(c));
    request.selectMask = static_cast<uint32_t>(VnlPopInt(c));
    request.owner = c->host;
    const char *path = VnlPopText(c);
    // A failed load stops the text, so that "FIL_LOAD RENDER" renders
    // nothing and the queue entry fails; the reader has reported why.
    if (LoadProjectFile(c, path, &request) <= 0)
        VnlAbort(c);
}

void VnlRSpecWord(VnlContext *c)
{
    if (!g_vorn || !g_vorn->renderSettings) {
        VnlError(c, 2060);
        return;
    }
    RenderSettings *s = g_vorn->renderSettings;
    int64_t medium = VnlPopInt(c);
    int64_t patch = VnlPopInt(c);
    int64_t spread = VnlPopInt(c);
    uint8_t colours[5][4];
    for (int i = 4; i >= 0; --i)
        VnlPopColor(c, colours[i]);
    int64_t sizes[13];
    for (int i = 12; i >= 0; --i)
        sizes[i] = VnlPopInt(c);
    double aspect = VnlPopFloat(c);
    int64_t flags = VnlPopInt(c);
    int64_t antiAlias = VnlPopInt(c);
    int64_t ditherAmount = VnlPopInt(c);
    int64_t ditherMode = VnlPopInt(c);
    int64_t format = VnlPopInt(c);
    int64_t mode = VnlPopInt(c);
    const char *output = VnlPopText(c);
    const char *envMap = VnlPopText(c);
    const char *background = VnlPopText(c);

    // Values that the render shifts, divides or allocates by must be in
    // their range; nothing is set when one is not.
    const Range levels[] = {
        {"antiAlias", antiAlias, 0, 8},
        {"patchQuality", patch, 0, 10},
    };
    for (const Range &r : levels)
        CheckRange(c, r);
    // The picture size and window follow the rule project files follow.
    if (const char *field = RenderSizeOutOfRange(sizes[0], sizes[1], sizes[2], sizes[3], sizes[4], sizes[5]))
        VnlError(c, kRangeMessage, field);
    const Range ranges[] = {
        {"scaleX", sizes[6], 1, 16},
        {"scaleY", sizes[7], 1, 16},
        {"lightSamples", sizes[10], 0, 256},
        {"reflectDepth", sizes[11], 0, 64},
        {"mediumSteps", medium, 0, 1000},
    };
    for (const Range &r : ranges)
        CheckRange(c, r);
    if (!std::isfinite(aspect) || aspect < 0)
        VnlError(c, kRangeMessage, "pixelAspect");

    CopyText(s->backgroundName, sizeof s->backgroundName, background);
    CopyText(s->envMapName, sizeof s->envMapName, envMap);
    CopyText(s->outputName, sizeof s->outputName, output);
    FrameNoteOutputName(output);
    s->renderMode = static_cast<int16_t>(mode);
    s->outputFormat = static_cast<int16_t>(format);
    s->ditherMode = static_cast<uint8_t>(ditherMode);
    s->ditherAmount = static_cast<uint8_t>(ditherAmount);
    s->antiAlias = static_cast<int16_t>(antiAlias);
    s->flags = static_cast<uint32_t>(flags);
    s->pixelAspect = aspect;
    int16_t *fields[13] = {&s->width,  &s->height, &s->windowX, &s->windowY,      &s->windowW,
                           &s->windowH, &s->scaleX, &s->scaleY,  &s->spare1,       &s->spare2,
                           &s->lightSamples, &s->reflectDepth, &s->viewLight};
    for (int i = 0; i < 13; ++i)
        *fields[i] = static_cast<int16_t>(sizes[i]);
    uint8_t *targets[5] = {s->ambientColour, s->backColour, s->gradientColour, s->skyColour1, s->skyColour2};
    for (int i = 0; i < 5; ++i)
        std::memcpy(targets[i], colours[i], 4);
    s->overflowSpread = static_cast<int32_t>(spread);
    s->patchQuality = static_cast<int16_t>(patch);
    s->mediumSteps = static_cast<int16_t>(medium);
}

void VnlRenderWord(VnlContext *c)
{
    if (!NeedScene(c))
        return;
    GpContext *gp = g_vorn->gp;
    FrameTimesReset();
    if (!gp || !EvaluateFrameAt(gp->time)) {
        VnlError(c, 0);
        return;
    }
    StartTimer();
    SetPlaySpan(gp ? gp->currentfrm : 0, 1, gp ? &gp->currentfrm : nullptr);
    int made = RenderFrameFromVnl(c);
    FrameTimesPrint(gp->currentfrm);
    SetPlaySpan(0, 0, nullptr);
    // A failed picture fails the text (it has been reported).
    if (!made)
        VnlAbort(c);
}

void VnlPlayWord(VnlContext *c)
{
    double end = VnlPopFloat(c);
    if (!NeedScene(c))
        return;
    GpContext *gp = g_vorn->gp;
    if (!gp) {
        VnlError(c, 2);
        return;
    }
    gp->endtime = end;
    gp->flags |= GP_NUMBERED_NAMES;
    StartTimer();
    FrameTimesReset();
    bool first = true;
    bool backwards = false;
    int made = 1;
    for (;;) {
        char shown[256];
        VnFormatName(shown, sizeof shown, CatalogueText(34), "d", static_cast<int>(gp->currentfrm));
        StatusPrintf("%s", shown);
        if (!EvaluateFrameAt(gp->time)) {
            gp->flags &= ~GP_NUMBERED_NAMES;
            SetPlaySpan(0, 0, nullptr);
            VnlError(c, 2);
            return;
        }
        if (gp->endtime < gp->time)
            gp->flags |= GP_BACKWARDS;
        else
            gp->flags &= ~GP_BACKWARDS;
        if (first) {
            backwards = gp->flags & GP_BACKWARDS;
            double count = std::trunc(gp->endtime * gp->frames - gp->currentfrm);
            SetPlaySpan(gp->currentfrm, count < 1 ? 1 : static_cast<int>(std::fmin(count, 1e9)), &gp->currentfrm);
            first = false;
        }
        made = RenderFrameFromVnl(c);
        FrameTimesPrint(gp->currentfrm);
        if (!made)
            break;
        PlayStep step = PlayNextFrame(gp, backwards);
        if (step == PlayStep::Fail)
            made = 0;
        if (step != PlayStep::Go)
            break;
    }
    gp->flags &= ~GP_NUMBERED_NAMES;
    SetPlaySpan(0, 0, nullptr);
    // A failed picture or step fails the text (it has been reported).
    if (!made)
        VnlAbort(c);
}
