// The spine methods: SKELETON carries whole objects along a spine (a path
// or skeleton object, c0), turning each so that its stored axes follow the
// spine's frame at its phase; SIMPLE SKELETON bends objects with the spine,
// every point of a mesh, triangle set or line (other objects: the centre)
// keeping its offset in the spine frame at its own phase. Each runs its
// set-up once per method node, after the snap that gives the phases.
// INV KINEMATIC pulls the joint chains of its objects toward its goal
// children: a goal binds itself once to the joint nearest to it.
#include "anim/gp_appliers.h"

#include "anim/gp_bridge.h"
#include "anim/gp_builders.h"
#include "anim/gp_error.h"
#include "anim/gp_eval.h"
#include "anim/gp_helpers.h"
#include "core/time_stamp.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/joint_chain.h"
#include "model/mod_parts.h"
#include "model/mod_record.h"
#include "model/obj_props.h"
#include "model/object_tree.h"
#include "model/object_tags.h"

#include <cstdio>

namespace {

constexpr uint32_t kTagIske = TagId("ISKE");
constexpr uint32_t kTagFskf = TagId("FSKF");
constexpr uint32_t kTagMcog = TagId("MCOG");
constexpr uint32_t kTagDdir = TagId("DDIR");
constexpr uint32_t kTagDdiv = TagId("DDIV");
constexpr uint32_t kTagVoff = TagId("VOFF");
constexpr uint32_t kTagIind = TagId("IIND");
constexpr int32_t kSetupDone = 0x1;

V3 TagVector(ObjectNode *node, uint32_t id)
{
    V3 v = ZeroV3;
    TagGet(node->tags, id, &v, 0);
    return v;
}

// The frame request at a parameter: flag 1 and the object's "FSKF" when it
// has one, else flag 0 with the given factor.
EvalRequest FrameRequest(const V3 &parameter, ObjectNode *object, double factor)
{
    EvalRequest request{};
    request.parameter = parameter;
    request.frameValue = factor;
    if (object && TagFind(object->tags, kTagFskf)) {
        request.frameFlag = 1;
        request.frameValue = GpTagDouble(object, kTagFskf, 0.0);
    }
    return request;
}

// x unit, y made perpendicular to it and unit, z = x cross y.
void Orthonormalize(Axes *a)
{
    VecNormalizeKeepZero(&a->x);
    V3 y;
    VecReject(&y, &a->y, &a->x);
    VecNormalizeKeepZero(&y);
    a->y = y;
    VecCross(&a->z, &a->x, &a->y);
}

// The spine's frame and point at the parameter.
int SpineAt(Axes *frame, V3 *point, ObjectNode *spine, const V3 &parameter, ObjectNode *object, double factor)
{
    EvalRequest request = FrameRequest(parameter, object, factor);
    if (!GpDerivFrame(frame, spine, &request))
        return 0;
    return GpEvalPathPoint(point, spine, &parameter);
}

// The frame for offsets: taken to and back from its axes, an offset must
// come back as it was, so the frame is made orthonormal first (the spine's
// tangent frame carries the tangent's length).
int SpineFrameAt(Axes *frame, V3 *point, ObjectNode *spine, const V3 &parameter, ObjectNode *object, double factor)
{
    if (!SpineAt(frame, point, spine, parameter, object, factor))
        return 0;
    Orthonormalize(frame);
    return 1;
}

int MarkSetupDone(ObjectNode *node)
{
    const int32_t flags = GpTagInt(node, kTagIske, 0) | kSetupDone;
    return TagSet(&node->tags, kTagIske, flags) ? 1 : 0;
}

// The per-point extras of a mesh, triangle set or line, null when none.
PointExtra *PointExtras(ObjectNode *object, V3 **points, size_t *count)
{
    *points = mod_parts::PointArray(object, count);
    void *dsc = mod_parts::Dsc(object);
    if (!*points || !dsc)
        return nullptr;
    switch (TypeOf(object)) {
    case ObjectType::Mesh: return static_cast<MeshDsc *>(dsc)->extra;
    case ObjectType::Triset: return static_cast<TrisetDsc *>(dsc)->extra;
    case ObjectType::Line: return static_cast<LineDsc *>(dsc)->extra;
    default: return nullptr;
    }
}

}  // namespace

