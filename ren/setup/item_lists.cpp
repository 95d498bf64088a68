// Items of primary rays: the per-kind terms that do not depend on the ray,
// worked out once per picture with the eye at the origin (or for parallel
// rays along +z), the near distance each item is sorted by, and the two
// sorted lists they are filed in.
#include "ren/setup/item_lists.h"

#include "core/vector_ops.h"
#include "model/object_node.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/screen_outline.h"

#include <cmath>
#include <cstring>

namespace {

// Both ends of each range count: 116 and 216 are planes, 117 is not. The setup functions cast a
// record to PlaneRecord on the strength of this test, so a number added here must belong to a
// record of that type.
bool IsPlaneKind(int kind) { return (kind >= 110 && kind <= 116) || (kind >= 210 && kind <= 216); }

// Header and terms come from the pool as one block, so the terms need no allocation of their own.
// Null means the pool failed. The near distance is left for the caller to set.
RenderItem *NewItem(RenderContext *context, RenderRecord *record, size_t termBytes)
{
    auto *item = static_cast<RenderItem *>(PoolAlloc(context, &context->mainPool, sizeof(RenderItem) + termBytes));
    if (item)
        item->record = record;
    return item;
}

// The type of the last argument picks the overload: an int counts doubles, a size_t counts bytes.
// A plain 3 reserves 24 bytes of terms, while sizeof(PatchItemTerms) is taken as bytes as it
// stands.
RenderItem *NewItem(RenderContext *context, RenderRecord *record, int terms)
{
    return NewItem(context, record, static_cast<size_t>(terms) * sizeof(double));
}

// The record's own colour wins over its owner's, and a record with neither counts as black.
// ColorLevel answers at least 1 even then, so the result can stand as a divisor in the grey terms.
double Level(const RenderContext *context, const RenderRecord *record)
{
    if (record->recFlags & REC_OWN_COLOUR)
        return ColorLevel(context, record->colour);
    static const uint8_t kNone[3] = {0, 0, 0};
    return ColorLevel(context, record->owner ? record->owner->colour : kNone);
}

// |C| - bound radius for bounded records, at least 0.
double BoundedNear(const RenderRecord *record)
{
    // Without a bound nothing is known about the distance, so 0 is given, which puts the item at
    // the front of the sorted list rather than too far back.
    if (record->boundRadius <= 0.0)
        return 0.0;
    // A centre 10 away with radius 3 gives 7. With the eye inside the sphere the difference is
    // negative and becomes 0.
    return std::fmax(0.0, VecLength(&record->centre) - record->boundRadius);
}

// Here a radius alone is not enough: the bound must be of kind BOUND_SOLID, or the item sorts at
// 0.
double SolidNear(const RenderRecord *record) { return record->boundKind == BOUND_SOLID ? BoundedNear(record) : 0.0; }

bool Grey(const RenderContext *context) { return context->settings.renderMode == RENDER_GREY; }

// These ranges decide which record type a pointer is cast to, both in the ray terms and in the
// grey terms, so a number may join a range only if its records have that type.
bool IsCylinder(int kind) { return kind >= 130 && kind <= 136; }
bool IsCone(int kind) { return kind >= 150 && kind <= 156; }
bool IsAxialQuadric(int kind) { return (kind >= 170 && kind <= 176) || (kind >= 190 && kind <= 196); }
bool IsTriaxial(int kind) { return kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID; }

// The near distance of a quadric's primary item (eye at the origin).
double QuadricNear(const RenderRecord *record, double CC)
{
    const int kind = record->kind;
    if (IsCylinder(kind)) {
        const auto *cyl = static_cast<const CylinderRecord *>(record);
        const double ca = VecDot(&record->centre, &cyl->axis);
        // With a unit axis, CC - ca * ca is the squared distance from the eye to the axis line;
        // fmax keeps a rounding error from reaching sqrt as a negative. For CC = 25, ca = 4 and
        // radius 1 the axis is 3 away and the wall 2. The absolute value covers an eye inside the
        // cylinder.
        double near = std::fabs(std::sqrt(std::fmax(0.0, CC - ca * ca)) - 1.0 / cyl->inverseRadius);
        // The wall distance holds for the endless cylinder; a bounding sphere may push it further
        // out. In the same example a bound of radius 2 gives 5 - 2 = 3, which replaces the 2.
        if (record->boundRadius > 0.0)
            near = std::fmax(near, std::sqrt(CC) - record->boundRadius);
        return near;
    }
    if (IsAxialQuadric(kind) || IsTriaxial(kind))
        return BoundedNear(record);
    return SolidNear(record);
}

// The grey-preview extras behind a quadric's ray terms.
int GreyTermCount(int kind)
{
    // These counts must match what SetGreyTerms writes, since SetupRayItem reserves the ray terms
    // plus exactly this many. A cone has 2 and 2, filling t[0] to t[3].
    if (IsCylinder(kind))
        return 1;
    if (IsCone(kind))
        return 2;
    if (IsAxialQuadric(kind))
        return 3;
    if (kind == RK_ELLIPTIC_CYLINDER)
        return 4;
    return 6;  // elliptic cone, general hyperboloid, ellipsoid
}

// The indices start right behind the terms of QuadricRayTerms: at 2 for cylinders, cones and axial
// quadrics, at 3 for the elliptic cylinder, at 4 for the rest. If a kind gains or loses a ray term
// there, its indices here must move too, or ray terms are overwritten.
void SetGreyTerms(const RenderContext *context, const RenderRecord *record, double *t)
{
    const int kind = record->kind;
    const V3 &C = record->centre;
    const double level = Level(context, record);
    if (IsCylinder(kind)) {
        // This is level over radius: level 200 and radius 4 give 50.
        t[2] = level / (1.0 / static_cast<const CylinderRecord *>(record)->inverseRadius);
    } else if (kind == RK_ELLIPTIC_CYLINDER) {
        const auto *e = static_cast<const EllipticCylinderRecord *>(record);
        t[3] = VecDot(&C, &e->major), t[4] = VecDot(&C, &e->minor);
        t[5] = e->minorSq / level, t[6] = e->majorSq / level;
    } else if (IsCone(kind)) {
        const auto *cone = static_cast<const ConeRecord *>(record);
        t[2] = VecDot(&C, &cone->axis), t[3] = level / (std::sqrt(cone->k) * cone->tangent);
    } else if (kind == RK_ELLIPTIC_CONE) {
        const auto *e = static_cast<const EllipticConeRecord *>(record);
        t[4] = VecDot(&C, &e->axis), t[5] = VecDot(&C, &e->major), t[6] = VecDot(&C, &e->minor);
        // s[0], s[4] and s[3] belong to axis, major and minor in that order, the same pairing that
        // the ray terms use.
        t[7] = e->s[0] / level, t[8] = e->s[4] / level, t[9] = e->s[3] / level;
    } else if (IsAxialQuadric(kind)) {
        const auto *q = static_cast<const AxialQuadricRecord *>(record);
        t[2] = VecDot(&C, &q->axis);
        // This kind takes the level squared in its divisors, where the other kinds divide by it
        // once.
        t[3] = q->s[2] / (level * level) * q->s[0];
        t[4] = q->s[1] * q->s[1] / (level * level) * q->s[2];
    } else {
        const auto *q = static_cast<const TriaxialRecord *>(record);
        t[4] = VecDot(&C, &q->axes[0]), t[5] = VecDot(&C, &q->axes[1]), t[6] = VecDot(&C, &q->axes[2]);
        t[7] = q->s[3] / level, t[8] = q->s[4] / level, t[9] = q->s[2] / level;
    }
}

}  // namespace

