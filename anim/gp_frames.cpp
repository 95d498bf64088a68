// Frame steps for PLAY: from the frame the current time shows to the next
// or the previous one. The new time is computed from the frame's number
// rather than by adding a step to the time, so repeated steps land on the
// frames exactly and the last one is exactly 1 (or 0), never just short of
// it, which would render the end frame twice.
#include "anim/gp_context.h"

#include "core/error.h"

#include <algorithm>

namespace {

constexpr const char *kModule = "anim\\gpkernel";

// A frame count below 1 gives no frame steps at all: refused, where it would
// otherwise step the wrong way without end.
bool FrameCountUsable(const GpContext *gp)
{
    if (gp->frames >= 1)
        return true;
    SetErrorPos(kModule, __LINE__);
    ShowError(2160, gp->frames);
    return false;
}

double TimeOfFrame(const GpContext *gp, double frame) { return frame / (gp->frames - 1.0); }

}  // namespace

int GpNextFrame()
{
    GpContext *gp = GpCurrent();
    if (!gp || !FrameCountUsable(gp) || !(gp->time < 1.0))
        return 0;
    double t = 1.0;
    if (gp->frames > 1)
        t = std::min(1.0, TimeOfFrame(gp, GpFrameNumber(gp->time) + 1.0));
    return GpEvaluateAt(t);
}

int GpPrevFrame()
{
    GpContext *gp = GpCurrent();
    if (!gp || !FrameCountUsable(gp) || !(gp->time > 0.0))
        return 0;
    double t = 0.0;
    if (gp->frames > 1)
        t = std::max(0.0, TimeOfFrame(gp, GpFrameNumber(gp->time) - 1.0));
    return GpEvaluateAt(t);
}