int GpObjectPhase(V3 *phase, ObjectNode *object, V3 *time)
{
    *phase = TagVector(object, kTagVphs);
    if (!GpHasTexts(object))
        return 1;
    GpPutTriple(GPV_X, phase);
    if (!GpMethodFormula(object, time))
        return 0;
    GpGetTriple(phase, GPV_X);
    return 1;
}

int GpSkeletonSetup(ObjectNode *level, ObjectNode *node, const V3 *c)
{
    if (!GpSnapToPath(level, node, c))
        return 0;
    if (GpTagInt(node, kTagIske, 0) & kSetupDone)
        return 1;
    ObjectNode *spine = GpChildAt(node, 0);
    if (!spine)
        return GpError(2158, level, node, __FILE__, __LINE__);
    V3 time = *c;
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        V3 phase, point;
        Axes frame;
        if (!GpObjectPhase(&phase, object, &time) || !SpineAt(&frame, &point, spine, phase, object, 0.0))
            return 0;
        if (!TagSetMany(&object->tags, kTagMcog, &point, kTagDdir, &frame.x, kTagDdiv, &frame.y, 0))
            return 0;
    }
    return MarkSetupDone(node);
}

int GpApplySkeleton(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    (void)prev;
    if (!GpSkeletonSetup(level, node, c))
        return 0;
    ObjectNode *spine = GpChildAt(node, 0);
    if (!spine)
        return GpError(2158, level, node, __FILE__, __LINE__);
    const V3 shift = TagVector(node, kTagVoff);
    V3 time = *c;
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        V3 phase, P;
        Axes E;
        if (!GpObjectPhase(&phase, object, &time) || !SpineAt(&E, &P, spine, phase, object, 0.0))
            return 0;
        Orthonormalize(&E);
        const V3 own = TagVector(object, kTagVoff);
        VecAddTo(&P, &own);
        VecAddTo(&P, &shift);
        ObjProps props = ObjPropsOf(object, kPropCentre | kPropAxes);
        Axes F = props.axes;
        VecNormalizeKeepZero(&F.x);
        VecNormalizeKeepZero(&F.y);
        VecNormalizeKeepZero(&F.z);
        ModRecord turn{};
        turn.method = MOD_ROTATE;
        turn.flags = MODF_PROTECTED_TOO;
        turn.centre = props.centre;
        const V3 units[3] = {IdentityAxes.x, IdentityAxes.y, IdentityAxes.z};
        V3 *columns[3] = {&turn.geo.vec1, &turn.geo.vec2, &turn.geo.vec3};
        for (int i = 0; i < 3; ++i) {
            V3 local;
            VecToLocal(&local, &units[i], &F);
            VecFromLocal(columns[i], &local, &E);
        }
        VisitObject(ModRotate, object, &turn);
        ObjProps moveProps{};
        moveProps.flags = kPropCentre | kPropAxes;
        ModRecord move{};
        move.method = MOD_MOVE_COG;
        move.flags = MODF_PROTECTED_TOO;
        move.props = &moveProps;
        move.geo.vec1 = P;
        GpRecordProps(&move, object);
        VisitObject(ModMoveCog, object, &move);
    }
    return 1;
}

int GpSimpleSkeletonSetup(ObjectNode *level, ObjectNode *node, const V3 *c)
{
    if (!GpSnapToPath(level, node, c))
        return 0;
    if (GpTagInt(node, kTagIske, 0) & kSetupDone)
        return 1;
    ObjectNode *spine = GpChildAt(node, 0);
    if (!spine)
        return GpError(2158, level, node, __FILE__, __LINE__);
    V3 time = *c;
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        V3 *points;
        size_t count;
        if (PointExtra *extra = PointExtras(object, &points, &count)) {
            for (size_t i = 0; i < count; ++i) {
                Axes E;
                V3 S, r;
                if (!SpineFrameAt(&E, &S, spine, extra[i].snap, nullptr, extra[i].value))
                    return 0;
                VecSub(&r, &S, &points[i]);
                VecToLocal(&extra[i].vecA, &r, &E);
            }
            continue;
        }
        V3 phase, S, centre, r, offset;
        Axes E;
        if (!GpObjectPhase(&phase, object, &time) || !SpineFrameAt(&E, &S, spine, phase, object, 0.0))
            return 0;
        ObjGetCentre(&centre, object);
        VecSub(&r, &S, &centre);
        VecToLocal(&offset, &r, &E);
        if (!TagSetMany(&object->tags, kTagVoff, &offset, 0))
            return 0;
    }
    return MarkSetupDone(node);
}