// The result is the number of terms written, and 0 marks a kind that is no quadric, which
// SetupRayItem uses to go on to its other cases. C is the centre as seen from the ray's origin; it
// is passed apart from the record, so it need not equal record->centre.
int QuadricRayTerms(const RenderRecord *record, const V3 &C, double t[kMaxQuadricTerms])
{
    const int kind = record->kind;
    const double CC = VecDot(&C, &C);
    if (IsCylinder(kind)) {
        const auto *cyl = static_cast<const CylinderRecord *>(record);
        const double ca = VecDot(&C, &cyl->axis);
        // Squared distance from the origin to the axis less the squared radius, so it is negative
        // for an origin inside. CC = 25, ca = 4 and a squared radius of 1 give 8.
        t[0] = (CC - ca * ca) - cyl->radiusSq;
        t[1] = ca;
        return 2;
    }
    if (kind == RK_ELLIPTIC_CYLINDER) {
        const auto *e = static_cast<const EllipticCylinderRecord *>(record);
        const double m1 = VecDot(&C, &e->major), m2 = VecDot(&C, &e->minor);
        const double a2 = e->majorSq, b2 = e->minorSq;
        t[0] = b2 * m1;
        t[1] = a2 * m2;
        // The ellipse equation multiplied through by a2 * b2, which avoids divisions: zero on the
        // surface, negative inside. With a2 = 4, b2 = 1, m1 = 4 and m2 = 0 it is 16 - 4 = 12.
        t[2] = b2 * m1 * m1 + a2 * m2 * m2 - a2 * b2;
        return 3;
    }
    if (IsCone(kind)) {
        const auto *cone = static_cast<const ConeRecord *>(record);
        const double ca = VecDot(&C, &cone->axis);
        t[0] = cone->k * ca;
        // Zero when the origin lies on the cone's surface, as with k = 2, ca = 3 and CC = 18; the
        // sign tells the two sides apart.
        t[1] = CC - cone->k * ca * ca;
        return 2;
    }
    if (kind == RK_ELLIPTIC_CONE) {
        const auto *e = static_cast<const EllipticConeRecord *>(record);
        const double m0 = VecDot(&C, &e->axis), m1 = VecDot(&C, &e->major), m2 = VecDot(&C, &e->minor);
        t[0] = e->s[0] * m0, t[1] = e->s[4] * m1, t[2] = e->s[3] * m2;
        // The three products above are reused here, so they have to be stored first.
        t[3] = m0 * t[0] - m1 * t[1] - m2 * t[2];
        return 4;
    }
    if (IsAxialQuadric(kind)) {
        const auto *q = static_cast<const AxialQuadricRecord *>(record);
        const double m = VecDot(&C, &q->axis);
        t[0] = m * q->s[0];
        // The two ranges differ in the sign of this part. With s[1] = 2, s[2] = 1 and CC = 5 it is
        // -8 below 190 and 8 from 190 on; the axis part added next has the same sign for both.
        const double base = kind < 190 ? (q->s[2] - CC) * q->s[1] : (CC - q->s[2]) * q->s[1];
        t[1] = base + m * t[0];
        return 2;
    }
    if (IsTriaxial(kind)) {
        const auto *q = static_cast<const TriaxialRecord *>(record);
        const double m1 = VecDot(&C, &q->axes[0]), m2 = VecDot(&C, &q->axes[1]), m3 = VecDot(&C, &q->axes[2]);
        const NodeAttributes *attr = record->owner ? record->owner->attr : nullptr;
        // The value comes from the owner's attributes, not from the record. If owner, attributes
        // or values are absent, g is 0 and the constant part of t[3] drops out.
        const double g = attr && attr->values ? attr->values[2] : 0.0;
        t[0] = q->s[3] * m1;
        // The sign chosen here also reaches t[3] through m2 * t[1]. With s[4] = 2 and m2 = 3 the
        // hyperboloid gets -6 here and adds -18 there, the ellipsoid 6 and 18.
        t[1] = kind == RK_GENERAL_HYPERBOLOID ? -q->s[4] * m2 : q->s[4] * m2;
        t[2] = q->s[2] * m3;
        t[3] = m1 * t[0] - g * g * q->s[2] + m2 * t[1] + m3 * t[2];
        return 4;
    }
    return 0;
}

