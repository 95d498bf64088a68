// The modifications of a skeleton (messages 130 and 132 to 139): every
// joint position is mapped with the request's point map and every axis
// with its linear part; the kinds that change distances recompute the
// bone lengths. A mirror carries each joint's angle ranges over into the
// mirrored frames.
#include "model/skeleton_parts.h"

#include "core/engine_globals.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/message_id.h"
#include "model/mod_record.h"
#include "model/mod_vec.h"
#include "model/object_node.h"
#include "model/object_tree.h"
#include "model/skeleton_class.h"

#include <utility>
#include <vector>

namespace {

struct SkeletonMap {
    uint32_t message;
    ModVecMap map;
    bool lengths;  // bone lengths recomputed afterwards
};

constexpr SkeletonMap kMaps[] = {
    {MSG_MOVE, &ModVecTranslate, false},   {MSG_ROTATE, &ModVecMatrix, false},
    {MSG_EXTEND, &ModVecAffine1, true},    {MSG_SIZE2D, &ModVecAffine2, true},
    {MSG_SIZE3D, &ModVecScale, true},      {MSG_STRETCH, &ModVecAffine3, true},
    {MSG_SHEAR, &ModVecShear, true},
};

SkeletonDsc *DscOf(ObjectNode *node)
{
    if (!node || !node->prim)
        return nullptr;
    auto *d = static_cast<SkeletonDsc *>(node->prim->dsc);
    return d && d->joints && d->count >= 2 ? d : nullptr;
}

// Adds a half turn, less a full turn past the full turn.
double HalfTurned(double angle)
{
    angle += kHalfTurn;
    return angle > kFullTurn ? angle - kFullTurn : angle;
}

// The reference joint of a child skeleton: the parent skeleton's joint
// nearest to this one's first joint, unless that is the parent's first.
int ReferenceJoint(ObjectNode *node, const SkeletonDsc *d, const SkeletonDsc **parent)
{
    ObjectNode *up = g_vorn ? ObjParent(g_vorn->sceneRoot, node) : nullptr;
    const SkeletonDsc *p = up && TypeOf(up) == ObjectType::Skeleton ? DscOf(up) : nullptr;
    if (!p)
        return 0;
    double best = 99999999.0;
    int nearest = 0;
    for (int i = 0; i < p->count; ++i) {
        const double distance = PointDistance(&p->joints[i].pos, &d->joints[0].pos);
        if (distance < best) {
            best = distance;
            nearest = i;
        }
    }
    *parent = p;
    return nearest;
}

void Mirror(ObjectNode *node, SkeletonDsc *d, const ModRecord *r)
{
    ModRecord linear = *r;
    linear.centre = ZeroV3;
    const SkeletonDsc *parent = nullptr;
    const int ref = ReferenceJoint(node, d, &parent);
    CoordFrame oldRef{}, newRef{};
    if (ref > 0) {
        const Joint &p = parent->joints[ref - 1];
        const Joint &j = parent->joints[ref];
        JointFrameBuild(&oldRef, &p.pos, &j.pos, &p.axis);
        V3 pp = p.pos, jp = j.pos, pa = p.axis;
        ModVecMirror(&pp, r);
        ModVecMirror(&jp, r);
        ModVecMirror(&pa, &linear);
        JointFrameBuild(&newRef, &pp, &jp, &pa);
    }
    auto frameOf = [&](int i, const CoordFrame &first, CoordFrame *out) {
        if (i > 0)
            JointFrameBuild(out, &d->joints[i - 1].pos, &d->joints[i].pos, &d->joints[i - 1].axis);
        else if (ref > 0)
            *out = first;
        else
            JointFrameBuild(out, nullptr, nullptr, nullptr);
    };
    // The range directions before the joints change, mirrored.
    std::vector<V3> low(d->count), high(d->count);
    for (int i = 0; i < d->count; ++i) {
        const Joint &j = d->joints[i];
        CoordFrame f;
        frameOf(i, newRef, &f);
        JointFromAngles(&low[i], j.aMin, j.bMin, &ZeroV3, &f.axes);
        JointFromAngles(&high[i], j.aMax, j.bMax, &ZeroV3, &f.axes);
        ModVecMirror(&low[i], &linear);
        ModVecMirror(&high[i], &linear);
    }
    for (int i = 0; i < d->count; ++i) {
        ModVecMirror(&d->joints[i].pos, r);
        ModVecMirror(&d->joints[i].axis, &linear);
    }
    for (int i = 0; i < d->count; ++i) {
        Joint &j = d->joints[i];
        CoordFrame f;
        frameOf(i, oldRef, &f);
        JointAngles(&j.aMin, &j.bMin, &low[i], &ZeroV3, &f);
        JointAngles(&j.aMax, &j.bMax, &high[i], &ZeroV3, &f);
        j.bMin = HalfTurned(j.bMin);
        j.bMax = HalfTurned(j.bMax);
        if (i > 0 || ref > 0) {
            j.aMin = HalfTurned(j.aMin);
            j.aMax = HalfTurned(j.aMax);
        } else {
            j.aMin = 0.0;
            j.aMax = kFullTurn;
            j.bMin = 0.0;
            j.bMax = kFullTurn;
        }
        if (j.aMax < j.aMin)
            std::swap(j.aMin, j.aMax);
        if (j.bMax < j.bMin)
            std::swap(j.bMin, j.bMax);
    }
}

}  // namespace

void SkeletonModify(ObjectNode *node, uint32_t message, const ModRecord *request)
{
    SkeletonDsc *d = DscOf(node);
    if (!d || !request)
        return;
    if (message == MSG_MIRROR) {
        Mirror(node, d, request);
        return;
    }
    for (const SkeletonMap &m : kMaps) {
        if (m.message != message)
            continue;
        ModRecord linear = *request;
        linear.centre = ZeroV3;
        for (int i = 0; i < d->count; ++i) {
            m.map(&d->joints[i].pos, request);
            if (message != MSG_MOVE)
                m.map(&d->joints[i].axis, &linear);
        }
        if (m.lengths)
            SkeletonRecomputeLengths(d);
        return;
    }
}
