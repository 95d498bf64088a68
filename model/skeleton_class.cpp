// Class Skeleton: its dispatcher and the messages that work on the joints
// directly: the description (102 to 104), creation and refilling from the
// VNL stack (1, 13), the five control values per joint (14 to 16, the
// joint moves of 16 solved by inverse kinematics), joint chains (140 to
// 143) and object properties (1053 to 1056). Stream form, curve
// evaluation and modifications have files of their own.
#include "model/skeleton_class.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "model/class_system.h"
#include "model/control_value.h"
#include "model/description.h"
#include "model/joint_chain.h"
#include "model/message_id.h"
#include "model/obj_props.h"
#include "model/obj_template.h"
#include "model/object_node.h"
#include "model/path_query.h"
#include "model/prim_nodes.h"
#include "model/scene_insert.h"
#include "model/skeleton_parts.h"
#include "vnl/creation.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_internal.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char *kModule = "clprim\\clskel";

SkeletonDsc *DscOf(ObjectNode *node)
{
    return node && node->prim ? static_cast<SkeletonDsc *>(node->prim->dsc) : nullptr;
}

// A work description with room for the most joints a creation may pop;
// its template tags are freed unless they moved to the node.
struct WorkDescription {
    SkeletonDsc dsc{};
    ObjTemplate templ{};
    WorkDescription() { dsc.joints = SkeletonNewJoints(kSkeletonMaxJoints); }
    ~WorkDescription()
    {
        SkeletonFreeJoints(dsc.joints, kSkeletonMaxJoints);
        TagListFree(templ.tags);
    }
    WorkDescription(const WorkDescription &) = delete;
    WorkDescription &operator=(const WorkDescription &) = delete;
};

// Pops the template, flags, mode, count and the joints (last joint first);
// false after a VNL error. A count outside 2 to 200 is one, with the
// object's name: nothing more is popped. Within a running text the error
// unwinds to the caller's catch; outside one it returns here.
bool PopJoints(VnlContext *c, WorkDescription *w)
{
    VnlPopCreateHeader(c, &w->templ);
    SkeletonDsc *d = &w->dsc;
    d->flags = static_cast<int16_t>(VnlPopInt(c));
    d->mode = static_cast<int16_t>(VnlPopInt(c));
    const int64_t count = VnlPopInt(c);
    if (c->errorFlag)
        return false;
    if (count < 2 || count > kSkeletonMaxJoints) {
        VnlError(c, 2138, w->templ.name);
        return false;
    }
    d->count = static_cast<uint16_t>(count);
    for (int i = d->count - 1; i >= 0; --i)
        VnlPopJoint(c, &d->joints[i]);
    return !c->errorFlag;
}

// PopJoints with the error unwind stopped here, before it would pass
// through the class call.
bool PopWork(VnlContext *c, WorkDescription *work)
{
    if (!work->dsc.joints)
        return false;
    try {
        return PopJoints(c, work);
    } catch (const VnlUnwind &) {
        return false;
    }
}

VnlContext *InterpreterOf(const ArgTag *tags)
{
    for (const ArgTag *t = tags; t && t->tag != ARG_END; ++t)
        if (t->tag == kSkeletonInterpreterTag)
            return reinterpret_cast<VnlContext *>(t->value);
    return nullptr;
}

// Message 1: a skeleton from the VNL stack, linked below the current
// object. A stack error stops here, before it unwinds through the class
// call; the word that sent the message then ends the text.
intptr_t CreateFromStack(const ArgTag *tags)
{
    VnlContext *c = InterpreterOf(tags);
    if (!c) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2060);
        return 0;
    }
    WorkDescription work;
    if (!PopWork(c, &work) || !g_vorn)
        return 0;
    VnlBindMethod(&work.templ);
    ObjectNode *node = CreatePrimitiveNode(TypeId(ObjectType::Skeleton), &work.templ, &work.dsc);
    if (!node)
        return 0;
    SceneInsertNode(g_vorn->currentObject, nullptr, node);
    return reinterpret_cast<intptr_t>(node);
}

