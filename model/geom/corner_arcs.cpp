// Arcs that round one corner of a polygon, written as the centre, half-axes
// and angle range of an ellipse description: the elliptic arc tangent to
// both edges at their midpoints and the circular fillet of a given radius.
#include "model/geom/geometry.h"

#include "core/vector_ops.h"
#include "model/description.h"

#include <cmath>

namespace {

constexpr double kSmallestNormal = 2.2250738585072014e-308;

}  // namespace

int CornerEllipseArc(const V3 *p0, const V3 *p1, const V3 *p2, EllipseDsc *out)
{
    V3 c, b, normal;
    VecSub(&c, p1, p0);
    VecSub(&b, p1, p2);
    VecCross(&normal, &c, &b);
    if (VecLength(&c) < kSmallestNormal || VecLength(&b) < kSmallestNormal ||
        VecLength(&normal) < kSmallestNormal)
        return 0;
    // The ellipse with the conjugate half-diameters (p1 - p0) / 2 and
    // (p1 - p2) / 2 about the midpoint of p0 and p2 touches the second edge
    // at its midpoint (angle 0) and the first at its midpoint (a quarter
    // turn), tangent to both, whatever the corner's angle.
    VecMidpoint(&out->centre, p0, p2);
    V3 half;
    VecSub(&half, p0, p1);
    VecScale(&out->axis1, 0.5, &half);
    VecSub(&half, p2, p1);
    VecScale(&out->axis2, 0.5, &half);
    out->angle0 = 0.0;
    out->angle1 = 1.570796327;
    return 1;
}

int CornerFillet(const V3 *p0, const V3 *p1, const V3 *p2, EllipseDsc *out, double radius, double *tangent)
{
    V3 e0, e2, normal;
    VecSub(&e0, p1, p0);
    VecSub(&e2, p1, p2);
    const double l0 = VecNormalize(&e0), l2 = VecNormalize(&e2);
    VecCross(&normal, &e0, &e2);
    const double ln = VecNormalize(&normal);
    if (l0 < kSmallestNormal || l2 < kSmallestNormal || ln < kSmallestNormal)
        return 0;
    V3 w, m;
    VecAdd(&w, &e0, &e2);
    VecNormalize(&w);
    VecCross(&m, &e2, &normal);
    VecNormalize(&m);
    const double sine = VecDot(&w, &m), cosine = VecDot(&w, &e2);
    double r = radius;
    double h = r / sine;
    double t = cosine * h;
    const double limit = (l0 < l2 ? l0 : l2) / 2.0;
    if (t > limit) {
        const double scale = limit / t;
        r *= scale;
        h *= scale;
        t = limit;
    }
    *tangent = t;
    V3 step, first, second;
    VecScale(&step, h, &w);
    VecAdd(&out->centre, p1, &step);
    VecScale(&step, t, &e0);
    VecAdd(&first, p1, &step);
    VecScale(&step, t, &e2);
    VecAdd(&second, p1, &step);
    VecSub(&out->axis1, &out->centre, &first);
    VecNormalize(&out->axis1);
    VecCross(&out->axis2, &normal, &out->axis1);
    V3 toSecond;
    VecSub(&toSecond, &out->centre, &second);
    const double a = VecAngleInPlane(&toSecond, &out->axis1, &out->axis2);
    if (a > kHalfTurn) {
        out->angle0 = a;
        out->angle1 = 0.0;
    } else {
        out->angle0 = 0.0;
        out->angle1 = a;
    }
    VecScaleBy(&out->axis1, r);
    VecScaleBy(&out->axis2, r);
    return 1;
}
