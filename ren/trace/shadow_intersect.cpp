// Shadow-ray intersections (see shadow_intersect.h). The item and record
// paths differ only in where v = M - S and the origin terms come from; the
// per-kind formulas are those of every ray from a point (origin_terms.h).
#include "ren/trace/shadow_intersect.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/setup/light_buffers.h"
#include "ren/trace/origin_terms.h"
#include "ren/trace/patch_cache.h"
#include "ren/trace/patch_subdivide.h"
#include "ren/trace/ray_frame.h"
#include "ren/trace/shadow_tests.h"
#include "ren/trace/triangle_edges.h"

#include <cmath>

namespace {

inline V3 Sub(const V3 &a, const V3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Whether the occluder root at t blocks: its surface must exist there and
// let no light through.
bool RootBlocks(RenderContext *context, RenderRecord *record, double t)
{
    context->candidateDistance = t;
    return HitPointSet(context, record) && ShadowFilter(context, record) == 0;
}

int SelectShadowRoot(RenderContext *context, RenderRecord *record, double A, double B, bool isSigned)
{
    const double disc = context->bestHit->discriminant;
    if (!(disc >= 0.0))
        return 1;  // NaN too
    const double s = std::sqrt(disc);
    const bool swap = isSigned && A < 0.0;
    const double t1 = (swap ? B + s : B - s) / A;
    const double t2 = (swap ? B - s : B + s) / A;
    const double L = context->lightDistance;
    if (t1 > 0.0) {
        if (t1 > L)
            return 1;
        if (RootBlocks(context, record, t1))
            return 0;
        return t2 < L && RootBlocks(context, record, t2) ? 0 : 1;
    }
    return t2 > 0.0 && t2 < L && RootBlocks(context, record, t2) ? 0 : 1;
}

// One record with its v = M - S and origin terms.
int ShadowKindHit(RenderContext *context, RenderRecord *record, const V3 &v, const double *terms)
{
    const int kind = record->kind;
    const V3 &D = context->ray.direction;
    HitRecord *best = context->bestHit;
    if (IsFlatKind(kind)) {
        const double cosine = Dot(static_cast<const PlaneRecord *>(record)->normal, D);
        best->cosine = cosine;
        if (cosine == 0.0)
            return 1;  // parallel
        const double t = terms[0] / cosine;
        return t > 0.0 && t < context->lightDistance &&
                       !RayMissesTriangle(record, context->activeLight->samplePosition, D, t) &&
                       RootBlocks(context, record, t)
                   ? 0
                   : 1;
    }
    const double vD = Dot(v, D);
    if (kind == RK_SPHERE) {
        best->discriminant = vD * vD - terms[0];
        return SelectShadowRoot(context, record, 1.0, vD, false);
    }
    const RootRule rule = QuadricRootRule(kind);
    if (rule != RootRule::NotQuadric) {
        const double A = QuadricLeading(record, D, best->axisProjection);
        if (A == 0.0)
            return 1;  // along a cylinder's axis or an asymptote: never blocks
        const double B = QuadricMiddle(record, vD, best->axisProjection, terms);
        best->discriminant = B * B - A * QuadricConstant(record, terms);
        return rule == RootRule::Positive ? ShadowRoots(context, record, A, B)
                                          : ShadowRootsSigned(context, record, A, B);
    }
    if (kind == RK_TRIANGLE_BATCH || kind == RK_SMOOTH_TRIANGLE_BATCH)
        return ShadowTrisetHit(context, record);
    if (kind == RK_PATCH) {
        if (!context->patchScratch)
            return 1;
        auto *patch = static_cast<PatchRecord *>(record);
        PatchNode *tree = LightPatchCache(context, record);
        return PatchSubdivideLight(context, record, patch->control, 0.0, 0.0, 0, tree);
    }
    return 1;
}

// A far item's surface lies inside its bounding sphere, so a ray that
// passes outside the sphere's tangent cone cannot meet it. Faces are cut
// from their planes by point tests whose rounding reaches a hair beyond
// the sphere, so only rays clearly outside the cone (by far more than any
// rounding) are passed over here; curved kinds keep their exact test.
bool ClearlyOutsideCone(const LightItem *item, double vD)
{
    const double gap = item->tangent - vD;
    return gap > 0.0 && gap * item->tangent > 1e-9 * Dot(item->offset, item->offset);
}

}  // namespace

int ShadowItemHit(RenderContext *context, LightItem *item)
{
    // The bounding cone: a ray that passes outside the tangent cone from
    // the sample to the record's bounding sphere meets nothing of it. Only
    // far items have a cone (and a map); the far faces are all bounded, so
    // the clear case needs nothing of the record itself.
    const double vD = Dot(item->offset, context->ray.direction);
    if (item->sectorMap && ClearlyOutsideCone(item, vD))
        return 1;
    RenderRecord *record = item->item.record;
    if (RecordInOtherSubSample(context, record))
        return 1;
    if (!IsFlatKind(record->kind) && item->sectorMap && vD < item->tangent)
        return 1;
    return ShadowKindHit(context, record, item->offset, LightItemTerms(item));
}

int ShadowRecordHit(RenderContext *context, RenderRecord *record)
{
    if (RecordInOtherSubSample(context, record))
        return 1;
    const int kind = record->kind;
    if ((kind == RK_TRIANGLE_BATCH || kind == RK_SMOOTH_TRIANGLE_BATCH || kind == RK_PATCH) &&
        MissesBoundSphereFromLight(context, record))
        return 1;
    const V3 v = Sub(record->centre, context->activeLight->samplePosition);
    double terms[kMaxOriginTerms];
    OriginTerms(record, v, terms);
    return ShadowKindHit(context, record, v, terms);
}

int ShadowRoots(RenderContext *context, RenderRecord *record, double A, double B)
{
    return SelectShadowRoot(context, record, A, B, false);
}

int ShadowRootsSigned(RenderContext *context, RenderRecord *record, double A, double B)
{
    return SelectShadowRoot(context, record, A, B, true);
}

int MissesBoundSphereFromLight(RenderContext *context, RenderRecord *record)
{
    const V3 v = Sub(record->centre, context->activeLight->samplePosition);
    const double vD = Dot(v, context->ray.direction);
    return vD * vD + record->boundRadius - Dot(v, v) < 0.0 ? 1 : 0;
}

int ShadowTrisetHit(RenderContext *context, RenderRecord *r)
{
    auto *record = static_cast<TriangleBatchRecord *>(r);
    if (!context->rayFrameValid)
        SetupRayFrame(context);
    const V3 &S = context->activeLight->samplePosition, &D = context->ray.direction;
    const double L = context->lightDistance;
    const auto *triangles = static_cast<const Triangle *>(record->triangles);
    const int count = record->sideFlag;
    for (int i = 0; i < count; ++i) {
        const auto &v = triangles[i].v;
        V3 corner[3];
        if (!ProjectTriangleCorners(context, S, D, record->points[v[0]], record->points[v[1]], record->points[v[2]], L,
                                    corner))
            continue;  // wholly beyond the lit point
        const V3 *const world[3] = {&record->points[v[0]], &record->points[v[1]], &record->points[v[2]]};
        double a = 0.0, b = 0.0;
        if (!IntersectBatchTriangle(context, S, D, world, corner, &a, &b))
            continue;
        const double depth = context->scratchHit->distance;
        if (!(depth < L))
            continue;
        HitRecord *best = context->bestHit;
        best->s = a;
        best->t = b;
        best->triangle = i;
        if (RootBlocks(context, r, depth))
            return 0;
    }
    return 1;
}
