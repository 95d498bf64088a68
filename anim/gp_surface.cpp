// SURFACE (also "DRAG"): objects ride on a surface. Probes (the children of
// the probe group; a link stands for its target, any other child for
// itself) are cast onto the surface along the direction curve's tangent;
// the probe nearest below its part of the surface decides how far the
// objects move along the direction, and the probe's own sideways motion
// since the last evaluation is taken back out of that move.
#include "anim/gp_appliers.h"

#include "anim/gp_error.h"
#include "anim/gp_eval.h"
#include "anim/gp_helpers.h"
#include "core/error.h"
#include "core/vector_ops.h"
#include "model/mod_record.h"
#include "model/object_tree.h"
#include "ren/query_context.h"

#include <cfloat>

namespace {

constexpr uint32_t kTagIske = TagId("ISKE");
constexpr uint32_t kTagVpos = TagId("VPOS");
constexpr int32_t kProbesRecorded = 0x2;

// The object a probe-group child stands for, null when none or a method.
ObjectNode *ProbeOf(ObjectNode *child)
{
    if (child->tool != 0)
        return nullptr;
    return GpResolveLink(child);
}

V3 *PositionTag(ObjectNode *probe)
{
    TagItem *item = TagFind(probe->tags, kTagVpos);
    if (!item) {
        V3 zero = ZeroV3;
        if (!TagListAdd(&probe->tags, kTagVpos, &zero, 0))
            return nullptr;
        item = TagFind(probe->tags, kTagVpos);
    }
    return item ? reinterpret_cast<V3 *>(item->value) : nullptr;
}

// Frees the ray context on every way out of the applier.
struct RayScope {
    RenderContext *context;
    ~RayScope()
    {
        if (context)
            FreeRayContext(context);
    }
};

}  // namespace

int GpRecordProbes(ObjectNode *group, const V3 *c)
{
    for (ObjectNode *child = group->child; child; child = child->next) {
        ObjectNode *probe = ProbeOf(child);
        if (!probe)
            continue;
        V3 point;
        if (!GpEvalPathPoint(&point, probe, c))
            return 0;
        V3 *position = PositionTag(probe);
        if (!position)
            return 0;
        *position = point;
    }
    return 1;
}

int GpInitProbes(ObjectNode *group, const V3 *c)
{
    int32_t flags = GpTagInt(group, kTagIske, 0);
    if (flags & kProbesRecorded)
        return 1;
    if (!GpRecordProbes(group, c))
        return 0;
    flags |= kProbesRecorded;
    return TagSet(&group->tags, kTagIske, flags) ? 1 : 0;
}

int GpApplySurface(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    (void)prev;
    ObjectNode *curve = GpChildAt(node, 0);
    ObjectNode *surface = GpResolveLink(GpChildAt(node, 1));
    ObjectNode *group = GpChildAt(node, 2);
    if (!curve || !surface || !group)
        return GpError(2158, level, node, __FILE__, __LINE__);
    if (!GpInitProbes(group, c))
        return 0;
    EvalRequest request{};
    request.parameter = *c;
    Axes frame;
    if (!GpDerivFrame(&frame, curve, &request))
        return 0;
    V3 T = frame.x;
    VecNormalizeKeepZero(&T);
    RayScope rays{CreateRayContext(nullptr, surface)};
    if (!rays.context) {
        SetErrorPos(__FILE__, __LINE__);
        return ShowError(2058);
    }
    V3 down = T;
    VecNegate(&down);
    double best = 9999999.0;
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        V3 old = ZeroV3, now = ZeroV3;
        for (ObjectNode *child = group->child; child; child = child->next) {
            ObjectNode *probe = ProbeOf(child);
            if (!probe)
                continue;
            V3 G, H, normal;
            if (!GpEvalPathPoint(&G, probe, c))
                return 0;
            double h;
            if (IntersectRayContext(rays.context, &G, &down, &H, &normal)) {
                h = -PointDistance(&H, &G);
            } else {
                V3 above;
                VecSub(&above, &T, &G);
                if (!IntersectRayContext(rays.context, &above, &T, &H, &normal))
                    continue;
                h = PointDistance(&H, &G);
            }
            V3 *position = PositionTag(probe);
            if (!position)
                return 0;
            if (h < best) {
                best = h;
                old = *position;
                now = G;
            }
            *position = G;
        }
        V3 m;
        VecSub(&m, &old, &now);
        if (VecLength(&m) <= DBL_MIN)
            continue;
        V3 across, move = T;
        VecReject(&across, &m, &T);
        VecScaleBy(&move, best);
        VecSubFrom(&move, &across);
        ModRecord record{};
        record.method = MOD_MOVE;
        record.flags = MODF_PROTECTED_TOO;
        record.geo.vec1 = move;
        VisitObject(ModMove, object, &record);
    }
    FreeRayContext(rays.context);
    rays.context = nullptr;
    return GpRecordProbes(group, c);
}
