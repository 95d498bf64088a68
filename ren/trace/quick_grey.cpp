// Grey values of the quick preview (see quick_preview.h). Each formula
// gives the item's brightness level times |cos| between surface normal and
// ray from what the intersection left in the best hit: the distance t, the
// square root s of the discriminant (half the derivative of the surface
// function along the ray), and the ray's projections on the record's axes
// (perspective) or the projections of the vector from the ray start to the
// centre (parallel). The set-up has scaled the item's grey terms by the
// level, so a formula divides s by half the gradient's length. A zero
// divisor gives 0, and every value is brought into the 32-bit range before
// it becomes an integer.
#include "ren/trace/quick_preview.h"

#include "model/description.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/item_lists.h"

#include <cmath>
#include <cstdint>

namespace {

int32_t GreyValue(double v)
{
    if (!(v > 0.0))
        return 0;  // also NaN
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

// s / sqrt(q); 0 when q is not positive.
int32_t OverRoot(double s, double q) { return q > 0.0 ? GreyValue(s / std::sqrt(q)) : 0; }

// |n / d|; 0 when d is 0.
int32_t AbsRatio(double n, double d) { return d != 0.0 ? GreyValue(std::fabs(n / d)) : 0; }

inline double Sq(double v) { return v * v; }

bool IsPlaneKind(int kind) { return (kind >= 110 && kind <= 116) || (kind >= 210 && kind <= 216); }

// Triangle sets: the level of the object value the shaded modes would use
// (the triangle's own colour, the record's, or the owner's) times |cos|.
int32_t TrisetGrey(RenderContext *context, const RenderRecord *record, double cosineZ, const V3 *direction)
{
    const auto *batch = static_cast<const TriangleBatchRecord *>(record);
    const HitRecord *hit = context->bestHit;
    const int index = hit->triangle;
    if (!batch->normals || !batch->triangles || index < 0 || index >= batch->sideFlag)
        return 0;
    const uint8_t *value = nullptr;
    static const uint8_t kNone[3] = {0, 0, 0};
    if (record->recFlags & REC_OWN_COLOUR)
        value = &static_cast<const Triangle *>(batch->triangles)[index].r;
    else
        value = record->owner ? record->owner->colour : kNone;
    const int level = ColorLevel(context, value);
    const V3 &n = batch->normals[index];
    const double c = direction ? n.x * direction->x + n.y * direction->y + n.z * direction->z : cosineZ * n.z;
    return GreyValue(std::fabs(c) * level);
}

}  // namespace

int32_t QuickShadePerspective(RenderContext *context, RenderItem *item)
{
    const RenderRecord *record = item->record;
    const HitRecord *hit = context->bestHit;
    const double *g = ItemTerms(item);
    const double s = hit->discriminant, t = hit->distance;
    const double *a = hit->axisProjection;
    const int kind = record->kind;
    if (kind == RK_SPHERE)
        return GreyValue(s * g[2]);
    if (IsPlaneKind(kind))
        return GreyValue(hit->cosine * g[0]);
    if (kind >= 130 && kind <= 136)
        return GreyValue(s * g[2]);
    if (kind == RK_ELLIPTIC_CYLINDER)
        return OverRoot(s, Sq((a[0] * t - g[3]) * g[5]) + Sq((a[1] * t - g[4]) * g[6]));
    if (kind >= 150 && kind <= 156)
        return AbsRatio(g[3] * s, g[2] - a[0] * t);
    if (kind == RK_ELLIPTIC_CONE || kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID)
        return OverRoot(s, Sq((a[0] * t - g[4]) * g[7]) + Sq((a[1] * t - g[5]) * g[8]) +
                               Sq((a[2] * t - g[6]) * g[9]));
    if ((kind >= 170 && kind <= 176) || (kind >= 190 && kind <= 196))
        return OverRoot(s, g[3] * Sq(a[0] * t - g[2]) + g[4]);
    if (kind == RK_TRIANGLE_BATCH)
        return TrisetGrey(context, record, 0.0, &context->ray.direction);
    return 0;  // patches and smooth triangle sets
}

int32_t QuickShadeParallel(RenderContext *context, RenderItem *item)
{
    const RenderRecord *record = item->record;
    const HitRecord *hit = context->bestHit;
    const double *g = ItemTerms(item);
    const double s = hit->discriminant, t = hit->distance;
    const double *P = hit->axisProjection;
    const int kind = record->kind;
    if (kind == RK_SPHERE)
        return GreyValue(s * g[0]);
    if (IsPlaneKind(kind))
        return GreyValue(g[3]);
    if (kind >= 130 && kind <= 136)
        return GreyValue(s * g[5]);
    if (kind == RK_ELLIPTIC_CYLINDER) {
        const auto *e = static_cast<const EllipticCylinderRecord *>(record);
        return OverRoot(s, Sq((e->major.z * t - P[0]) * g[5]) + Sq((e->minor.z * t - P[1]) * g[6]));
    }
    if (kind >= 150 && kind <= 156) {
        const auto *cone = static_cast<const ConeRecord *>(record);
        switch (kind % 10) {
        case 1:
        case 2:
        case 4:
            return AbsRatio(g[5] * s, P[0]);
        case 3:
            return AbsRatio(g[5] * s, record->centre.z - t);
        default:
            return AbsRatio(g[5] * s, P[0] - cone->axis.z * t);
        }
    }
    if (kind == RK_ELLIPTIC_CONE) {
        const auto *e = static_cast<const EllipticConeRecord *>(record);
        return OverRoot(s, Sq((e->axis.z * t - P[0]) * g[6]) + Sq((e->major.z * t - P[1]) * g[7]) +
                               Sq((e->minor.z * t - P[2]) * g[8]));
    }
    if ((kind >= 170 && kind <= 176) || (kind >= 190 && kind <= 196)) {
        const auto *q = static_cast<const AxialQuadricRecord *>(record);
        switch (kind % 10) {
        case 1:
        case 2:
        case 4:
            return OverRoot(s, g[5] * Sq(P[0]) + g[6]);
        case 3:
            return OverRoot(s, g[5] * Sq(t - record->centre.z) + g[6]);
        default:
            return OverRoot(s, g[5] * Sq(q->axis.z * t - P[0]) + g[6]);
        }
    }
    if (kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID) {
        const auto *q = static_cast<const TriaxialRecord *>(record);
        return OverRoot(s, Sq((q->axes[0].z * t - P[0]) * g[7]) + Sq((q->axes[1].z * t - P[1]) * g[8]) +
                               Sq((q->axes[2].z * t - P[2]) * g[9]));
    }
    if (kind == RK_TRIANGLE_BATCH)
        return TrisetGrey(context, record, 1.0, nullptr);
    return 0;  // patches and smooth triangle sets
}

void FillWords(int32_t *words, int32_t value, int first, int end)
{
    for (int i = first; i < end; ++i)
        words[i] = value;
}
