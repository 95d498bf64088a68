// Principal axes of an ellipse given by conjugate half-diameters, the true
// axis and half-axes of a possibly oblique cone (or of the cone of a cut
// cone or hyperboloid) and the corners of a cone's base. The render
// preparation, the object properties and the texture mapping share them.
#include "model/geom/cone_axes.h"

#include "core/vector_ops.h"
#include "model/description.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace {

constexpr double kQuarterTurn = kHalfTurn / 2.0;

// Length of cos(angle) u + sqrt(1 - cos^2(angle)) g: the point of the
// ellipse's half-turn from u (angle 0) through g (a quarter turn).
double RimLength(double angle, const V3 &u, const V3 &g)
{
    const double c = std::cos(angle);
    const double s = std::sqrt(std::fmax(0.0, 1.0 - c * c));
    V3 a, b;
    VecScale(&a, c, &u);
    VecScale(&b, s, &g);
    VecAddTo(&a, &b);
    return VecLength(&a);
}

// Halving search over the quarter turn from u (angle 0, length |u| at the
// low end) to g (a quarter turn, length |g| at the high end) for the
// longest (maximum) or shortest diameter direction: it starts in the middle
// and moves half as far each step toward the end whose length is the
// better one, which then keeps its length while the other end takes the
// length just measured.
double AngleSearch(bool maximum, const V3 &u, const V3 &g)
{
    double angle = kQuarterTurn / 2.0;
    double divisor = 4.0;
    double low = VecLength(&u), high = VecLength(&g);
    for (;;) {
        const double e = RimLength(angle, u, g);
        divisor *= 2.0;
        const double step = kHalfTurn / divisor;
        if (maximum) {
            if (high >= low) {
                angle += step;
                low = e;
            } else {
                angle -= step;
                high = e;
            }
        } else {
            if (high > low) {
                angle -= step;
                high = e;
            } else {
                angle += step;
                low = e;
            }
        }
        // The relative test is written without a division so that a zero
        // length at the low end keeps halving instead of dividing by 0.
        if (std::fabs(low - high) < 0.0001 * low || divisor >= 8192.0)
            return angle;
    }
}

V3 RimDirection(double t, const V3 &a1, const V3 &a2, const V3 &v)
{
    V3 d, s;
    VecScale(&d, std::cos(t), &a1);
    VecScale(&s, std::sin(t), &a2);
    VecAddTo(&d, &s);
    VecAddTo(&d, &v);
    VecNormalize(&d);
    return d;
}

double RimDot(double t, const V3 &w, const V3 &a1, const V3 &a2, const V3 &v)
{
    const V3 d = RimDirection(t, a1, a2, v);
    return VecDot(&d, &w);
}

// 19 steps of a hundredth of a half turn around the angle; a strictly
// better value wins.
double AngleRefine(double angle, bool maximum, const V3 &w, const V3 &a1, const V3 &a2, const V3 &v)
{
    double best = angle, bestValue = RimDot(angle, w, a1, a2, v);
    for (int k = 0; k < 19; ++k) {
        const double t = angle - 0.14137166943 + k * 0.01570796327;
        const double value = RimDot(t, w, a1, a2, v);
        if (maximum ? value > bestValue : value < bestValue) {
            best = t;
            bestValue = value;
        }
    }
    return best;
}

V3 UnitOf(const V3 &v)
{
    V3 u = v;
    VecNormalize(&u);
    return u;
}

// V less its component along the unit direction n.
V3 Without(const V3 &v, const V3 &n)
{
    V3 out;
    VecReject(&out, &v, &n);
    return out;
}

// Rim angles t of largest and smallest dot product of unit(cos t a1 +
// sin t a2 + v) with w: coarse samples, each result refined.
void ExtremeAngles(double *maxAngle, double *minAngle, const V3 *w, const V3 *a1, const V3 *a2,
                   const V3 *v)
{
    double tMax = 0.0, tMin = 0.0;
    double best = RimDot(0.0, *w, *a1, *a2, *v), worst = best;
    auto consider = [&](double t) {
        const double value = RimDot(t, *w, *a1, *a2, *v);
        if (value > best) {
            best = value;
            tMax = t;
        } else if (value < worst) {
            worst = value;
            tMin = t;
        }
    };
    consider(kHalfTurn);
    consider(kQuarterTurn);
    consider(-kQuarterTurn);
    for (int i = 1; i <= 9; ++i) {
        const double step = i * kHalfTurn / 20.0;
        consider(step);
        consider(kHalfTurn - step);
        consider(-step);
        consider(kHalfTurn + step);
    }
    *maxAngle = AngleRefine(tMax, true, *w, *a1, *a2, *v);
    *minAngle = AngleRefine(tMin, false, *w, *a1, *a2, *v);
}

// The rim direction of smallest dot product with w.
V3 *ConeRimDirection(V3 *out, const V3 *w, const V3 *a1, const V3 *a2, const V3 *v)
{
    double tMax, tMin;
    ExtremeAngles(&tMax, &tMin, w, a1, a2, v);
    *out = RimDirection(tMin, *a1, *a2, *v);
    return out;
}