int ColorLevel(const RenderContext *context, const uint8_t colour[3])
{
    // The divisor 765 is 3 * 255, so white gives the full light level. Colour (255, 128, 0) at
    // light level 100 gives 38300 / 765, rounded to 50. Black is raised to 1 because callers
    // divide by the result.
    const double sum = static_cast<double>(colour[0]) + colour[1] + colour[2];
    const long level = std::lround(sum * context->lightLevel / 765.0);
    return level < 1 ? 1 : static_cast<int>(level);
}

// Each of the nine cells of the control net is tested at its four corners: the two net edges
// meeting there give a normal, whose sign against the viewing direction is counted. With the eye
// at the origin that direction is the corner point itself; for parallel rays it is +z.
int PatchOneSided(const V3 control[16], bool parallel)
{
    int positive = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            for (int corner = 0; corner < 4; ++corner) {
                // Bit 0 of corner steps along the row and bit 1 to the next row. Cell i = 1, j = 2
                // at corner 3 gives a = 2, b = 3, control point 14.
                const int a = i + (corner & 1), b = j + (corner >> 1);
                V3 eu, ev, n;
                VecSub(&eu, &control[b * 4 + i], &control[b * 4 + i + 1]);
                VecSub(&ev, &control[j * 4 + a], &control[(j + 1) * 4 + a]);
                VecCross(&n, &eu, &ev);
                const double s = parallel ? n.z : VecDot(&n, &control[b * 4 + a]);
                positive += s > 0.0;
            }
    // 36 is 9 cells by 4 corners, so the answer is 1 when all signs agree. A zero product counts
    // as not positive: one zero among 35 positive corners gives 0, among 35 negative ones 1.
    return positive == 0 || positive == 36 ? 1 : 0;
}

