// Bringing the scene to one point of normalised time: the frame number of
// the time, the frame variables, and one evaluation, which is a single walk
// or, under motion blur, 4 x samples walks at sub-frame times that build the
// merged scene copy the picture is rendered from.
#include "anim/gp_bridge.h"
#include "anim/gp_context.h"
#include "anim/gp_motion.h"
#include "anim/gp_walk.h"
#include "core/engine_globals.h"
#include "core/random_unit.h"
#include "model/object_tree.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Rounds half away from zero, inside the range of an int.
double RoundHalfAway(double x)
{
    if (x > 0.0)
        return std::trunc(x + 0.5);
    if (x < 0.0)
        return std::trunc(x - 0.5);
    return 0.0;
}

int ToFrameNumber(double x)
{
    if (!(x == x))
        return 0;
    return static_cast<int>(std::clamp(x, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// The root was the scene root and no longer is: method code removed it.
bool RootGone(ObjectNode *root, bool wasSceneRoot)
{
    return wasSceneRoot && (!g_vorn || g_vorn->sceneRoot != root);
}

int SingleEvaluation(GpContext *gp, ObjectNode *root, ObjectNode *first, double t)
{
    V3 time{t, 0.0, 0.0};
    gp->time = t;
    GpSetFrameVariables();
    int result = GpEvaluateTree(root, first, &time);
    if (gp->flags & GP_STOP) {
        gp->flags &= ~GP_STOP;
        return 0;
    }
    gp->flags &= ~GP_SUBSAMPLE;
    return result;
}

int Fail(GpContext *gp)
{
    gp->flags &= ~(GP_STOP | GP_SUBSAMPLE);
    return 0;
}

int MotionBlurEvaluation(GpContext *gp, ObjectNode *root, ObjectNode *first, double t)
{
    // The frame's stretch: its time compressed by (1 - 1/frames), up to one
    // frame step later, cut at 1. With one frame the step is unbounded.
    const double frames = gp->frames;
    const double u = frames >= 1 ? t * (1.0 - 1.0 / frames) : t;
    const double w = frames > 1 ? std::min(1.0, u + 1.0 / (frames - 1.0)) : 1.0;
    const long long n = 4LL * gp->samples;
    const bool wasSceneRoot = g_vorn && g_vorn->sceneRoot == root;
    bool copied = false;
    int result = 1;
    // The count is read again before every sub-sample: method code may
    // change the settings.
    for (long long i = 0; i < 4LL * gp->samples; ++i) {
        const double k = static_cast<double>(i);
        V3 time{(1.0 - k / n) * u + k * w / n, 0.0, 0.0};
        gp->time = t;
        GpSetFrameVariables();
        uint32_t changes = GpTreeChanges();
        result = GpEvaluateTree(root, i == 0 || !root ? first : root->child, &time);
        if (gp->flags & GP_STOP)
            return Fail(gp);
        if (changes != GpTreeChanges() && RootGone(root, wasSceneRoot))
            return Fail(gp);
        if (i == 0 && root && ObjFindFlag(root, OF_MOTION_BLUR)) {
            MotionFree(gp->motionCopy);
            gp->motionCopy = MotionCopy(root);
            if (!gp->motionCopy)
                return Fail(gp);
            copied = true;
        }
        if (result && copied && (!gp->motionCopy || !MotionMerge(gp->motionCopy, root)))
            return Fail(gp);
        gp->flags |= GP_SUBSAMPLE;
    }
    gp->flags &= ~GP_SUBSAMPLE;
    return result;
}

}  // namespace

int GpFrameNumber(double t)
{
    GpContext *gp = GpCurrent();
    if (!gp)
        return 0;
    double x = RoundHalfAway((gp->frames - 1.0) * t * 1000.0) * 0.001;
    return ToFrameNumber(RoundHalfAway(x));
}

int GpSetFrameVariables()
{
    GpContext *gp = GpCurrent();
    if (!gp || !gp->variables[GPV_TIME])
        return 1;
    GpPutScalar(GpVar(GPV_TIME), gp->time);
    GpPutInteger(GpVar(GPV_RES), gp->frames);
    GpPutInteger(GpVar(GPV_FRM), gp->currentfrm);
    GpPutInteger(GpVar(GPV_SMP), gp->samples);
    GpPutScalar(GpVar(GPV_SEC), gp->seconds);
    GpPutScalar(GpVar(GPV_RND), RandomUnit());
    return 1;
}

int GpEvaluateFrame(ObjectNode *root, ObjectNode *first, double t)
{
    GpContext *gp = GpCurrent();
    if (!gp)
        return 0;
    // A stop left by an error outside any evaluation (a failed O_EVAL, say)
    // belongs to that error, not to this evaluation.
    gp->flags &= ~GP_STOP;
    MotionFree(gp->motionCopy);
    gp->motionCopy = nullptr;
    gp->currentfrm = GpFrameNumber(t);
    if (gp->samples < 2)
        return SingleEvaluation(gp, root, first, t);
    return MotionBlurEvaluation(gp, root, first, t);
}

int GpEvaluateAt(double t)
{
    ObjectNode *root = g_vorn ? g_vorn->sceneRoot : nullptr;
    return GpEvaluateFrame(root, root ? root->child : nullptr, t);
}