void ConeAxesOf(const V3 &axis1, const V3 &axis2, const V3 &v, const V3 &from, const V3 &toward, V3 *major,
                V3 *minor, V3 *w)
{
    PrincipalAxes(major, minor, &axis1, &axis2);
    const bool majorSquare = VecAbsCos(major, &v) < 0.0001;
    const bool minorSquare = VecAbsCos(minor, &v) < 0.0001;
    if (majorSquare && minorSquare) {
        *w = v;
    } else {
        V3 g1, g2, t;
        if (VecSameLength(major, minor)) {
            V3 normal;
            VecCross(&normal, major, minor);
            VecNormalize(&normal);
            V3 e = Without(v, normal);
            VecNormalize(&e);
            VecScaleBy(&e, VecLength(major));
            VecAdd(&t, &v, &e);
            g1 = UnitOf(t);
            VecSub(&t, &e, &v);
            g2 = UnitOf(t);
        } else if (minorSquare) {
            VecAdd(&t, major, &v);
            g1 = UnitOf(t);
            VecSub(&t, major, &v);
            g2 = UnitOf(t);
        } else if (majorSquare) {
            VecAdd(&t, minor, &v);
            g1 = UnitOf(t);
            VecSub(&t, minor, &v);
            g2 = UnitOf(t);
        } else {
            ConeRimDirection(&g1, &v, &axis1, &axis2, &v);
            ConeRimDirection(&g2, &g1, &axis1, &axis2, &v);
            ConeRimDirection(&g1, &g2, &axis1, &axis2, &v);
        }
        VecAdd(&t, &g1, &g2);
        *w = UnitOf(t);
        double tMax, tMin;
        ExtremeAngles(&tMax, &tMin, w, &axis1, &axis2, &v);
        // Each half-axis: the rim direction at its angle, less its part
        // along the axis, scaled to the tangent of its angle to the axis.
        V3 big = RimDirection(tMin, axis1, axis2, v);
        double c = VecDot(&big, w);
        big = UnitOf(Without(big, *w));
        VecScale(major, std::sqrt(1.0 - c * c) / c, &big);
        V3 small = RimDirection(tMax, axis1, axis2, v);
        c = VecDot(&small, w);
        small = Without(small, *w);
        small = UnitOf(Without(small, big));
        VecScale(minor, std::sqrt(1.0 - c * c) / c, &small);
    }
    V3 toBase;
    VecSub(&toBase, &from, &toward);
    VecFaceForward(w, &toBase);
}

}  // namespace

void PrincipalAxes(V3 *major, V3 *minor, const V3 *u, const V3 *v)
{
    const V3 a = *u, b = *v;
    const double la = VecLength(&a), lb = VecLength(&b);
    V3 big = a, small = b;
    if (la != 0.0 && lb != 0.0 && std::fabs(VecDot(&a, &b)) / (la * lb) > 0.0001) {
        V3 g = b;
        if (VecDot(&a, &b) < 0.0)
            VecNegate(&g);
        const double a1 = AngleSearch(true, a, g);
        V3 h = g;
        VecNegate(&h);
        const double a2 = AngleSearch(false, a, h);
        V3 t;
        VecScale(&small, std::cos(a2), &a);
        VecScale(&t, std::sin(a2), &h);
        VecAddTo(&small, &t);
        VecScale(&big, std::cos(a1), &a);
        VecScale(&t, std::sin(a1), &g);
        VecAddTo(&big, &t);
    }
    if (VecLength(&small) > VecLength(&big))
        VecSwap(&big, &small);
    V3 unitSmall = small;
    if (VecNormalizeKeepZero(&unitSmall) > 0.0)
        VecReject(&big, &big, &unitSmall);
    *major = big;
    *minor = small;
}

bool VecSameLength(const V3 *a, const V3 *b)
{
    const double la = VecLength(a), lb = VecLength(b);
    if (la == 0.0 && lb == 0.0)
        return true;
    return std::fabs(la - lb) / (la + lb) < 0.0001;
}

void ConeAxes(const ConeDsc *cone, V3 *major, V3 *minor, V3 *axis)
{
    ConeAxesOf(cone->axis1, cone->axis2, cone->axis, cone->apex, cone->base, major, minor, axis);
}

void ConeAxes(const CylinderDsc *cylinder, V3 *major, V3 *minor, V3 *axis)
{
    ConeAxesOf(cylinder->axis1, cylinder->axis2, cylinder->axis, cylinder->origin, cylinder->end0, major,
               minor, axis);
}

void ConeBaseCorners(V3 *out, const ConeDsc *cone, const V3 *major, const V3 *minor, const V3 *axis,
                     const V3 *normal)
{
    static const double kSigns[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    out[0] = cone->apex;
    for (int k = 0; k < 4; ++k) {
        V3 d = *axis, t;
        VecScale(&t, kSigns[k][0], major);
        VecAddTo(&d, &t);
        VecScale(&t, kSigns[k][1], minor);
        VecAddTo(&d, &t);
        // A line along the plane leaves the corner at the apex.
        out[k + 1] = cone->apex;
        LinePlaneIntersect(&out[k + 1], &cone->apex, &d, &cone->base, normal);
    }
}