// Success does not promise a rectangle: *out stays null when the outline is too large to be worth
// one, and 0 is answered only when memory fails.
int ComputeScreenRect(RenderContext *context, const V3 *points, int n, double factor, ScreenRect **out)
{
    *out = nullptr;
    const bool parallel = context->settings.flags & RS_PARALLEL;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (int i = 0; i < n; ++i) {
        double x, y;
        if (parallel) {
            x = points[i].x * context->focal;
            y = points[i].y * context->focal;
        } else {
            const double z = VecDot(&points[i], &context->viewDir);
            x = VecDot(&points[i], &context->pictureX0) / z;
            y = VecDot(&points[i], &context->pictureY0) / z;
        }
        minX = std::fmin(minX, x), maxX = std::fmax(maxX, x);
        minY = std::fmin(minY, y), maxY = std::fmax(maxY, y);
    }
    // Both sides must be large for the rectangle to be left out. With factor 0.01 and dx = dy = 1
    // the limit is 100, so an outline 150 wide and 40 high still gets one.
    if ((maxX - minX) * factor >= context->dx && (maxY - minY) * factor >= context->dy)
        return 1;
    auto *rect = PoolNew<ScreenRect>(context, &context->mainPool);
    if (!rect)
        return 0;
    *rect = ScreenRect{minX, minY, maxX, maxY};
    *out = rect;
    return 1;
}

// A result of 1 with *out null means that the record gives no item, which is no error; 0 means
// that memory failed.
int SetupRayItem(RenderContext *context, RenderRecord *record, RenderItem **out)
{
    *out = nullptr;
    const V3 &C = record->centre;
    const double CC = VecDot(&C, &C);
    const bool grey = Grey(context);
    const int kind = record->kind;
    RenderItem *item = nullptr;
    double quadric[kMaxQuadricTerms];
    if (kind == RK_SPHERE) {
        const double r = record->boundRadius;
        if (!(item = NewItem(context, record, grey ? 3 : 2)))
            return 0;
        double *t = ItemTerms(item);
        // For a centre 5 away and radius 3 this is 16, and its root 4 is the length of the tangent
        // from the eye. An eye inside makes it negative, and no root is taken.
        t[0] = CC - r * r;
        if (t[0] > 0.0)
            t[1] = std::sqrt(t[0]);
        const double near = std::sqrt(CC) - r;
        // From inside the sphere the difference is negative, and its absolute value is the
        // distance to the nearest wall: centre 1 away, radius 3, gives 2.
        item->nearDistance = near > 0.0 ? near : std::fabs(near);
        if (grey)
            t[2] = Level(context, record) / r;
    } else if (IsPlaneKind(kind)) {
        const auto *plane = static_cast<const PlaneRecord *>(record);
        const double d = plane->distance;
        // A plane through the eye is seen edge on and gets no item.
        if (d == 0.0)
            return 1;
        // A one-sided plane is dropped when sideFlag is 1 and d is positive, or 0 and d negative;
        // d = 0 has already left above.
        if ((record->recFlags & REC_ONE_SIDED) && record->sideFlag == (d > 0.0 ? 1 : 0))
            return 1;
        if (!(item = NewItem(context, record, grey ? 1 : 0)))
            return 0;
        item->nearDistance = std::fabs(d);
        if (record->boundKind == BOUND_FACE) {
            // The root is the distance within the plane from the foot of the eye's perpendicular
            // to the face's centre, and b what remains up to its bounding circle. Centre 5 away, d
            // = 3 and radius 1 give b = 3 and a near distance of about 4.24. A negative b means
            // the foot lies within the circle, and |d| stands.
            const double b = std::sqrt(std::fmax(0.0, CC - d * d)) - record->boundRadius;
            if (b >= 0.0)
                item->nearDistance = std::sqrt(d * d + b * b);
        }
        if (grey)
            ItemTerms(item)[0] = d < 0.0 ? -Level(context, record) : Level(context, record);
    } else if (const int n = QuadricRayTerms(record, C, quadric)) {
        // The ray terms were worked out in a local array first, because their number is needed to
        // size the item.
        if (!(item = NewItem(context, record, n + (grey ? GreyTermCount(kind) : 0))))
            return 0;
        double *t = ItemTerms(item);
        for (int i = 0; i < n; ++i)
            t[i] = quadric[i];
        item->nearDistance = QuadricNear(record, CC);
        if (grey)
            SetGreyTerms(context, record, t);
    } else if (kind == RK_PATCH) {
        auto *patch = static_cast<PatchRecord *>(record);
        if (!(item = NewItem(context, record, sizeof(PatchItemTerms))))
            return 0;
        item->nearDistance = BoundedNear(record);
        // At 0 the eye may be inside the bound, with control points beside or behind it, where the
        // perspective division gives no usable outline. The rectangle and the one-sided mark are
        // then not worked out.
        if (item->nearDistance > 0.0) {
            auto *terms = reinterpret_cast<PatchItemTerms *>(ItemTerms(item));
            if (!ComputeScreenRect(context, patch->control, 16, 0.01, &terms->rect))
                return 0;
            terms->oneSided = static_cast<int16_t>(PatchOneSided(patch->control, false));
        }
    } else if (kind == RK_TRIANGLE_BATCH || kind == RK_SMOOTH_TRIANGLE_BATCH) {
        if (!(item = NewItem(context, record, 1)))
            return 0;
        item->nearDistance = BoundedNear(record);
        // A ray whose line passes outside the bounding sphere meets none of
        // the triangles: vD^2 below this (a hair short of CC - r^2, for the
        // rounding) tells it.
        const double r = record->boundRadius;
        ItemTerms(item)[0] = CC - r * r - 1e-9 * (CC + r * r);
    } else {
        return 1;
    }
    *out = item;
    return 1;
}