int GpApplySimpleSkeleton(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    (void)prev;
    if (!GpSimpleSkeletonSetup(level, node, c))
        return 0;
    ObjectNode *spine = GpChildAt(node, 0);
    if (!spine)
        return GpError(2158, level, node, __FILE__, __LINE__);
    V3 time = *c;
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        V3 *points;
        size_t count;
        if (PointExtra *extra = PointExtras(object, &points, &count)) {
            for (size_t i = 0; i < count; ++i) {
                Axes E;
                V3 S, back;
                if (!SpineFrameAt(&E, &S, spine, extra[i].snap, nullptr, extra[i].value))
                    return 0;
                VecFromLocal(&back, &extra[i].vecA, &E);
                VecAdd(&points[i], &S, &back);
            }
            continue;
        }
        V3 phase, S, centre, target;
        Axes E;
        if (!GpObjectPhase(&phase, object, &time))
            return 0;
        if (!SpineFrameAt(&E, &S, spine, phase, object, 0.0))
            return GpError(2158, level, node, __FILE__, __LINE__);
        const V3 offset = TagVector(object, kTagVoff);
        VecFromLocal(&target, &offset, &E);
        VecAddTo(&target, &S);
        ObjGetCentre(&centre, object);
        ModRecord move{};
        move.method = MOD_MOVE;
        move.flags = MODF_PROTECTED_TOO;
        VecSub(&move.geo.vec1, &centre, &target);
        VisitObject(ModMove, object, &move);
    }
    return 1;
}

namespace {

// The chain a goal pulls: the one its "SSID" names, or else the one with the
// joint nearest to the goal, which the goal is then bound to. Null when
// there is none (or the binding cannot be stored).
JointChain *GoalChain(JointChain *tree, ObjectNode *object, ObjectNode *goal, const V3 &G, int32_t *k, V3 *offset)
{
    if (const char *id = ObjTagText(goal, kTagSsid)) {
        if (ObjectNode *bound = ObjFindBySSID(object, id))
            return SkeletonFindByObject(tree, bound);
    }
    JointChain *chain = SkeletonFindNearest(tree, &G, k, offset);
    if (!chain || !chain->object)
        return nullptr;
    char made[32];
    const char *id = ObjTagText(chain->object, kTagSsid);
    if (!id) {
        long seconds, serial;
        UniqueStamp(&seconds, &serial);
        std::snprintf(made, sizeof made, "%ld.%ld", seconds, serial);
        if (!TagSet(&chain->object->tags, kTagSsid, made))
            return nullptr;
        id = made;
    }
    if (!TagSetMany(&goal->tags, kTagVoff, offset, kTagIind, *k, kTagSsid, id, 0))
        return nullptr;
    return chain;
}

// Every goal pulls the object's chains; 0 on a failure (reported).
int PullChains(ObjectNode *level, ObjectNode *node, ObjectNode *object, JointChain *tree, V3 *c, int32_t k0)
{
    for (ObjectNode *goal = node->child; goal; goal = goal->next) {
        V3 G;
        if (!GpEvalPathPoint(&G, goal, c))
            return GpError(2158, level, node, __FILE__, __LINE__);
        GpPutTriple(GPV_A, &G);
        if (!GpMethodFormula(node, c))
            return 0;
        GpGetTriple(&G, GPV_A);
        V3 offset = TagVector(object, kTagVoff);
        int32_t k = k0;
        TagGet(goal->tags, kTagVoff, &offset, 0);
        TagGet(goal->tags, kTagIind, &k, 0);
        if (JointChain *chain = GoalChain(tree, object, goal, G, &k, &offset)) {
            SolveIkChain(chain, &G, k, &offset);
            SkeletonWriteBackTree(tree);
        }
    }
    return 1;
}

}  // namespace

int GpApplyInvKinematic(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    const int32_t k0 = GpTagInt(node, kTagIind, 0);
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        JointChain tree;
        JointChainInitRoot(&tree);
        if (!SkeletonAddChain(object, &tree)) {
            SkeletonFree(&tree);
            continue;
        }
        SkeletonBindAttachments(&tree);
        V3 pp, cc;
        GpPhaseTimes(&pp, &cc, prev, c, object);
        const int pulled = node->child ? PullChains(level, node, object, &tree, &cc, k0)
                                       : GpError(2158, level, node, __FILE__, __LINE__);
        // The chain tree goes on every way out.
        SkeletonFree(&tree);
        if (!pulled)
            return 0;
    }
    return 1;
}
