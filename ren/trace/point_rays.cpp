// FindNearestHit and the intersections of rays from a point (see
// point_rays.h). Nothing here can use the per-picture item terms of the
// eye, so the quadric terms are formed per ray from the record and the
// origin (origin_terms.h); the bounding-sphere hierarchy keeps the number
// of records tested small.
//
// The surface a ray leaves gets special treatment so that it is not found
// again at the origin through rounding: a flat surface is never met again,
// a curved one never by its nearer root and by its farther root only when
// the ray runs into the surface's inside (B / A > 0), and a facet of a
// triangle set not closer than 0.01.
#include "ren/trace/point_rays.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/accept_hit.h"
#include "ren/trace/origin_terms.h"
#include "ren/trace/patch_cache.h"
#include "ren/trace/patch_subdivide.h"
#include "ren/trace/ray_frame.h"
#include "ren/trace/triangle_edges.h"

#include <cmath>

namespace {

constexpr double kNoHit = 2147483647.0;
// A facet of the surface the ray leaves is not met closer than this.
constexpr double kSelfDistance = 0.01;

inline V3 Sub(const V3 &a, const V3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

void SwapHits(RenderContext *context)
{
    HitRecord *won = context->scratchHit;
    context->scratchHit = context->bestHit;
    context->bestHit = won;
}

void TakeRecord(RenderContext *context, RenderRecord *record, int code)
{
    context->scratchHit->rootCode = code;
    if (!code)
        return;
    SwapHits(context);
    context->hitRecord = record;
}

enum : unsigned {
    SIGNED = 1,       // roots change places for a negative A; a rejected nearer root tries the farther one
    TANGENT_MEETS = 2 // a zero discriminant is a hit (spheres)
};

int SelectPointRoot(RenderContext *context, RenderRecord *record, double A, double B, unsigned mode)
{
    HitRecord *scratch = context->scratchHit;
    const double disc = scratch->discriminant;
    if ((mode & TANGENT_MEETS) ? !(disc >= 0.0) : !(disc > 0.0))
        return 0;  // NaN too
    const double s = std::sqrt(disc);
    const bool swap = (mode & SIGNED) && !(A > 0.0);
    const double t1 = (swap ? B + s : B - s) / A;
    const double t2 = (swap ? B - s : B + s) / A;
    const double best = context->bestHit->distance;
    const bool leaving = record == context->skipRecord;
    scratch->distance = t1;
    if (t1 > 0.0) {
        if (!(best > t1))
            return 0;
        if (!leaving) {
            if (AcceptPointHit(context, record))
                return 1;
            if (!(mode & SIGNED) && !record->bothRoots)
                return 0;
        }
        scratch->distance = t2;
        return t2 < best && AcceptPointHit(context, record) ? 2 : 0;
    }
    // The nearer root lies at or behind the origin. On the surface the ray
    // leaves, the farther root is its own origin unless the ray heads into
    // the surface (B / A > 0, whatever the sign of A).
    if (leaving && !(B * A > 0.0))
        return 0;
    scratch->distance = t2;
    return t2 < best && t2 > 0.0 && AcceptPointHit(context, record) ? 2 : 0;
}

int IntersectFlat(RenderContext *context, RenderRecord *record)
{
    if (record == context->skipRecord)
        return 0;
    const auto *plane = static_cast<const PlaneRecord *>(record);
    HitRecord *scratch = context->scratchHit;
    const double cosine = Dot(plane->normal, context->ray.direction);
    scratch->cosine = cosine;
    scratch->side = cosine > 0.0 ? 1 : cosine < 0.0 ? -1 : 0;
    if (scratch->side == 0)
        return 0;  // parallel (or NaN)
    const double t = (plane->distance - Dot(plane->normal, *context->secondaryOrigin)) / cosine;
    scratch->distance = t;
    return t < context->bestHit->distance && t > 0.0 &&
                   !RayMissesTriangle(record, *context->secondaryOrigin, context->ray.direction, t) &&
                   AcceptPointHit(context, record)
               ? 1
               : 0;
}

int IntersectSphereRecord(RenderContext *context, RenderRecord *record)
{
    const V3 w = Sub(record->centre, *context->secondaryOrigin);
    double K;
    OriginTerms(record, w, &K);
    const double b = Dot(context->ray.direction, w);
    const double c = b * b - K;
    context->scratchHit->discriminant = c;
    if (c < 0.0)
        return 0;
    return SelectPointRoot(context, record, 1.0, b, TANGENT_MEETS);
}

int IntersectQuadricRecord(RenderContext *context, RenderRecord *record, RootRule rule)
{
    const V3 &D = context->ray.direction;
    const V3 w = Sub(record->centre, *context->secondaryOrigin);
    HitRecord *scratch = context->scratchHit;
    double terms[kMaxOriginTerms];
    OriginTerms(record, w, terms);
    const double A = QuadricLeading(record, D, scratch->axisProjection);
    if (A == 0.0)
        return 0;  // along a cylinder's axis, or along a cone's or hyperboloid's asymptote
    const double B = QuadricMiddle(record, Dot(w, D), scratch->axisProjection, terms);
    scratch->discriminant = B * B - A * QuadricConstant(record, terms);
    return rule == RootRule::Positive ? PointRootsScaled(context, record, A, B)
                                      : PointRootsSigned(context, record, A, B);
}

}  // namespace

RenderRecord *FindNearestHit(RenderContext *context, RenderRecord *skip, V3 *origin)
{
    context->bestHit->distance = kNoHit;
    context->hitRecord = nullptr;
    context->skipRecord = skip;
    context->secondaryOrigin = origin;
    context->rayFrameValid = 0;
    if (context->sphereRoot)
        WalkBoundSpheres(context, context->sphereRoot);
    for (RenderRecord *r = context->unboundedRecords; r; r = r->next)
        TakeRecord(context, r, IntersectRecord(context, r));
    return context->hitRecord;
}

void WalkBoundSpheres(RenderContext *context, BoundSphere *sphere)
{
    const V3 w = Sub(sphere->centre, *context->secondaryOrigin);
    const double a = Dot(context->ray.direction, w);
    const double c = sphere->radius - Dot(w, w) + a * a;
    if (c < 0.0)
        return;  // the ray's line misses the sphere
    const double s = std::sqrt(c);
    if (a - s > 0.0) {
        if (!(context->bestHit->distance > a - s))
            return;  // ahead, but beyond the best hit
    } else if (!(a + s > 0.0)) {
        return;  // wholly behind the origin
    }
    if (sphere->childRecords) {
        auto *r = static_cast<RenderRecord *>(sphere->firstChild);
        for (int i = 0; i < sphere->childCount && r; ++i, r = r->next)
            TakeRecord(context, r, IntersectRecord(context, r));
    } else {
        auto *child = static_cast<BoundSphere *>(sphere->firstChild);
        for (int i = 0; i < sphere->childCount && child; ++i, child = child->next)
            WalkBoundSpheres(context, child);
    }
}

int IntersectRecord(RenderContext *context, RenderRecord *record)
{
    if (RecordInOtherSubSample(context, record))
        return 0;
    const int kind = record->kind;
    if (IsFlatKind(kind))
        return IntersectFlat(context, record);
    if (kind == RK_SPHERE)
        return IntersectSphereRecord(context, record);
    const RootRule rule = QuadricRootRule(kind);
    if (rule != RootRule::NotQuadric)
        return IntersectQuadricRecord(context, record, rule);
    if (kind == RK_TRIANGLE_BATCH || kind == RK_SMOOTH_TRIANGLE_BATCH)
        return IntersectTrisetRecord(context, record);
    if (kind == RK_PATCH)
        return IntersectPatchRecord(context, record);
    return 0;
}

int RecordHoldsPoint(RenderContext *context, RenderRecord *record, const V3 &point)
{
    // An empty chain holds: no call needed.
    if (record->tests && !TestConditions(context, record->tests, point))
        return 0;
    if (!record->csgGroup)
        return 1;
    RenderNode *owner = FindContainingNode(context, record->csgGroup, point);
    if (!owner)
        return 0;
    record->owner = owner;
    return 1;
}

int AcceptPointHit(RenderContext *context, RenderRecord *record)
{
    HitRecord *scratch = context->scratchHit;
    const V3 &O = *context->secondaryOrigin, &D = context->ray.direction;
    const double t = scratch->distance;
    scratch->point = V3{O.x + t * D.x, O.y + t * D.y, O.z + t * D.z};
    return RecordHoldsPoint(context, record, scratch->point);
}

int AcceptPointHitNotSelf(RenderContext *context, RenderRecord *record)
{
    if (record == context->skipRecord && context->scratchHit->distance < kSelfDistance)
        return 0;
    return AcceptPointHit(context, record);
}

int PointRootsScaled(RenderContext *context, RenderRecord *record, double A, double B)
{
    return SelectPointRoot(context, record, A, B, 0);
}

int PointRootsSigned(RenderContext *context, RenderRecord *record, double A, double B)
{
    return SelectPointRoot(context, record, A, B, SIGNED);
}

int IntersectPatchRecord(RenderContext *context, RenderRecord *r)
{
    auto *record = static_cast<PatchRecord *>(r);
    const V3 &O = *context->secondaryOrigin, &D = context->ray.direction;
    const V3 w = Sub(record->centre, O);
    const double wD = Dot(D, w);
    if (record->boundRadius - Dot(w, w) + wD * wD < 0.0 || !context->patchScratch)
        return 0;  // the ray's line misses the bounding sphere
    if (!context->rayFrameValid)
        SetupRayFrame(context);
    context->patchAccept = &AcceptPointHitNotSelf;
    context->patchBoxTest = &RayBoxTestFromOrigin;
    context->patchTransform = &TransformToRayFrameFromOrigin;
    PatchNode *tree = PatchTreeInOrder(&context->secondaryPatches, record);
    if (!PatchSubdivideHit(context, record, record->control, 0.0, 0.0, 0, tree))
        return 0;
    SwapHits(context);
    return 1;
}

int IntersectTrisetRecord(RenderContext *context, RenderRecord *r)
{
    auto *record = static_cast<TriangleBatchRecord *>(r);
    const V3 &O = *context->secondaryOrigin, &D = context->ray.direction;
    const V3 w = Sub(record->centre, O);
    const double wD = Dot(D, w);
    if (record->boundRadius - Dot(w, w) + wD * wD < 0.0)
        return 0;  // the ray's line misses the bounding sphere
    if (!context->rayFrameValid)
        SetupRayFrame(context);
    const auto *triangles = static_cast<const Triangle *>(record->triangles);
    const int count = record->sideFlag;
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const auto &v = triangles[i].v;
        V3 corner[3];
        if (!ProjectTriangleCorners(context, O, D, record->points[v[0]], record->points[v[1]], record->points[v[2]],
                                    context->bestHit->distance, corner))
            continue;
        const V3 *const world[3] = {&record->points[v[0]], &record->points[v[1]], &record->points[v[2]]};
        double a = 0.0, b = 0.0;
        if (!IntersectBatchTriangle(context, O, D, world, corner, &a, &b))
            continue;
        if (!(context->scratchHit->distance < context->bestHit->distance) || !AcceptPointHitNotSelf(context, r))
            continue;
        SwapHits(context);
        HitRecord *won = context->bestHit;
        won->s = a;
        won->t = b;
        won->triangle = i;
        found = true;
    }
    if (!found)
        return 0;
    // Hand the winner back in the scratch hit, as every intersection does.
    SwapHits(context);
    return 1;
}