// Message 13: the description refilled from the stack in the order of
// message 1 (the template is dropped). A bad count leaves it unchanged; a
// count other than the node's gets a joint array of its own size.
intptr_t RefillFromStack(ObjectNode *node, VnlContext *c)
{
    SkeletonDsc *d = DscOf(node);
    if (!d || !c)
        return 0;
    WorkDescription work;
    if (!PopWork(c, &work))
        return 0;
    if (work.dsc.count != d->count) {
        Joint *joints = SkeletonNewJoints(work.dsc.count);
        if (!joints)
            return 0;
        SkeletonFreeJoints(d->joints, d->count);
        d->joints = joints;
        d->count = work.dsc.count;
    }
    std::memcpy(d->joints, work.dsc.joints, d->count * sizeof(Joint));
    d->mode = work.dsc.mode;
    d->flags = work.dsc.flags;
    return 0;
}

// The value of control index k (x, y, z), or null past the last.
struct ControlSlot {
    double *x, *y, *z;
};

bool Slot(SkeletonDsc *d, int32_t k, ControlSlot *s)
{
    const int32_t n = d->count;
    if (k < n || k >= 5 * n)
        return false;
    Joint &j = d->joints[k % n];
    switch (k / n) {
    case 1: *s = {&j.axis.x, &j.axis.y, &j.axis.z}; return true;
    case 2: *s = {&j.aMin, &j.aMax, &j.bMin}; return true;
    case 3: *s = {&j.bMax, &j.tension, &j.stiffness}; return true;
    default: *s = {&j.length, &j.cMin, &j.cMax}; return true;
    }
}

intptr_t GetControl(SkeletonDsc *d, ControlValueRequest *r)
{
    const int32_t n = d->count;
    if (r->count != 5 * n) {
        r->flags |= CV_COUNT_CHANGED;
        return reinterpret_cast<intptr_t>(r);
    }
    ControlSlot s;
    if (r->index >= 0 && r->index < n)
        r->value = d->joints[r->index].pos;
    else if (Slot(d, r->index, &s))
        r->value = V3{*s.x, *s.y, *s.z};
    return reinterpret_cast<intptr_t>(r);
}

// Moves joint k by inverse kinematics over the chains of the request's
// object; 0 when the chains cannot be built.
intptr_t MoveJoint(ObjectNode *node, ControlValueRequest *r)
{
    JointChain root;
    JointChainInitRoot(&root);
    if (!SkeletonAddChain(r->object, &root)) {
        SkeletonFree(&root);
        return 0;
    }
    SkeletonBindAttachments(&root);
    JointChain *chain = SkeletonFindByObject(&root, node);
    if (chain && !(r->index == 0 && chain->parent && chain->parent->object)) {
        SolveIkChain(chain, &r->value, r->index, &ZeroV3);
        SkeletonWriteBackTree(&root);
    }
    SkeletonFree(&root);
    return 1;
}

intptr_t SetControl(ObjectNode *node, SkeletonDsc *d, ControlValueRequest *r)
{
    if (r->flags & CV_COUNT_CHANGED)
        return 0;
    if (r->index >= 0 && r->index < d->count)
        return MoveJoint(node, r);
    ControlSlot s;
    if (Slot(d, r->index, &s)) {
        *s.x = r->value.x;
        *s.y = r->value.y;
        *s.z = r->value.z;
    }
    return 1;
}

// Message 140: the skeleton's chain with a copy of its joints.
intptr_t BuildChain(ObjectNode *node, SkeletonDsc *d, JointChainRequest *r)
{
    JointChain *chain = JointChainNew();
    Joint *joints = chain ? SkeletonNewJoints(d->count) : nullptr;
    if (!joints) {
        if (chain)
            VnFree(kModule, __LINE__, chain, sizeof *chain);
        if (r)
            r->error = 1;
        return 0;
    }
    std::memcpy(joints, d->joints, d->count * sizeof(Joint));
    chain->joints = joints;
    chain->count = d->count;
    chain->mode = d->mode;
    chain->flags = d->flags;
    chain->object = node;
    chain->last = d->count - 1;
    return reinterpret_cast<intptr_t>(chain);
}

intptr_t VisitJoints(ObjectNode *node, SkeletonDsc *d, JointVisitRequest *r)
{
    if (!r || !r->callback)
        return reinterpret_cast<intptr_t>(r);
    for (int i = 0; i < d->count; ++i)
        r->callback(node, &d->joints[i].pos, -1, r);
    return reinterpret_cast<intptr_t>(r);
}

