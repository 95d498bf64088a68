// A skeleton and the skeletons below it as one path (messages 120 to 122):
// t runs over the skeletons of the subtree in pre-order, each taking an
// equal share, and within one skeleton along its joints.
#include "model/skeleton_parts.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "model/object_node.h"
#include "model/path_query.h"

#include <cmath>

namespace {

// Answers path queries by walking a node's subtree, numbering its usable skeletons and turning t
// into a skeleton and a position along its joints. The point and tangent queries share Locate for
// this, while the nearest-point query scans the bones and converts its best hit back to t by the
// inverse mapping. All of them number skeletons through the same walk, so its order and skip rule
// must stay common for t to mean one place. Results go into the caller's query; without a usable
// skeleton the answer is 0 and the query stays untouched.
const SkeletonDsc *DscOf(const ObjectNode *node)
{
    if (TypeOf(node) != ObjectType::Skeleton || !node->prim)
        return nullptr;
    const auto *d = static_cast<const SkeletonDsc *>(node->prim->dsc);
    // Two joints make one bone, which keeps count - 1 a nonzero divisor and gives UnitBone a joint
    // i + 1 to read.
    return d && d->joints && d->count >= 2 ? d : nullptr;
}

// The skeletons of the subtree in pre-order, the node itself first.
template <class F>
void ForEachSkeleton(const ObjectNode *node, int *index, F &&f)
{
    if (const SkeletonDsc *d = DscOf(node))
        f(d, (*index)++);
    // A node that is no usable skeleton takes no index, but its children are still visited.
    for (const ObjectNode *child = node->child; child; child = child->next)
        ForEachSkeleton(child, index, f);
}

int CountSkeletons(const ObjectNode *node)
{
    int n = 0;
    ForEachSkeleton(node, &n, [](const SkeletonDsc *, int) {});
    return n;
}

const SkeletonDsc *SkeletonAt(const ObjectNode *node, int s)
{
    const SkeletonDsc *found = nullptr;
    int n = 0;
    ForEachSkeleton(node, &n, [&](const SkeletonDsc *d, int i) {
        if (i == s)
            found = d;
    });
    return found;
}

// The skeleton of parameter t and the fraction f within its share.
const SkeletonDsc *Share(const ObjectNode *node, double t, double *f)
{
    const int n = CountSkeletons(node);
    if (n == 0)
        return nullptr;
    // A NaN would pass both range checks below and reach the integer cast.
    if (std::isnan(t))
        t = 0.0;
    // With n = 3 and t = 0.5, nt is 1.5: the second skeleton, with f = 0.5.
    const double nt = n * t;
    double s = std::floor(nt);
    *f = nt - s;
    // t = 1 gives s = n, one past the last index, so it becomes the end of the last skeleton.
    if (s >= n) {
        s = n - 1;
        *f = 1.0;
    }
    if (s < 0)
        s = 0;
    return SkeletonAt(node, static_cast<int>(s));
}

// The skeleton of parameter t and the position g (0 to count - 1) along
// its joints.
const SkeletonDsc *Locate(const ObjectNode *node, double t, double *g)
{
    double f;
    const SkeletonDsc *d = Share(node, t, &f);
    if (d)
        *g = (d->count - 1) * f;
    return d;
}

// The bone of position g, g scaled by k first.
int BoneOf(double g, double k)
{
    const double i = std::floor(g * k);
    // Written as a negation so that NaN also ends up at bone 0.
    if (!(i >= 0.0))
        return 0;
    return i > 65535.0 ? 65535 : static_cast<int>(i);
}

V3 UnitBone(const SkeletonDsc *d, int i)
{
    V3 b;
    VecSub(&b, &d->joints[i].pos, &d->joints[i + 1].pos);
    VecNormalizeKeepZero(&b);
    return b;
}

}  // namespace