// Rays differ here in x and y alone, so whatever involves z can be worked out beforehand, mostly
// divided by the factor of z squared in the surface's equation. Where that factor is 0 the record
// gets no item and the answer is still 1.
int SetupParallelItem(RenderContext *context, RenderRecord *record, RenderItem **out)
{
    *out = nullptr;
    const int kind = record->kind;
    const double Cz = record->centre.z;
    const bool grey = Grey(context);
    RenderItem *item = nullptr;
    double level = 1.0;
    if (grey)
        level = Level(context, record);
    if (kind == RK_SPHERE) {
        if (!(item = NewItem(context, record, grey ? 1 : 0)))
            return 0;
        if (grey)
            ItemTerms(item)[0] = level / record->boundRadius;
    } else if (IsPlaneKind(kind)) {
        const auto *plane = static_cast<const PlaneRecord *>(record);
        const V3 &n = plane->normal;
        // A plane almost edge on to the rays is dropped, which also keeps the divisions by n.z
        // below within bounds.
        if (std::fabs(n.z) < 0.0001)
            return 1;
        if ((record->recFlags & REC_ONE_SIDED) && record->sideFlag == (n.z > 0.0 ? 1 : 0))
            return 1;
        if (!(item = NewItem(context, record, grey ? 4 : 3)))
            return 0;
        double *t = ItemTerms(item);
        // The plane equation solved for z: z = t[0] - x * t[1] - y * t[2]. Distance 6 and normal
        // (0.6, 0, 0.8) give 7.5, 0.75 and 0, so at x = 2 the plane is met at z = 6.
        t[0] = plane->distance / n.z, t[1] = n.x / n.z, t[2] = n.y / n.z;
        // The cast cuts off the fraction: level 75 with n.z = -0.5 gives 37.
        if (grey)
            t[3] = static_cast<double>(static_cast<int32_t>(std::fabs(level * n.z)));
    } else if (kind >= 130 && kind <= 136) {
        const auto *cyl = static_cast<const CylinderRecord *>(record);
        const double az = cyl->axis.z, x = 1.0 - az * az;
        // x is the squared sine of the angle between axis and rays; at 0 the rays run along the
        // wall and would be divided by zero below.
        if (x == 0.0)
            return 1;
        if (!(item = NewItem(context, record, grey ? 6 : 5)))
            return 0;
        double *t = ItemTerms(item);
        t[0] = Cz / x, t[1] = az * Cz, t[2] = az / x, t[3] = 1.0 / x, t[4] = Cz * Cz - cyl->radiusSq;
        if (grey) {
            t[5] = level * cyl->inverseRadius;
            // Whether the factor x is already in the grey term depends on the kind, so reader and
            // writer of t[5] must agree on this list.
            if (kind == 130 || kind == 135 || kind == 136)
                t[5] *= x;
        }
    } else if (kind == RK_ELLIPTIC_CYLINDER) {
        const auto *e = static_cast<const EllipticCylinderRecord *>(record);
        const double a2 = e->majorSq, b2 = e->minorSq;
        const double ee = e->major.z * e->major.z * b2 + e->minor.z * e->minor.z * a2;
        if (ee == 0.0)
            return 1;
        if (!(item = NewItem(context, record, grey ? 7 : 5)))
            return 0;
        double *t = ItemTerms(item);
        t[0] = b2 / ee, t[1] = a2 / ee, t[2] = e->major.z * Cz, t[3] = e->minor.z * Cz, t[4] = a2 * b2 / ee;
        if (grey)
            t[5] = b2 / (ee * level), t[6] = a2 / (ee * level);
    } else if (kind >= 150 && kind <= 156) {
        const auto *cone = static_cast<const ConeRecord *>(record);
        const double az = cone->axis.z, k = cone->k, ee = 1.0 - k * az * az;
        // This happens when the rays run parallel to a line on the cone, as with k = 2 and az * az
        // = 0.5.
        if (ee == 0.0)
            return 1;
        if (!(item = NewItem(context, record, grey ? 6 : 5)))
            return 0;
        double *t = ItemTerms(item);
        t[0] = Cz / ee, t[1] = az * Cz, t[2] = az / ee, t[3] = 1.0 / ee, t[4] = Cz * Cz;
        // This kind replaces the first three terms, and the order matters: t[0] still needs the
        // old t[2], and t[1] needs the new t[0], so t[2] is overwritten last.
        if (kind == 153) {
            t[0] -= t[2] * k * Cz;
            t[1] = t[0] * t[0];
            t[2] = (1.0 - k) * Cz * Cz;
        }
        if (grey) {
            t[5] = level / (std::sqrt(k) * cone->tangent);
            // Unlike x of the cylinder, ee can be negative here, hence the absolute value.
            if (kind == 150 || kind == 153 || kind == 155 || kind == 156)
                t[5] *= std::fabs(ee);
        }
    } else if (kind == RK_ELLIPTIC_CONE) {
        const auto *e = static_cast<const EllipticConeRecord *>(record);
        const double az = e->axis.z, mz = e->major.z;
        const double b2d2 = e->s[0], b2 = e->s[3], d2 = e->s[4];
        // minor.z does not appear: for perpendicular unit axes its square is 1 - az * az - mz *
        // mz, so two products and a constant are enough.
        const double ee = az * az * e->s[1] + mz * mz * e->s[2] - b2;
        if (ee == 0.0)
            return 1;
        if (!(item = NewItem(context, record, grey ? 9 : 6)))
            return 0;
        double *t = ItemTerms(item);
        t[0] = b2d2 / ee, t[1] = d2 / ee, t[2] = b2 / ee;
        t[3] = az * Cz, t[4] = mz * Cz, t[5] = e->minor.z * Cz;
        if (grey)
            t[6] = t[0] / level, t[7] = t[1] / level, t[8] = t[2] / level;
    } else if ((kind >= 170 && kind <= 176) || (kind >= 190 && kind <= 196)) {
        const auto *q = static_cast<const AxialQuadricRecord *>(record);
        const bool hyper = kind < 190;
        const double az = q->axis.z, s1 = q->s[0], s2 = q->s[1], s3 = q->s[2];
        // The sign of s2 separates the two ranges: az = 1, s1 = 3 and s2 = 1 give 2 below 190 and
        // 4 from 190 on. The sign changes of t[2] and t[4] further down go with it.
        const double ee = hyper ? az * az * s1 - s2 : az * az * s1 + s2;
        if (ee == 0.0)
            return 1;
        if (!(item = NewItem(context, record, grey ? 7 : 5)))
            return 0;
        double *t = ItemTerms(item);
        t[0] = s1 / ee, t[1] = Cz * az, t[2] = s2 / ee * Cz, t[3] = s2 / ee, t[4] = Cz * Cz - s3;
        if (hyper)
            t[2] = -t[2], t[4] = -t[4];
        // The last digit puts both ranges into the same classes: 173 and 193 are both 3.
        const int axisClass = kind % 10;
        if (axisClass == 3) {
            // t[1] is built from the old t[0] and then used for the new one, so these two lines
            // cannot change places.
            t[1] = t[0] * Cz + t[2];
            t[0] = t[1] * t[1] - t[3] * t[4] - Cz * Cz * t[0];
        } else if (axisClass == 1 || axisClass == 2 || axisClass == 4) {
            t[1] = t[2] * t[2];
        }
        if (grey) {
            const double el = ee * level;
            t[5] = s3 / (el * el) * s1;
            t[6] = s2 * s2 / (el * el) * s3;
        }
    } else if (kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID) {
        const auto *q = static_cast<const TriaxialRecord *>(record);
        const double a1 = q->axes[0].z, a2 = q->axes[1].z, a3 = q->axes[2].z;
        const double ee = a1 * a1 * q->s[0] + a2 * a2 * q->s[1] + q->s[2];
        if (ee == 0.0)
            return 1;
        if (!(item = NewItem(context, record, grey ? 10 : 7)))
            return 0;
        double *t = ItemTerms(item);
        t[0] = q->s[3] / ee, t[1] = q->s[4] / ee, t[2] = q->s[2] / ee;
        t[3] = a1 * Cz, t[4] = a2 * Cz, t[5] = a3 * Cz, t[6] = q->constant / ee;
        if (grey)
            t[7] = q->s[3] / (ee * level), t[8] = q->s[4] / (ee * level), t[9] = q->s[2] / (ee * level);
    } else if (kind == RK_PATCH) {
        auto *patch = static_cast<PatchRecord *>(record);
        if (!(item = NewItem(context, record, sizeof(PatchItemTerms))))
            return 0;
        auto *terms = reinterpret_cast<PatchItemTerms *>(ItemTerms(item));
        // No division by depth takes place for parallel rays, so the outline is worked out
        // whatever the near distance, unlike in SetupRayItem.
        if (!ComputeScreenRect(context, patch->control, 16, 0.01, &terms->rect))
            return 0;
        terms->oneSided = static_cast<int16_t>(PatchOneSided(patch->control, true));
    } else if (kind == RK_TRIANGLE_BATCH || kind == RK_SMOOTH_TRIANGLE_BATCH) {
        if (!(item = NewItem(context, record, 0)))
            return 0;
    } else {
        // An unknown kind answers 0 here, which AddRenderRecord passes on as a failure, while
        // SetupRayItem answers 1 and leaves the record out.
        return 0;
    }
    // Distance is measured along z, not from the origin to the centre: Cz = 10 and radius 4 give
    // 6, whatever x and y are.
    if (record->boundRadius > 0.0)
        item->nearDistance = std::fmax(0.0, Cz - record->boundRadius);
    *out = item;
    return 1;
}