void RaiseSize(const SkeletonDsc *d, ObjProps *props)
{
    for (int i = 1; i < d->count; ++i) {
        const double distance = PointDistance(&props->centre, &d->joints[i].pos);
        if (distance > props->size)
            props->size = distance;
    }
}

void WriteAxes(const SkeletonDsc *d, Axes *axes)
{
    VecSub(&axes->x, &d->joints[0].pos, &d->joints[1].pos);
    axes->y = d->joints[0].axis;
    VecCross(&axes->z, &axes->x, &axes->y);
}

double TotalLength(const SkeletonDsc *d)
{
    double sum = 0.0;
    for (int i = 0; i < d->count; ++i)
        sum += d->joints[i].length;
    return sum;
}

// Messages whose argument is the description given, or the node's own.
intptr_t DescriptionMessage(ObjectNode *node, uint32_t message, intptr_t argument)
{
    auto *given = reinterpret_cast<SkeletonDsc *>(argument);
    switch (message) {
    case MSG_CREATE_DSC: {
        SkeletonDsc *copy = SkeletonCopyDsc(given);
        if (copy && node && node->prim)
            node->prim->dsc = copy;
        return reinterpret_cast<intptr_t>(copy);
    }
    case MSG_FREE_DSC:
        if (!given && node && node->prim) {
            given = DscOf(node);
            node->prim->dsc = nullptr;
        }
        SkeletonFreeDsc(given);
        return 0;
    case MSG_DUP_DSC:
        return reinterpret_cast<intptr_t>(SkeletonCopyDsc(given));
    default: {
        // 143: the joints of the given description, as many as both hold.
        SkeletonDsc *d = DscOf(node);
        if (d && given && given->joints && d->joints) {
            const size_t n = given->count < d->count ? given->count : d->count;
            std::memmove(d->joints, given->joints, n * sizeof(Joint));
        }
        return reinterpret_cast<intptr_t>(node);
    }
    }
}

// Messages that need the node's description; 0 without one.
intptr_t JointMessage(ObjectNode *node, uint32_t message, intptr_t argument)
{
    SkeletonDsc *d = DscOf(node);
    if (!d || !d->joints || d->count < 2)
        return 0;
    switch (message) {
    case MSG_FROM_STACK: return RefillFromStack(node, reinterpret_cast<VnlContext *>(argument));
    case MSG_GET_CONTROL: return GetControl(d, reinterpret_cast<ControlValueRequest *>(argument));
    case MSG_COUNT_CONTROLS:
        reinterpret_cast<ControlValueRequest *>(argument)->count = 5 * d->count;
        return d->count;
    case MSG_SET_CONTROL: return SetControl(node, d, reinterpret_cast<ControlValueRequest *>(argument));
    case MSG_TANGENT: return SkeletonPathTangent(node, reinterpret_cast<PathQuery *>(argument));
    case MSG_POINT_AT: return SkeletonPathPoint(node, reinterpret_cast<PathQuery *>(argument));
    case MSG_NEAREST: return SkeletonPathNearest(node, reinterpret_cast<PathQuery *>(argument));
    case MSG_BUILD_CHAIN: return BuildChain(node, d, reinterpret_cast<JointChainRequest *>(argument));
    case MSG_TAKE_JOINTS: {
        auto *chain = reinterpret_cast<JointChain *>(argument);
        if (chain && chain->joints)
            std::memcpy(d->joints, chain->joints, (chain->count < d->count ? chain->count : d->count) * sizeof(Joint));
        return 0;
    }
    case MSG_VISIT_JOINTS: return VisitJoints(node, d, reinterpret_cast<JointVisitRequest *>(argument));
    case MSG_CENTRE:
        VecAddTo(reinterpret_cast<V3 *>(argument), &d->joints[0].pos);
        return 0;
    case MSG_AXES: WriteAxes(d, reinterpret_cast<Axes *>(argument)); return 0;
    case MSG_LENGTH: *reinterpret_cast<double *>(argument) = TotalLength(d); return 0;
    case MSG_SIZE: RaiseSize(d, reinterpret_cast<ObjProps *>(argument)); return 0;
    default:
        SkeletonModify(node, message, reinterpret_cast<const ModRecord *>(argument));
        return 0;
    }
}

}  // namespace

Joint *SkeletonNewJoints(size_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<Joint *>(CheckedAlloc(kModule, __LINE__, count * sizeof(Joint), 1));
}