intptr_t SkeletonPathPoint(ObjectNode *node, PathQuery *q)
{
    double g;
    const SkeletonDsc *d = Locate(node, q->t, &g);
    if (!d)
        return 0;
    // At the far end g is count - 1, so e is 0 and the second index falls back to joint 0, which
    // keeps the read in bounds and carries no weight.
    const int i = BoneOf(g, 1.0);
    const double e = g - i;
    const V3 &a = d->joints[i < d->count ? i : 0].pos;
    const V3 &b = d->joints[i + 1 < d->count ? i + 1 : 0].pos;
    VecSet(&q->result[0], (1 - e) * a.x + e * b.x, (1 - e) * a.y + e * b.y, (1 - e) * a.z + e * b.z);
    return 1;
}

intptr_t SkeletonPathTangent(ObjectNode *node, PathQuery *q)
{
    double g;
    const SkeletonDsc *d = Locate(node, q->t, &g);
    if (!d)
        return 0;
    // The factor keeps the far end on the last bone: with 5 joints, g = 4 becomes 3.9996 and gives
    // bone 3, where UnitBone can still read joint 4.
    int i = BoneOf(g, 0.9999);
    if (i > d->count - 2)
        i = d->count - 2;
    // Flag bit 2 makes the query's tension override the joints' own. With m = 0 the neighbours
    // vanish and the tangent is the bone's direction; with m = 1, l is the plain fraction along
    // the bone and the neighbours blend in fully.
    const double m = (d->flags & 2) ? q->tension : d->joints[i].tension;
    const double l = (g - i - 0.5) * m + 0.5;
    V3 p = UnitBone(d, i > 0 ? i - 1 : 0);
    const V3 c = UnitBone(d, i);
    V3 n = UnitBone(d, i < d->count - 2 ? i + 1 : i);
    VecScaleBy(&p, m);
    VecScaleBy(&n, m);
    const double k = 1 - l;
    V3 &t = q->result[0];
    VecSet(&t, k * (k * p.x + l * c.x) + l * (k * c.x + l * n.x), k * (k * p.y + l * c.y) + l * (k * c.y + l * n.y),
           k * (k * p.z + l * c.z) + l * (k * c.z + l * n.z));
    VecNormalize(&t);
    q->result[1] = d->joints[i].axis;
    VecCross(&q->result[2], &t, &q->result[1]);
    return 1;
}

intptr_t SkeletonPathNearest(ObjectNode *node, PathQuery *q)
{
    const int n = CountSkeletons(node);
    if (n == 0)
        return 0;
    double best = 99999999.0;
    V3 nearest = q->query;
    double t = 0.0;
    int index = 0;
    ForEachSkeleton(node, &index, [&](const SkeletonDsc *d, int j) {
        for (int b = 0; b + 1 < d->count; ++b) {
            const V3 &p0 = d->joints[b].pos;
            V3 bone, to;
            VecSub(&bone, &p0, &d->joints[b + 1].pos);
            VecSub(&to, &p0, &q->query);
            const double len2 = VecLengthSq(&bone);
            // A bone of zero length counts as its first joint, which avoids dividing by zero.
            double h = len2 > 0.0 ? VecDot(&to, &bone) / len2 : 0.0;
            h = h < 0.0 ? 0.0 : (h > 1.0 ? 1.0 : h);
            V3 point;
            VecScale(&point, h, &bone);
            VecAddTo(&point, &p0);
            const double distance = PointDistance(&point, &q->query);
            if (distance < best) {
                best = distance;
                nearest = point;
                // Inverse of Share and Locate: with n = 2, j = 1, 5 joints, b = 2 and h = 0.5, t
                // is (1 + 2.5 / 4) / 2 = 0.8125.
                t = (j + ((1 - h) * b + h * (b + 1)) / (d->count - 1)) / n;
            }
        }
    });
    q->result[0] = nearest;
    q->t = t;
    q->aux1 = 0.0;
    q->aux2 = 0.0;
    return 1;
}