// The list must already ascend. The comparison is strict, so an item goes before those of equal
// distance. Working on the link rather than the item makes an empty list and a new head ordinary
// cases.
void InsertSorted(RenderItem *item, RenderItem **head)
{
    RenderItem **link = head;
    while (*link && (*link)->nearDistance < item->nearDistance)
        link = &(*link)->next;
    item->next = *link;
    *link = item;
}

// Both lists must ascend: the link moves forward and does not return, so the merge is a single
// pass. The items themselves are moved over, and list must not be used as a list afterwards. Items
// of equal distance within it end up in reverse order.
void MergeSorted(RenderItem *list, RenderItem **target)
{
    RenderItem **link = target;
    while (list) {
        RenderItem *item = list;
        list = list->next;
        while (*link && (*link)->nearDistance < item->nearDistance)
            link = &(*link)->next;
        item->next = *link;
        *link = item;
    }
}

namespace {

// The bucket an item goes into: the last one whose first item is nearer,
// or the first bucket; *at is its place in the first bucket's directory
// (0 for the first bucket itself).
ItemBucket *FindBucket(ItemBucket *first, const RenderItem *item, uint32_t *at)
{
    // NaN compares false with everything, which would break the ordering the binary search rests
    // on. The mark is kept in the first bucket and holds for every later insertion.
    if (std::isnan(item->nearDistance))
        first->walkOnly = 1;
    if (first->walkOnly) {
        // *at is not set on this path; FileBucket returns before using it when walkOnly is set.
        ItemBucket *bucket = first;
        while (bucket->next && bucket->next->first->nearDistance < item->nearDistance)
            bucket = bucket->next;
        return bucket;
    }
    // The buckets' first items ascend, so the ones nearer than the item
    // are a leading run of the directory.
    uint32_t lo = 0, hi = first->laterCount;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        // Strictly nearer matters: the item then goes behind the head of a later bucket and never
        // becomes it, so the directory stays in order and the previous bucket's last item still
        // links to the right head. With heads 4, 9, 15 and an item at 10, lo ends at 2 and the
        // bucket headed by 9 is chosen.
        if (first->later[mid]->first->nearDistance < item->nearDistance)
            lo = mid + 1;
        else
            hi = mid;
    }
    *at = lo;
    return lo == 0 ? first : first->later[lo - 1];
}

