// Object preparation by type: the shared geometry of the preparers (also
// used by the texture mapping): the sector and chord planes of cuts,
// cap-plane order, bound boxes and polygons around ellipses, and the
// tolerance tests (the ellipse and cone axes are in model/geom/cone_axes). The preparers by shape
// family are in prepare_faces.cpp and prepare_quadrics.cpp.
#include "ren/setup/prepare_objects.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/setup/screen_outline.h"

#include <cfloat>
#include <cmath>
#include <utility>

// Supplies the plane, corner and tolerance arithmetic that the shape preparers share.
// EllipsoidBoundBox fills a node's bound points and screen class; the other functions work only on
// the vectors and numbers passed in. Sector and chord cuts build rim points at the two angles,
// then run NormalizeAnglePair before taking a span or a middle, because raw angles may wrap past
// zero. OrderCapPlanes sorts two end planes by distance, turns their normals toward each other and
// moves their points onto the axis line.
int MinIndex3(double a, double b, double c)
{
    if (a <= b && a <= c)
        return 0;
    return b <= c ? 1 : 2;
}

void OrthogonalizeAxes(V3 axes[3], double lengths[3])
{
    // The small addend keeps the quotient finite for a zero axis, which then reads as
    // perpendicular to the others.
    auto cosine = [&](int i, int j) {
        return std::fabs(VecDot(&axes[i], &axes[j])) / (VecLength(&axes[i]) * VecLength(&axes[j]) + 0.000001);
    };
    const double k12 = cosine(0, 1), k13 = cosine(0, 2), k23 = cosine(1, 2);
    if (k12 >= 0.0001 || k13 >= 0.0001 || k23 >= 0.0001) {
        // Each sum measures how far one axis leans on the other two, and the least leaning goes to
        // slot 0. With only k12 = 0.1 the sums are 0.1, 0.1 and 0, so axis 2 moves there. Callers
        // must not rely on the original order afterwards.
        const double s1 = k12 + k13, s2 = k12 + k23, s3 = k13 + k23;
        const int m = MinIndex3(s1, s2, s3);
        if (m != 0)
            std::swap(axes[0], axes[m]);
        auto pair = [&](int i, int j) {
            // The inputs are copied because the results overwrite the same two slots.
            V3 a = axes[i], b = axes[j];
            PrincipalAxes(&axes[i], &axes[j], &a, &b);
        };
        pair(1, 2);
        const double smallest = m == 0 ? s1 : (m == 1 ? s2 : s3);
        // If axis 0 already stood square to both, the single pairing was enough; otherwise further
        // pairings spread the correction over all three.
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
    // A last projection removes what lean remains. Axis 0 stays fixed, so its length could be
    // taken before this.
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
    // A quarter turn below zero to a quarter above becomes 3/4 and 5/4 of a turn, a span of one
    // half.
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
    // Each normal is turned toward the other cut's ray. Below a half turn both point into the
    // sector; above it both point into the gap left out, so the planes mean nothing without the
    // returned mode.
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
    // At a half turn the end ray lies in the start plane and cannot pick a side, so the ray midway
    // through the sector orients n1.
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
    // The middle needs the normalized angles: 350 and 10 degrees give 360, where the raw pair
    // would give 180, on the wrong side.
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
    // Stepping back by 2.003 from +1 lands at -1.003, so the far sides reach slightly beyond the
    // half-axes.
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
    // An octagon encloses its circle once its corners lie 1/cos(22.5 degrees), about 1.0824, out;
    // this is just above that.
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
    // Corners 0 to 3 run around one face, and 4 to 7 repeat that order shifted by d3.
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
    // A tie makes end1 the far plane.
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
        // Spans that are zero or parallel give no normal, so the cap is taken as square to the
        // axis.
        if (VecLength(n) <= DBL_MIN)
            *n = unitW;
        else
            VecNormalize(n);
    };
    normalOf(farSpan, farNormal);
    VecFaceAgainst(farNormal, &unitW);
    normalOf(nearSpan, nearNormal);
    VecFaceForward(nearNormal, &unitW);
    // Only now do the points move onto the axis line; the ordering and the direction of w above
    // used the described points.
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
    // The cosine bound of 0.9999 admits about 0.8 degrees, far looser than the 0.006 degrees of
    // VecPerpendicular; opposite directions count as parallel.
    return std::fabs(VecDot(a, b)) / (la * lb) > 0.9999;
}
