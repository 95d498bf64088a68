// Planes, spheres and circular cylinders along the current primary ray
// (see intersect_surfaces.h). Everything that depends only on the record
// and the eye sits in the item's terms, so each test costs a few dot
// products and at most one square root.
#include "ren/trace/intersect_surfaces.h"

#include "core/vector_ops.h"
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/root_selection.h"
#include "ren/trace/triangle_edges.h"

int IntersectPlaneItem(RenderContext *context, RenderItem *item, bool useMin)
{
    const auto *plane = static_cast<const PlaneRecord *>(item->record);
    HitRecord *scratch = context->scratchHit;
    const double cosine = Dot(plane->normal, context->ray.direction);
    scratch->cosine = cosine;
    if (cosine == 0.0)
        return 0;  // the ray runs parallel to the plane
    const double t = plane->distance / cosine;
    scratch->distance = t;
    if (!(context->bestHit->distance > t))
        return 0;
    if (useMin && !(t > context->primaryMinDistance))
        return 0;
    if (RayMissesTriangle(item->record, V3{0.0, 0.0, 0.0}, context->ray.direction, t))
        return 0;
    return context->acceptHit(context, item->record) ? 1 : 0;
}

int IntersectSphereItem(RenderContext *context, RenderItem *item, bool useMin)
{
    RenderRecord *record = item->record;
    const double *terms = ItemTerms(item);
    const double B = Dot(context->ray.direction, record->centre);
    if (!useMin && B < terms[1])
        return 0;  // outside the tangent cone seen from the eye
    context->scratchHit->discriminant = B * B - terms[0];
    return useMin ? QuadricRoots(context, record, B) : QuadricRootsNoMin(context, record, B);
}

int IntersectCylinderItem(RenderContext *context, RenderItem *item, bool useMin)
{
    auto *record = static_cast<CylinderRecord *>(item->record);
    const double *terms = ItemTerms(item);  // c0 = |M|^2 - (M.A)^2 - r^2, M.A
    const V3 &D = context->ray.direction;
    HitRecord *scratch = context->scratchHit;
    const double a = Dot(D, record->axis);
    scratch->axisProjection[0] = a;
    const double A = 1.0 - a * a;
    if (A == 0.0)
        return 0;  // along the axis: no wall is met
    const double B = Dot(D, record->centre) - a * terms[1];
    scratch->discriminant = B * B - A * terms[0];
    return useMin ? QuadricRootsScaled(context, record, A, B) : QuadricRootsScaledNoMin(context, record, A, B);
}

namespace {

// Quadrics whose leading coefficient is positive for every direction.
int ScaledRoots(RenderContext *context, RenderRecord *record, double A, double B, bool useMin)
{
    return useMin ? QuadricRootsScaled(context, record, A, B) : QuadricRootsScaledNoMin(context, record, A, B);
}

// Quadrics whose leading coefficient takes either sign; along a direction
// where it vanishes the ray meets the surface at most once and is missed.
int SignedRoots(RenderContext *context, RenderRecord *record, double A, double B, bool useMin)
{
    if (A == 0.0)
        return 0;
    return useMin ? QuadricRootsSigned(context, record, A, B) : QuadricRootsSignedNoMin(context, record, A, B);
}

}  // namespace

int IntersectEllipticCylinderItem(RenderContext *context, RenderItem *item, bool useMin)
{
    auto *record = static_cast<EllipticCylinderRecord *>(item->record);
    const double *terms = ItemTerms(item);  // tU, tV, c0; weights b^2 along major, a^2 along minor
    const V3 &D = context->ray.direction;
    HitRecord *scratch = context->scratchHit;
    const double a = Dot(D, record->major), b = Dot(D, record->minor);
    scratch->axisProjection[0] = a;
    scratch->axisProjection[1] = b;
    scratch->axisProjection[2] = 0.0;
    const double A = record->minorSq * a * a + record->majorSq * b * b;
    if (A == 0.0)
        return 0;  // along the axis
    const double B = a * terms[0] + b * terms[1];
    scratch->discriminant = B * B - A * terms[2];
    return ScaledRoots(context, record, A, B, useMin);
}

