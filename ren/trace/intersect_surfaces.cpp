// Planes, spheres and circular cylinders along the current primary ray
// (see intersect_surfaces.h). Everything that depends only on the record
// and the eye sits in the item's terms, so each test costs a few dot
// products and at most one square root.
#include "ren/trace/intersect_surfaces.h"

#include "ren/setup/item_lists.h"
#include "ren/setup/render_context.h"
#include "ren/setup/render_record.h"
#include "ren/trace/root_selection.h"

namespace {

inline double Dot(const V3 &a, const V3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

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
