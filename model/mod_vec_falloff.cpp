// Falloff fields: the weight of a point by its distance from the centre of
// a modification in units of the falloff radius, and the maps of the
// falloff methods (move, size, rotate, stretch) that scale their change by
// that weight; the blend of the identity axes toward the columns of a
// rotation; the twist about an axis and the flattening onto a plane.
#include "model/mod_vec.h"

#include "anim/gp_builders.h"
#include "anim/gp_helpers.h"
#include "core/engine_globals.h"
#include "core/vector_ops.h"
#include "model/object_node.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

V3 Offset(const V3 *p, const ModRecord *r)
{
    V3 d;
    return *VecSub(&d, &r->centre, p);  // p - c
}

double Clamp01(double q) { return std::min(std::max(q, 0.0), 1.0); }

// The distance in units of the radius. A radius of 0 reaches only its own
// centre: the centre itself is at 0, every other point infinitely far.
double RelativeDistance(double radius, double distance)
{
    if (radius == 0.0)
        return distance == 0.0 ? 0.0 : HUGE_VAL;
    const double q = distance / radius;
    return std::isnan(q) ? 0.0 : q;
}

// The drawn profile of the GlobalContext's falloff curve object: child 0
// is the reference, child 1 the profile curve, and the weight is the
// curve's coordinate along the reference at q (clamped into 0 to 1). No
// curve object, one without both children, or a curve that cannot be
// evaluated gives the full weight.
double DrawnProfile(double q)
{
    auto *curve = g_vorn ? static_cast<ObjectNode *>(g_vorn->falloffCurve) : nullptr;
    if (!curve)
        return 1.0;
    ObjectNode *reference = GpChildAt(curve, 0);
    ObjectNode *profile = GpChildAt(curve, 1);
    if (!reference || !profile)
        return 1.0;
    const double t = Clamp01(q);
    V3 a{t, 0.0, 0.0}, b{t, 0.0, 0.0};
    if (!GpFrameCoords(reference, profile, &a, &b))
        return 1.0;
    return a.x;
}

}  // namespace

double ModVecFalloff(double radius, double distance, uint32_t flags)
{
    const double q = RelativeDistance(radius, distance);
    if (flags & MODF_FALLOFF_INVERSE)
        return 1.0 / (q * q + 1.0);
    if (flags & MODF_FALLOFF_LINEAR)
        return 1.0 - std::min(q, 1.0);
    if (flags & MODF_FALLOFF_ROUND) {
        // A negative radius gives q below -1; the root then stays at 0.
        const double m = std::min(q, 1.0);
        return std::sqrt(std::max(1.0 - m * m, 0.0));
    }
    if (flags & MODF_FALLOFF_CURVE)
        return DrawnProfile(q);
    if (flags & MODF_FALLOFF_WAVE)
        return std::sin(kFullTurn * Clamp01(q));
    return 1.0;
}

void ModVecBlendMatrix(V3 *m0, V3 *m1, V3 *m2, double t, const ModRecord *r)
{
    const V3 *axes[3] = {&IdentityAxes.x, &IdentityAxes.y, &IdentityAxes.z};
    const V3 *columns[3] = {&r->geo.vec1, &r->geo.vec2, &r->geo.vec3};
    V3 *out[3] = {m0, m1, m2};
    for (int i = 0; i < 3; ++i) {
        V3 a, b;
        VecScale(&a, 1.0 - t, axes[i]);
        VecScale(&b, t, columns[i]);
        VecAdd(out[i], &a, &b);
        // Where the blend cancels out (a column opposite its axis at half
        // weight, or a zero column at full weight) the axis stays as it is.
        if (VecNormalizeKeepZero(out[i]) <= DBL_MIN)
            *out[i] = *axes[i];
    }
}

void BlendScaleFactor(ModRecord *out, double t, const ModRecord *r)
{
    out->geo.vec1.x = (r->geo.vec1.x - 1.0) * t + 1.0;
}

V3 *ModVecTranslateFalloff(V3 *p, const ModRecord *r)
{
    const V3 d = Offset(p, r);
    const double t = ModVecFalloff(r->geo.vec2.x, VecLength(&d), r->flags);
    V3 step;
    VecScale(&step, t, &r->geo.vec1);
    return VecAddTo(p, &step);
}

V3 *ModVecScaleFalloff(V3 *p, const ModRecord *r)
{
    V3 d = Offset(p, r);
    const double t = ModVecFalloff(r->geo.vec1.y, VecLength(&d), r->flags);
    VecScaleBy(&d, 1.0 + t * (r->geo.vec1.x - 1.0));
    return VecAdd(p, &r->centre, &d);
}

V3 *ModVecRotateFalloff(V3 *p, const ModRecord *r)
{
    const V3 d = Offset(p, r);
    const double t = ModVecFalloff(r->geo.vec4.x, VecLength(&d), r->flags);
    Axes columns;
    ModVecBlendMatrix(&columns.x, &columns.y, &columns.z, t, r);
    V3 image;
    VecFromLocal(&image, &d, &columns);
    return VecAdd(p, &r->centre, &image);
}

V3 *ModVecMatrixFalloff(V3 *p, const ModRecord *r)
{
    const V3 d = Offset(p, r);
    const double t = ModVecFalloff(r->geo.radius, VecLength(&d), r->flags);
    V3 sum = ZeroV3, step;
    VecAddTo(&sum, VecScale(&step, VecDot(&d, &r->geo.vec4), &r->geo.vec1));
    VecAddTo(&sum, VecScale(&step, VecDot(&d, &r->geo.vec5), &r->geo.vec2));
    VecAddTo(&sum, VecScale(&step, VecDot(&d, &r->geo.vec6), &r->geo.vec3));
    VecScaleBy(&sum, t);
    return VecAddTo(p, &sum);
}

V3 *ModVecTwist(V3 *p, const ModRecord *r)
{
    const V3 &u = r->geo.vec1, &v = r->geo.vec2, &w = r->geo.vec3;
    const V3 d = Offset(p, r);
    const double h = VecDot(&d, &w), x = VecDot(&d, &u), y = VecDot(&d, &v);
    const double angle = -(h * r->geo.vec4.x);
    const double c = std::cos(angle), s = std::sin(angle);
    V3 out = r->centre, step;
    VecAddTo(&out, VecScale(&step, h, &w));
    VecAddTo(&out, VecScale(&step, x * c - y * s, &u));
    VecAddTo(&out, VecScale(&step, x * s + y * c, &v));
    *p = out;
    return p;
}

V3 *ModVecProject(V3 *p, const ModRecord *r)
{
    V3 hit;
    if (LinePlaneIntersect(&hit, p, &r->geo.vec1, &r->centre, &r->geo.vec2))
        *p = hit;
    return p;
}
