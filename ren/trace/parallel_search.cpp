// FindNearestParallelHit, the group walk and the per-kind intersections of
// parallel rays (see parallel_search.h). With dx = Cx - x and dy = Cy - y
// the vector from the ray start to the centre is m = (dx, dy, Cz); every
// quadric reaches its root selection as t^2 - 2 B t + K = 0, whose
// discriminant B^2 - K goes into the scratch hit. The item terms t[0] ...
// are those the parallel item set-up stores for the kind.
#include "ren/trace/parallel_search.h"

#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/patch_subdivide.h"
#include "ren/trace/primary_search.h"
#include "ren/trace/ray_frame.h"
#include "ren/trace/root_selection.h"
#include "ren/trace/triangle_edges.h"

#include "model/description.h"

namespace {

constexpr double kNoHit = 2147483647.0;
// Every parallel ray runs along +z.
constexpr V3 kAlongRays{0.0, 0.0, 1.0};

struct RayStart {
    double dx, dy;  // centre minus ray position, in x and y
};

inline RayStart StartOf(const RenderContext *context, const RenderRecord *record)
{
    return {record->centre.x - context->parallelOrigin.x, record->centre.y - context->parallelOrigin.y};
}

inline int Roots(RenderContext *context, RenderRecord *record, double disc, double B)
{
    context->scratchHit->discriminant = disc;
    return QuadricRoots(context, record, B);
}

inline int RootsNear(RenderContext *context, RenderRecord *record, double disc, double B)
{
    context->scratchHit->discriminant = disc;
    return QuadricRootsNear(context, record, B);
}

inline void KeepOrigin(RenderContext *context, double p1, double p2 = 0.0, double p3 = 0.0)
{
    double *o = context->scratchHit->axisProjection;
    o[0] = p1, o[1] = p2, o[2] = p3;
}

int ParallelPlane(RenderContext *context, RenderItem *item)
{
    RenderRecord *record = item->record;
    const double *t = ItemTerms(item);
    const double x = context->parallelOrigin.x, y = context->parallelOrigin.y;
    double distance;
    switch (record->kind % 10) {
    case 0:
        distance = t[0] - x * t[1] - y * t[2];
        break;
    case 3:
        distance = t[0];
        break;
    case 5:
        distance = t[0] - x * t[1];
        break;
    case 6:
        distance = t[0] - y * t[2];
        break;
    default:
        return 0;  // the rays run parallel to the plane
    }
    HitRecord *scratch = context->scratchHit;
    scratch->distance = distance;
    scratch->cosine = static_cast<const PlaneRecord *>(record)->normal.z;
    if (!(distance < context->bestHit->distance) || !(distance > context->primaryMinDistance))
        return 0;
    // A triangle face owns a ray through an edge or corner it shares by
    // the exact rule, as under perspective: the point test alone lets both
    // triangles have it, and the first one tested keeps it.
    if (RayMissesTriangle(record, V3{x, y, 0.0}, kAlongRays, distance))
        return 0;
    return context->acceptHit(context, record) ? 1 : 0;
}

int ParallelSphere(RenderContext *context, RenderItem *item)
{
    auto *record = static_cast<SphereRecord *>(item->record);
    const RayStart m = StartOf(context, record);
    // The radius comes from the record's own inverse: the bound field is
    // squared only for records that stay in the bounded list.
    const double inv = record->inverseRadius;
    const double rr = 1.0 / (inv * inv);
    return Roots(context, record, rr - m.dx * m.dx - m.dy * m.dy, record->centre.z);
}

int ParallelCylinder(RenderContext *context, RenderItem *item)
{
    auto *record = static_cast<CylinderRecord *>(item->record);
    const double *t = ItemTerms(item);
    const RayStart m = StartOf(context, record);
    const V3 &A = record->axis;
    const double Cz = record->centre.z;
    const double rr = record->radiusSq;
    switch (record->kind % 10) {
    case 1:
        return Roots(context, record, rr - m.dy * m.dy, Cz);
    case 2:
        return Roots(context, record, rr - m.dx * m.dx, Cz);
    case 3:
        return 0;  // along the rays
    case 4: {
        const double tA = A.x * m.dx + A.y * m.dy;
        return Roots(context, record, rr - m.dx * m.dx - m.dy * m.dy + tA * tA, Cz);
    }
    default: {
        const int axisClass = record->kind % 10;
        const double tA =
            (axisClass == 6 ? 0.0 : A.x * m.dx) + (axisClass == 5 ? 0.0 : A.y * m.dy) + t[1];
        const double B = t[0] - t[2] * tA;
        return Roots(context, record, B * B - (m.dx * m.dx + m.dy * m.dy + t[4] - tA * tA) * t[3], B);
    }
    }
}

int ParallelEllipticCylinder(RenderContext *context, RenderItem *item)
{
    auto *record = static_cast<EllipticCylinderRecord *>(item->record);
    const double *t = ItemTerms(item);
    const RayStart m = StartOf(context, record);
    const V3 &U = record->major, &V = record->minor;
    const double pU = U.x * m.dx + U.y * m.dy + t[2];
    const double pV = V.x * m.dx + V.y * m.dy + t[3];
    KeepOrigin(context, pU, pV);
    const double B = U.z * t[0] * pU + V.z * t[1] * pV;
    return Roots(context, record, B * B + t[4] - t[0] * pU * pU - t[1] * pV * pV, B);
}

int ParallelCone(RenderContext *context, RenderItem *item)
{
    auto *record = static_cast<ConeRecord *>(item->record);
    const double *t = ItemTerms(item);
    const RayStart m = StartOf(context, record);
    const V3 &A = record->axis;
    const double k = record->k, Cz = record->centre.z;
    switch (record->kind % 10) {
    case 1:
        KeepOrigin(context, m.dx);
        return RootsNear(context, record, (k - 1.0) * m.dx * m.dx - m.dy * m.dy, Cz);
    case 2:
        KeepOrigin(context, m.dy);
        return RootsNear(context, record, (k - 1.0) * m.dy * m.dy - m.dx * m.dx, Cz);
    case 3:
        return RootsNear(context, record, t[1] - (m.dx * m.dx + m.dy * m.dy + t[2]) * t[3], t[0]);
    case 4: {
        const double tA = A.x * m.dx + A.y * m.dy;
        KeepOrigin(context, tA);
        return RootsNear(context, record, k * tA * tA - m.dx * m.dx - m.dy * m.dy, Cz);
    }
    default: {
        const int axisClass = record->kind % 10;
        const double tA =
            (axisClass == 6 ? 0.0 : A.x * m.dx) + (axisClass == 5 ? 0.0 : A.y * m.dy) + t[1];
        KeepOrigin(context, tA);
        const double B = t[0] - t[2] * k * tA;
        return RootsNear(context, record, B * B - (m.dx * m.dx + m.dy * m.dy + t[4] - k * tA * tA) * t[3], B);
    }
    }
}

int ParallelEllipticCone(RenderContext *context, RenderItem *item)
{
    auto *record = static_cast<EllipticConeRecord *>(item->record);
    const double *t = ItemTerms(item);
    const RayStart m = StartOf(context, record);
    const V3 &U = record->axis, &V = record->major, &W = record->minor;
    const double pU = U.x * m.dx + U.y * m.dy + t[3];
    const double pV = V.x * m.dx + V.y * m.dy + t[4];
    const double pW = W.x * m.dx + W.y * m.dy + t[5];
    KeepOrigin(context, pU, pV, pW);
    const double B = U.z * t[0] * pU - V.z * t[1] * pV - W.z * t[2] * pW;
    return RootsNear(context, record, B * B - t[0] * pU * pU + t[1] * pV * pV + t[2] * pW * pW, B);
}

// Hyperboloids (170-176) and spheroids (190-196): the two differ in the
// sign of the squared distance term.
int ParallelAxialQuadric(RenderContext *context, RenderItem *item)
{
    auto *record = static_cast<AxialQuadricRecord *>(item->record);
    const double *t = ItemTerms(item);
    const RayStart m = StartOf(context, record);
    const V3 &A = record->axis;
    const bool hyper = record->kind < RK_SPHEROID;
    const double rr = m.dx * m.dx + m.dy * m.dy;
    // t[3] (t[4] - rr) for hyperboloids, t[3] (rr + t[4]) for spheroids.
    const double radial = hyper ? (t[4] - rr) * t[3] : (rr + t[4]) * t[3];
    auto roots = [&](double disc, double B) {
        return hyper ? RootsNear(context, record, disc, B) : Roots(context, record, disc, B);
    };
    switch (record->kind % 10) {
    case 1:
        KeepOrigin(context, m.dx);
        return roots(t[1] - radial - t[0] * m.dx * m.dx, t[2]);
    case 2:
        KeepOrigin(context, m.dy);
        return roots(t[1] - radial - t[0] * m.dy * m.dy, t[2]);
    case 3:
        return roots(hyper ? t[0] + rr * t[3] : t[0] - rr * t[3], t[1]);
    case 4: {
        const double tA = A.x * m.dx + A.y * m.dy;
        KeepOrigin(context, tA);
        return roots(t[1] - radial - t[0] * tA * tA, t[2]);
    }
    default: {
        const int axisClass = record->kind % 10;
        const double tA =
            (axisClass == 6 ? 0.0 : A.x * m.dx) + (axisClass == 5 ? 0.0 : A.y * m.dy) + t[1];
        KeepOrigin(context, tA);
        const double B = t[0] * tA * A.z + t[2];
        return roots(B * B - radial - t[0] * tA * tA, B);
    }
    }
}

// General hyperboloid (180) and ellipsoid (200).
int ParallelTriaxial(RenderContext *context, RenderItem *item)
{
    auto *record = static_cast<TriaxialRecord *>(item->record);
    const double *t = ItemTerms(item);
    const RayStart m = StartOf(context, record);
    const V3 &U = record->axes[0], &V = record->axes[1], &W = record->axes[2];
    const double pU = U.x * m.dx + U.y * m.dy + t[3];
    const double pV = V.x * m.dx + V.y * m.dy + t[4];
    const double pW = W.x * m.dx + W.y * m.dy + t[5];
    KeepOrigin(context, pU, pV, pW);
    if (record->kind == RK_GENERAL_HYPERBOLOID) {
        const double B = U.z * t[0] * pU - V.z * t[1] * pV + W.z * t[2] * pW;
        return RootsNear(context, record, B * B + t[6] - t[0] * pU * pU + t[1] * pV * pV - t[2] * pW * pW, B);
    }
    const double B = U.z * t[0] * pU + V.z * t[1] * pV + W.z * t[2] * pW;
    return Roots(context, record, B * B + t[6] - t[0] * pU * pU - t[1] * pV * pV - t[2] * pW * pW, B);
}

}  // namespace

