// SetupRayFrame and IntersectProjectedTriangle (see ray_frame.h).
#include "ren/trace/ray_frame.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/triangle_edges.h"

#include <cmath>

void SetupRayFrame(RenderContext *context)
{
    const V3 &d = context->ray.direction;
    if (d.x == 0.0 && d.z == 0.0) {
        context->rayFrameX = {1.0, 0.0, 0.0};
        context->rayFrameY = {0.0, 0.0, 1.0};
    } else {
        // 1 / sqrt(1 - dy^2) for a unit direction, without the loss of
        // precision of that form for rays close to the y axis.
        const double w = 1.0 / std::sqrt(d.x * d.x + d.z * d.z);
        context->rayFrameX = {w * d.z, 0.0, -w * d.x};
        // d x X'
        context->rayFrameY = {-w * d.x * d.y, w * (d.x * d.x + d.z * d.z), -w * d.y * d.z};
    }
    context->rayFrameValid = 1;
}

namespace {

// The side of the ray on which the edge from p to q passes, in the frame
// where the ray is the origin: the sign of the cross product of the two
// corners. A ray exactly on the edge's line is taken as shifted by an
// infinitely small step along x (and a far smaller one along y), so that
// of two triangles sharing the edge (their shared corners are the same
// numbers) exactly one has the ray inside: the sign then comes from the
// edge's own direction, which the two triangles see reversed. The sign is
// exact, so triangles about a shared corner agree as well. 0 only for an
// edge of no length.
int EdgeSide(const V3 &p, const V3 &q)
{
    if (int e = ExactCrossSign(p.x, q.y, p.y, q.x))
        return e;
    if (p.y != q.y)
        return p.y > q.y ? 1 : -1;
    if (q.x != p.x)
        return q.x > p.x ? 1 : -1;
    return 0;
}

// Every corner on one side of the (shifted) ray in one coordinate: the
// step along x and y is positive, so a corner at 0 counts as below it.
bool AllAbove(double a, double b, double c) { return a > 0.0 && b > 0.0 && c > 0.0; }
bool NoneAbove(double a, double b, double c) { return a <= 0.0 && b <= 0.0 && c <= 0.0; }

// The hit of a ray known to pass inside the projected triangle: the
// distance in the scratch hit and the weights of t1 and t2, or 0 when the
// triangle has no extent across the ray or lies too near.
int TriangleWeights(RenderContext *context, const V3 &t0, const V3 &t1, const V3 &t2, double *a, double *b)
{
    // The weights of t1 and t2: t0 + a (t1 - t0) + b (t2 - t0) = 0 in x and
    // y, dividing by the larger of the two x edges.
    const double e1 = t0.x - t1.x, e2 = t2.x - t0.x;
    const double dy1 = t1.y - t0.y, dy2 = t2.y - t0.y;
    double wa, wb;
    if (std::fabs(e1) < std::fabs(e2)) {
        const double den = e1 * dy2 + dy1 * e2;
        if (den == 0.0)
            return 0;
        wa = (t0.x * dy2 - t0.y * e2) / den;
        wb = (wa * e1 - t0.x) / e2;
    } else {
        if (e1 == 0.0)
            return 0;
        const double den = (t0.y - t2.y) * e1 - dy1 * e2;
        if (den == 0.0)
            return 0;
        wb = (t0.y * e1 + t0.x * dy1) / den;
        wa = (wb * e2 + t0.x) / e1;
    }
    const double distance = t0.z + wa * (t1.z - t0.z) + wb * (t2.z - t0.z);
    context->scratchHit->distance = distance;
    if (!(distance > context->triangleMinDistance))
        return 0;
    *a = wa;
    *b = wb;
    return 1;
}

}  // namespace

int IntersectProjectedTriangle(RenderContext *context, const V3 &t0, const V3 &t1, const V3 &t2, double *a,
                               double *b)
{
    // The origin must lie within the triangle's x and y ranges.
    if (AllAbove(t0.x, t1.x, t2.x) || NoneAbove(t0.x, t1.x, t2.x))
        return 0;
    if (AllAbove(t0.y, t1.y, t2.y) || NoneAbove(t0.y, t1.y, t2.y))
        return 0;
    // Inside when the three edges pass the ray on one side (either
    // winding: triangles have two faces).
    const int s0 = EdgeSide(t1, t2), s1 = EdgeSide(t2, t0), s2 = EdgeSide(t0, t1);
    if (s0 == 0 || s0 != s1 || s1 != s2)
        return 0;
    return TriangleWeights(context, t0, t1, t2, a, b);
}

namespace {

constexpr double kEpsilon = 1.1102230246251565e-16;  // 2^-53

// p.x q.y - p.y q.x, and whether its sign is sure: corners projected with
// an error of up to e each, and the products rounded.
struct EdgeValue {
    double value;
    bool sure;
};

EdgeValue ProjectedEdge(const V3 &p, const V3 &q, double e)
{
    const double pq = p.x * q.y, qp = p.y * q.x;
    const double bound = e * (std::fabs(p.x) + std::fabs(p.y) + std::fabs(q.x) + std::fabs(q.y) + 2.0 * e) +
                         4.0 * kEpsilon * (std::fabs(pq) + std::fabs(qp));
    const double value = pq - qp;
    return EdgeValue{value, std::fabs(value) > 2.0 * bound};
}

}  // namespace