int IntersectConeItem(RenderContext *context, RenderItem *item, bool useMin)
{
    auto *record = static_cast<ConeRecord *>(item->record);
    const double *terms = ItemTerms(item);  // tA = k (M.A), c0 = |M|^2 - k (M.A)^2
    const V3 &D = context->ray.direction;
    HitRecord *scratch = context->scratchHit;
    const double a = Dot(D, record->axis);
    scratch->axisProjection[0] = a;
    const double A = 1.0 - record->k * a * a;
    const double B = Dot(D, record->centre) - a * terms[0];
    scratch->discriminant = B * B - A * terms[1];
    return SignedRoots(context, record, A, B, useMin);
}

int IntersectEllipticConeItem(RenderContext *context, RenderItem *item, bool useMin)
{
    auto *record = static_cast<EllipticConeRecord *>(item->record);
    const double *terms = ItemTerms(item);  // tU, tV, tW, c0
    const V3 &D = context->ray.direction;
    HitRecord *scratch = context->scratchHit;
    const double a = Dot(D, record->axis), b = Dot(D, record->major), c = Dot(D, record->minor);
    scratch->axisProjection[0] = a;
    scratch->axisProjection[1] = b;
    scratch->axisProjection[2] = c;
    // kU a^2 - kV b^2 - kW c^2 for a unit direction: E1 a^2 + E2 b^2 - kW.
    const double A = record->s[1] * a * a + record->s[2] * b * b - record->s[3];
    const double B = a * terms[0] - b * terms[1] - c * terms[2];
    scratch->discriminant = B * B - A * terms[3];
    return SignedRoots(context, record, A, B, useMin);
}

int IntersectAxialQuadricItem(RenderContext *context, RenderItem *item, bool useMin)
{
    auto *record = static_cast<AxialQuadricRecord *>(item->record);
    const double *terms = ItemTerms(item);  // tA = k (M.A), c0
    const V3 &D = context->ray.direction;
    HitRecord *scratch = context->scratchHit;
    const double k = record->s[0], s = record->s[1];
    const double a = Dot(D, record->axis);
    scratch->axisProjection[0] = a;
    const double dm = Dot(D, record->centre);
    if (record->kind >= RK_SPHEROID) {
        const double A = s + k * a * a;
        const double B = s * dm + a * terms[0];
        scratch->discriminant = B * B - A * terms[1];
        return ScaledRoots(context, record, A, B, useMin);
    }
    const double A = k * a * a - s;
    const double B = a * terms[0] - s * dm;
    scratch->discriminant = B * B - A * terms[1];
    return SignedRoots(context, record, A, B, useMin);
}

int IntersectTriaxialItem(RenderContext *context, RenderItem *item, bool useMin)
{
    auto *record = static_cast<TriaxialRecord *>(item->record);
    const double *terms = ItemTerms(item);  // tU, tV (its sign included), tW, c0
    const V3 &D = context->ray.direction;
    HitRecord *scratch = context->scratchHit;
    const double a = Dot(D, record->axes[0]), b = Dot(D, record->axes[1]), c = Dot(D, record->axes[2]);
    scratch->axisProjection[0] = a;
    scratch->axisProjection[1] = b;
    scratch->axisProjection[2] = c;
    const bool hyperboloid = record->kind == RK_GENERAL_HYPERBOLOID;
    const double wV = hyperboloid ? -record->s[4] : record->s[4];
    const double A = record->s[3] * a * a + wV * b * b + record->s[2] * c * c;
    const double B = a * terms[0] + b * terms[1] + c * terms[2];
    scratch->discriminant = B * B - A * terms[3];
    return hyperboloid ? SignedRoots(context, record, A, B, useMin) : ScaledRoots(context, record, A, B, useMin);
}