int IntersectParallelPatch(RenderContext *context, RenderItem *item)
{
    const auto *terms = reinterpret_cast<const PatchItemTerms *>(ItemTerms(item));
    if (terms->rect) {
        // The rectangle is in picture-plane units: the ray position times
        // the focal factor.
        const ScreenRect &r = *terms->rect;
        const double x = context->parallelOrigin.x * context->focal, y = context->parallelOrigin.y * context->focal;
        if (x < r.minX || x > r.maxX || y < r.minY || y > r.maxY)
            return 0;
    }
    context->patchAccept = context->acceptHit;
    context->patchBoxTest = &ParallelBoxTest;
    context->patchTransform = &TransformToParallelRay;
    return PrimaryPatchSearch(context, item->record, terms->oneSided != 0, &PatchSubdivideHitTight);
}

namespace {

int IntersectParallelByKind(RenderContext *context, RenderItem *item, int kind)
{
    if ((kind >= 110 && kind <= 116) || (kind >= 210 && kind <= 216))
        return ParallelPlane(context, item);
    if (kind == RK_SPHERE)
        return ParallelSphere(context, item);
    if (kind >= 130 && kind <= 136)
        return ParallelCylinder(context, item);
    if (kind == RK_ELLIPTIC_CYLINDER)
        return ParallelEllipticCylinder(context, item);
    if (kind >= 150 && kind <= 156)
        return ParallelCone(context, item);
    if (kind == RK_ELLIPTIC_CONE)
        return ParallelEllipticCone(context, item);
    if ((kind >= 170 && kind <= 176) || (kind >= 190 && kind <= 196))
        return ParallelAxialQuadric(context, item);
    if (kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID)
        return ParallelTriaxial(context, item);
    if (kind == RK_TRIANGLE_BATCH || kind == RK_SMOOTH_TRIANGLE_BATCH)
        return IntersectParallelTriset(context, item);
    if (kind == RK_PATCH)
        return IntersectParallelPatch(context, item);
    return 0;
}

}  // namespace

