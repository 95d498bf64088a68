// Object preparation by type: the shared geometry of the preparers (also
// used by the object properties and the texture mapping): principal axes of
// an ellipse given by conjugate half-diameters, the true axis and half-axes
// of a possibly oblique cone, the bound corners of a cone's base, the
// sector and chord planes of cuts, cap-plane order, bound boxes and
// polygons around ellipses, and the tolerance tests. The preparers by shape
// family are in prepare_faces.cpp and prepare_quadrics.cpp.
#include "ren/setup/prepare_objects.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "ren/setup/render_context.h"
#include "ren/setup/render_node.h"
#include "ren/setup/screen_outline.h"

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

int MinIndex3(double a, double b, double c)
{
    if (a <= b && a <= c)
        return 0;
    return b <= c ? 1 : 2;
}

void OrthogonalizeAxes(V3 axes[3], double lengths[3])
{
    auto cosine = [&](int i, int j) {
        return std::fabs(VecDot(&axes[i], &axes[j])) / (VecLength(&axes[i]) * VecLength(&axes[j]) + 0.000001);
    };
    const double k12 = cosine(0, 1), k13 = cosine(0, 2), k23 = cosine(1, 2);
    if (k12 >= 0.0001 || k13 >= 0.0001 || k23 >= 0.0001) {
        const double s1 = k12 + k13, s2 = k12 + k23, s3 = k13 + k23;
        const int m = MinIndex3(s1, s2, s3);
        if (m != 0)
            std::swap(axes[0], axes[m]);
        auto pair = [&](int i, int j) {
            V3 a = axes[i], b = axes[j];
            PrincipalAxes(&axes[i], &axes[j], &a, &b);
        };
        pair(1, 2);
        const double smallest = m == 0 ? s1 : (m == 1 ? s2 : s3);
        if (smallest > 0.0001) {
            pair(0, 1);
            pair(0, 2);
            pair(0, 1);
            pair(1, 2);
        }
    }
    lengths[0] = VecLength(&axes[0]);
    V3 u1 = axes[0];
    VecNormalizeKeepZero(&u1);
    VecReject(&axes[1], &axes[1], &u1);
    V3 u2 = axes[1];
    VecNormalizeKeepZero(&u2);
    VecReject(&axes[2], &axes[2], &u1);
    VecReject(&axes[2], &axes[2], &u2);
    lengths[1] = VecLength(&axes[1]);
    lengths[2] = VecLength(&axes[2]);
}

void NormalizeAnglePair(double *start, double *end)
{
    if (*start < 0.0)
        *start += kFullTurn;
    if (*end < 0.0)
        *end += kFullTurn;
    if (*end < *start)
        *end += kFullTurn;
}

namespace {

V3 RimAt(double angle, const V3 &u, const V3 &v)
{
    V3 d, t;
    VecScale(&d, std::cos(angle), &u);
    VecScale(&t, std::sin(angle), &v);
    return *VecAddTo(&d, &t);
}

}  // namespace

int SlicePlanes(const V3 *axis, const V3 *u, const V3 *v, double start, double end, V3 *n1, V3 *n2)
{
    const V3 d0 = RimAt(start, *u, *v), d1 = RimAt(end, *u, *v);
    VecCross(n1, &d0, axis);
    VecNormalizeKeepZero(n1);
    VecFaceForward(n1, &d1);
    VecCross(n2, &d1, axis);
    VecNormalizeKeepZero(n2);
    VecFaceForward(n2, &d0);
    NormalizeAnglePair(&start, &end);
    const double span = end - start;
    if (std::fabs(span - kHalfTurn) >= 0.0001)
        return span > kHalfTurn ? 1 : 2;
    const V3 quarter = RimAt(start + kHalfTurn / 2.0, *u, *v);
    VecFaceForward(n1, &quarter);
    return 3;
}

int ChordPlane(const V3 *centre, const V3 *axis, const V3 *u, const V3 *v, double start, double end, V3 *normal,
               V3 *point)
{
    const V3 p0 = RimAt(start, *u, *v), p1 = RimAt(end, *u, *v);
    V3 chord;
    VecSub(&chord, &p0, &p1);
    VecCross(normal, &chord, axis);
    VecNormalizeKeepZero(normal);
    NormalizeAnglePair(&start, &end);
    const V3 middle = RimAt((start + end) / 2.0, *u, *v);
    VecFaceForward(normal, &middle);
    V3 half;
    VecAdd(&half, &p0, &p1);
    VecScaleBy(&half, 0.5);
    VecAdd(point, centre, &half);
    return 4;
}

void ParallelogramCorners(V3 *out, const V3 *centre, const V3 *u, const V3 *v)
{
    V3 u2, v2;
    VecScale(&u2, 2.003, u);
    VecScale(&v2, 2.003, v);
    VecAdd(&out[0], centre, u);
    VecAddTo(&out[0], v);
    VecSub(&out[1], &v2, &out[0]);
    VecSub(&out[2], &u2, &out[1]);
    VecAdd(&out[3], &out[2], &v2);
}