// Files a new bucket in the directory after place at; without room the
// chain is walked from now on.
void FileBucket(RenderContext *context, ItemBucket *first, uint32_t at, ItemBucket *split)
{
    if (first->walkOnly)
        return;
    if (first->laterCount == first->laterRoom) {
        // Room goes 32, 64, 128 and so on, so copying stays rare. The old array is left to the
        // scratch pool.
        const uint32_t room = first->laterRoom ? 2 * first->laterRoom : 32;
        auto **later = PoolNew<ItemBucket *>(context, &context->scratchPool, room);
        if (!later) {
            // Running out of memory here is no failure: the buckets are still chained through
            // next, and finding one merely takes longer.
            first->walkOnly = 1;
            return;
        }
        if (first->laterCount)
            std::memcpy(later, first->later, first->laterCount * sizeof *later);
        first->later = later;
        first->laterRoom = room;
    }
    // The entries from at on move up one place, so the new bucket stands right after the one it
    // was split from, or first when the first bucket was split.
    std::memmove(first->later + at + 1, first->later + at, (first->laterCount - at) * sizeof *first->later);
    first->later[at] = split;
    ++first->laterCount;
}

}  // namespace

int InsertBucketed(RenderContext *context, RenderItem *item, ItemBucket *first)
{
    uint32_t place = 0;
    ItemBucket *bucket = FindBucket(first, item, &place);
    InsertSorted(item, &bucket->first);
    if (++bucket->count < kBucketSplit)
        return 1;
    auto *split = PoolNew<ItemBucket>(context, &context->scratchPool);
    if (!split)
        return 0;
    // The new bucket has no items yet; filing it stores the pointer alone. Its first item must be
    // set before the next search, which reads it.
    FileBucket(context, first, place, split);
    RenderItem *at = bucket->first;
    // The item chain is not cut at the split: the last item kept still links to the first of the
    // new bucket, so all buckets together form one ascending list, and an insertion at a bucket's
    // end stops at the next one's head.
    for (int i = 0; i < kBucketSplit / 2; ++i)
        at = at->next;
    split->first = at;
    // The count has just reached kBucketSplit, so the two halves add up only if that constant is
    // even.
    split->count = kBucketSplit / 2;
    split->next = bucket->next;
    bucket->next = split;
    bucket->count = kBucketSplit / 2;
    return 1;
}

int AddRenderRecord(RenderContext *context, RenderRecord *record, int screenClass)
{
    // A record whose owner is not to be seen gets no primary item, and that counts as success.
    if (record->owner && record->owner->attr && (record->owner->attr->flags & OF_NOT_SEEN))
        return 1;
    if (screenClass == SCREEN_OFF)
        return 1;
    // Other class values are refused before any memory is taken.
    if (screenClass != SCREEN_ANYWHERE && screenClass != SCREEN_OUTLINED && screenClass != 4)
        return 0;
    RenderItem *item = nullptr;
    const int made = (context->settings.flags & RS_PARALLEL) ? SetupParallelItem(context, record, &item)
                                                             : SetupRayItem(context, record, &item);
    if (!made)
        return 0;
    // Setup found nothing for primary rays to meet, such as a plane edge on, so there is nothing
    // to file.
    if (!item)
        return 1;
    // Items that may appear anywhere go to the plain list, where each insertion walks from the
    // head; the other two classes go to the buckets.
    if (screenClass == SCREEN_ANYWHERE) {
        InsertSorted(item, &context->plainItems);
        return 1;
    }
    return InsertBucketed(context, item, &context->firstBucket);
}