int IntersectParallel(RenderContext *context, RenderItem *item)
{
    RenderRecord *record = item->record;
    // A record of a motion-blurred level belongs to the sub-sample of its
    // copy number.
    if (record->blurCopy != 0 && record->blurCopy - 1 != context->subSample)
        return 0;
    return IntersectParallelByKind(context, item, record->kind);
}

int IntersectParallelTriset(RenderContext *context, RenderItem *item)
{
    auto *record = static_cast<TriangleBatchRecord *>(item->record);
    const double x = context->parallelOrigin.x, y = context->parallelOrigin.y;
    const auto *triangles = static_cast<const Triangle *>(record->triangles);
    const int count = record->sideFlag;
    bool found = false;
    for (int i = 0; i < count; ++i) {
        V3 corner[3];
        bool inReach = false;
        for (int k = 0; k < 3; ++k) {
            const V3 &p = record->points[triangles[i].v[k]];
            corner[k] = {p.x - x, p.y - y, p.z};
            inReach = inReach || p.z < context->bestHit->distance;
        }
        if (!inReach)
            continue;
        // The corners are the differences the faces' exact rule takes, and
        // along +z a tilt of the ray's direction is a step of the ray at
        // every depth beyond its start: the projected test's edge rule then
        // is that rule, so batch triangles own the edges and corners their
        // face records own.
        double a = 0.0, b = 0.0;
        if (!IntersectProjectedTriangle(context, corner[0], corner[1], corner[2], &a, &b))
            continue;
        found = KeepTriangleHit(context, record, i, a, b) || found;
    }
    return HandBackTriangleHit(context, found);
}

int WalkParallelGroups(RenderContext *context, GroupNode *node, RenderItem **found)
{
    return WalkGroupNodes(context, node, found, &IntersectParallel);
}

RenderItem *FindNearestParallelHit(RenderContext *context)
{
    context->bestHit->distance = kNoHit;
    RenderItem *found = nullptr;
    if (context->groupRoot)
        WalkParallelGroups(context, context->groupRoot, &found);
    // An item whose near distance equals the best distance is still tested.
    for (RenderItem *item = context->plainItems; item && !(item->nearDistance > context->bestHit->distance);
         item = item->next)
        TakeCandidate(context, item, IntersectParallel(context, item), &found);
    return found;
}