void SkeletonFreeJoints(Joint *joints, size_t count)
{
    if (joints)
        VnFree(kModule, __LINE__, joints, count * sizeof(Joint));
}

SkeletonDsc *SkeletonCopyDsc(const SkeletonDsc *source)
{
    if (!source || source->count < 2 || !source->joints)
        return nullptr;
    auto *d = static_cast<SkeletonDsc *>(CheckedAlloc(kModule, __LINE__, sizeof(SkeletonDsc), 1));
    if (!d)
        return nullptr;
    *d = *source;
    d->joints = SkeletonNewJoints(source->count);
    if (!d->joints) {
        VnFree(kModule, __LINE__, d, sizeof *d);
        return nullptr;
    }
    std::memcpy(d->joints, source->joints, source->count * sizeof(Joint));
    return d;
}

void SkeletonFreeDsc(SkeletonDsc *dsc)
{
    if (!dsc)
        return;
    SkeletonFreeJoints(dsc->joints, dsc->count);
    VnFree(kModule, __LINE__, dsc, sizeof *dsc);
}

void SkeletonRecomputeLengths(SkeletonDsc *dsc)
{
    for (int i = 0; i + 1 < dsc->count; ++i)
        dsc->joints[i].length = PointDistance(&dsc->joints[i].pos, &dsc->joints[i + 1].pos);
}

CoordFrame *JointFrameBuild(CoordFrame *out, const V3 *a, const V3 *b, const V3 *up)
{
    if (!a) {
        out->axes = IdentityAxes;
        out->origin = ZeroV3;
        return out;
    }
    out->origin = *a;
    VecSub(&out->axes.x, a, b);
    VecNormalize(&out->axes.x);
    VecCross(&out->axes.y, up, &out->axes.x);
    VecNormalize(&out->axes.y);
    VecCross(&out->axes.z, &out->axes.x, &out->axes.y);
    VecNormalize(&out->axes.z);
    return out;
}

void BoneMarkerPoints(V3 *a, V3 *b, const V3 *p, const V3 *q, const V3 *up)
{
    V3 bone, side, base;
    VecSub(&bone, p, q);
    const double length = VecLength(&bone);
    VecCross(&side, &bone, up);
    VecNormalizeKeepZero(&side);
    VecScale(&base, 0.1, &bone);
    VecAddTo(&base, p);
    VecScaleBy(&side, length / 20.0);
    VecAdd(a, &base, &side);
    VecSub(b, &side, &base);
}

intptr_t SkeletonDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *node = static_cast<ObjectNode *>(object);
    switch (message) {
    case MSG_NEW: return CreateFromStack(reinterpret_cast<const ArgTag *>(argument));
    case MSG_WRITE: return SkeletonWrite(node, reinterpret_cast<FILE *>(argument));
    case MSG_READ: return SkeletonRead(node, reinterpret_cast<FILE *>(argument));
    case MSG_CREATE_DSC:
    case MSG_FREE_DSC:
    case MSG_DUP_DSC:
    case MSG_COPY_JOINTS: return DescriptionMessage(node, message, argument);
    case 131: return 0;  // answered without a change
    case MSG_FROM_STACK:
    case MSG_GET_CONTROL:
    case MSG_COUNT_CONTROLS:
    case MSG_SET_CONTROL:
    case MSG_TANGENT:
    case MSG_POINT_AT:
    case MSG_NEAREST:
    case MSG_MIRROR:
    case MSG_MOVE:
    case MSG_ROTATE:
    case MSG_EXTEND:
    case MSG_SIZE2D:
    case MSG_SIZE3D:
    case MSG_STRETCH:
    case MSG_SHEAR:
    case MSG_BUILD_CHAIN:
    case MSG_TAKE_JOINTS:
    case MSG_VISIT_JOINTS:
    case MSG_CENTRE:
    case MSG_AXES:
    case MSG_LENGTH:
    case MSG_SIZE:
        if (!argument)
            return 0;
        return JointMessage(node, message, argument);
    default: return VnInherit(cls, object, message, argument);
    }
}

int RegisterSkeletonClass()
{
    return ClCreateTags(CLASS_PRIMITIVE, CLTAG_DISPATCHER, &SkeletonDispatch, CLTAG_NAME, "Skeleton", CLTAG_ID,
                        CLASS_SKELETON, CLTAG_SIZE, sizeof(SkeletonDsc), 0) != nullptr;
}