void ParallelogramCornersScaled(V3 *out, const V3 *centre, const V3 *u, const V3 *v, double s)
{
    V3 su, sv;
    VecScale(&su, s, u);
    VecScale(&sv, s, v);
    VecAdd(&out[0], centre, &su);
    VecAddTo(&out[0], &sv);
    VecAdd(&out[1], centre, &su);
    VecSubFrom(&out[1], &sv);
    VecSub(&out[2], &su, centre);
    VecSubFrom(&out[2], &sv);
    VecSub(&out[3], &su, centre);
    VecAddTo(&out[3], &sv);
}

void EllipseOctagon(V3 *out, const V3 *centre, const V3 *u, const V3 *v)
{
    constexpr double k = 1.083;
    const double d = k / std::sqrt(2.0);
    const double coefficients[8][2] = {{k, 0}, {d, d}, {0, k}, {-d, d}, {-k, 0}, {-d, -d}, {0, -k}, {d, -d}};
    for (int i = 0; i < 8; ++i) {
        V3 a, b;
        VecScale(&a, coefficients[i][0], u);
        VecScale(&b, coefficients[i][1], v);
        VecAdd(&out[i], centre, &a);
        VecAddTo(&out[i], &b);
    }
}

int EllipsoidBoundBox(RenderContext *context, RenderNode *node, const V3 *centre, const V3 *a1, const V3 *a2,
                      const V3 *a3)
{
    V3 h1, h2, h3;
    VecScale(&h1, 1.002, a1);
    VecScale(&h2, 1.002, a2);
    VecScale(&h3, 1.002, a3);
    V3 d1, d2, d3;
    VecScale(&d1, 2.0, &h1);
    VecScale(&d2, 2.0, &h2);
    VecScale(&d3, 2.0, &h3);
    V3 *p = node->attr->points;
    p[0] = *centre;
    VecSubFrom(&p[0], &h1);
    VecSubFrom(&p[0], &h2);
    VecSubFrom(&p[0], &h3);
    VecAdd(&p[1], &p[0], &d1);
    VecAdd(&p[2], &p[1], &d2);
    VecAdd(&p[3], &p[0], &d2);
    VecAdd(&p[4], &p[0], &d3);
    VecAdd(&p[5], &p[4], &d1);
    VecAdd(&p[6], &p[5], &d2);
    VecAdd(&p[7], &p[4], &d2);
    node->screenClass = static_cast<uint8_t>(ProjectBoundPoints(context, p, &node->outline, 8));
    return node->screenClass;
}

void OrderCapPlanes(const CylinderDsc *dsc, V3 *farPoint, V3 *nearPoint, V3 farSpan[2], V3 nearSpan[2],
                    V3 *farNormal, V3 *nearNormal, V3 *w)
{
    const bool secondFar = PointDistance(&dsc->origin, &dsc->end1) >= PointDistance(&dsc->origin, &dsc->end0);
    *farPoint = secondFar ? dsc->end1 : dsc->end0;
    *nearPoint = secondFar ? dsc->end0 : dsc->end1;
    farSpan[0] = secondFar ? dsc->end1U : dsc->end0U;
    farSpan[1] = secondFar ? dsc->end1V : dsc->end0V;
    nearSpan[0] = secondFar ? dsc->end0U : dsc->end1U;
    nearSpan[1] = secondFar ? dsc->end0V : dsc->end1V;
    V3 toFar;
    VecSub(&toFar, nearPoint, farPoint);
    VecFaceForward(w, &toFar);
    V3 unitW = *w;
    VecNormalizeKeepZero(&unitW);
    auto normalOf = [&](const V3 span[2], V3 *n) {
        VecCross(n, &span[0], &span[1]);
        if (VecLength(n) <= DBL_MIN)
            *n = unitW;
        else
            VecNormalize(n);
    };
    normalOf(farSpan, farNormal);
    VecFaceAgainst(farNormal, &unitW);
    normalOf(nearSpan, nearNormal);
    VecFaceForward(nearNormal, &unitW);
    LinePlaneIntersect(farPoint, &dsc->origin, w, farPoint, farNormal);
    LinePlaneIntersect(nearPoint, &dsc->origin, w, nearPoint, nearNormal);
}

bool VecPerpendicular(const V3 *a, const V3 *b)
{
    const double la = VecLength(a), lb = VecLength(b);
    if (la == 0.0 || lb == 0.0)
        return true;
    return std::fabs(VecDot(a, b)) / (la * lb) < 0.0001;
}

bool VecParallel(const V3 *a, const V3 *b)
{
    const double la = VecLength(a), lb = VecLength(b);
    if (la == 0.0 || lb == 0.0)
        return true;
    return std::fabs(VecDot(a, b)) / (la * lb) > 0.9999;
}