int IntersectBatchTriangle(RenderContext *context, const V3 &O, const V3 &D, const V3 *const p[3], const V3 t[3],
                           double *a, double *b)
{
    // How far a projected coordinate may lie from the exact one: a few
    // roundings of the corner's distance from O.
    double reach = 0.0;
    for (int k = 0; k < 3; ++k)
        reach = std::fmax(reach, std::fabs(t[k].x) + std::fabs(t[k].y) + std::fabs(t[k].z));
    const double e = 8.0 * kEpsilon * reach;
    // Clearly beside the triangle in x or y.
    if ((t[0].x > e && t[1].x > e && t[2].x > e) || (t[0].x < -e && t[1].x < -e && t[2].x < -e))
        return 0;
    if ((t[0].y > e && t[1].y > e && t[2].y > e) || (t[0].y < -e && t[1].y < -e && t[2].y < -e))
        return 0;
    const EdgeValue w[3] = {ProjectedEdge(t[1], t[2], e), ProjectedEdge(t[2], t[0], e), ProjectedEdge(t[0], t[1], e)};
    bool above = false, below = false, sure = true;
    for (const EdgeValue &v : w) {
        sure = sure && v.sure;
        above = above || (v.sure && v.value > 0.0);
        below = below || (v.sure && v.value < 0.0);
    }
    if (above && below)
        return 0;  // clearly outside one edge, clearly inside another
    if (!sure && RayMissesCorners(O, D, *p[0], *p[1], *p[2]))
        return 0;
    return TriangleWeights(context, t[0], t[1], t[2], a, b);
}

bool KeepTriangleHit(RenderContext *context, RenderRecord *record, int i, double a, double b)
{
    if (!(context->scratchHit->distance < context->bestHit->distance) || !context->acceptHit(context, record))
        return false;
    HitRecord *won = context->scratchHit;
    context->scratchHit = context->bestHit;
    context->bestHit = won;
    won->s = a;
    won->t = b;
    won->triangle = i;
    return true;
}

int HandBackTriangleHit(RenderContext *context, bool kept)
{
    if (!kept)
        return 0;
    HitRecord *won = context->bestHit;
    context->bestHit = context->scratchHit;
    context->scratchHit = won;
    return 1;
}

int IntersectTrisetItem(RenderContext *context, RenderItem *item)
{
    auto *record = static_cast<TriangleBatchRecord *>(item->record);
    const V3 &d = context->ray.direction;
    const double vD = Dot(record->centre, d);
    if (vD * vD < ItemTerms(item)[0])
        return 0;  // the line passes outside the bounding sphere
    if (!context->rayFrameValid)
        SetupRayFrame(context);
    const V3 &rx = context->rayFrameX, &ry = context->rayFrameY;
    const auto *triangles = static_cast<const Triangle *>(record->triangles);
    const int count = record->sideFlag;
    bool found = false;
    for (int i = 0; i < count; ++i) {
        V3 corner[3];
        bool inReach = false;
        for (int k = 0; k < 3; ++k) {
            const V3 &p = record->points[triangles[i].v[k]];
            corner[k].z = Dot(p, d);
            inReach = inReach || corner[k].z < context->bestHit->distance;
        }
        if (!inReach)
            continue;
        for (int k = 0; k < 3; ++k) {
            const V3 &p = record->points[triangles[i].v[k]];
            corner[k].x = Dot(p, rx);
            corner[k].y = Dot(p, ry);
        }
        const V3 *const world[3] = {&record->points[triangles[i].v[0]], &record->points[triangles[i].v[1]],
                                    &record->points[triangles[i].v[2]]};
        double a = 0.0, b = 0.0;
        if (!IntersectBatchTriangle(context, V3{0.0, 0.0, 0.0}, d, world, corner, &a, &b))
            continue;
        found = KeepTriangleHit(context, record, i, a, b) || found;
    }
    return HandBackTriangleHit(context, found);
}

bool ProjectTriangleCorners(const RenderContext *context, const V3 &O, const V3 &D, const V3 &a, const V3 &b,
                            const V3 &c, double reach, V3 corner[3])
{
    const V3 *points[3] = {&a, &b, &c};
    V3 relative[3];
    bool inReach = false;
    for (int k = 0; k < 3; ++k) {
        relative[k] = {points[k]->x - O.x, points[k]->y - O.y, points[k]->z - O.z};
        corner[k].z = relative[k].x * D.x + relative[k].y * D.y + relative[k].z * D.z;
        inReach = inReach || corner[k].z < reach;
    }
    if (!inReach)
        return false;
    const V3 &rx = context->rayFrameX, &ry = context->rayFrameY;
    for (int k = 0; k < 3; ++k) {
        corner[k].x = relative[k].x * rx.x + relative[k].y * rx.y + relative[k].z * rx.z;
        corner[k].y = relative[k].x * ry.x + relative[k].y * ry.y + relative[k].z * ry.z;
    }
    return true;
}
