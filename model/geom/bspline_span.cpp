// Evaluation of single spans and blocks: the uniform cubic B-spline basis
// and its derivative, the bicubic block sum, the cubic Bernstein point, the
// polyline point, and the cyclic gathering of span points out of a polygon
// or grid. These are the inner loops of every curve and patch operation, so
// they stay branch-light and allocate nothing.
#include "model/geom/bspline.h"

#include "core/vector_ops.h"

#include <cmath>
#include <cstddef>

namespace {

// Parameters closer to a span start than this count as the start itself.
constexpr double kPatchStartSnap = 0.0001;

// The basis numerators (the weights times 6).
inline void BasisNumerators(double s, double w[4])
{
    const double s2 = s * s, s3 = s2 * s, r = 1.0 - s;
    w[0] = r * r * r;
    w[1] = 3.0 * s3 - 6.0 * s2 + 4.0;
    w[2] = -3.0 * s3 + 3.0 * s2 + 3.0 * s + 1.0;
    w[3] = s3;
}

inline void BasisDerivative(double s, double w[4])
{
    const double r = 1.0 - s;
    w[0] = -r * r / 2.0;
    w[1] = 1.5 * s * s - 2.0 * s;
    w[2] = -1.5 * s * s + s + 0.5;
    w[3] = 0.5 * s * s;
}

inline V3 Weighted4(const V3 *p, const double w[4], double scale)
{
    return V3{(w[0] * p[0].x + w[1] * p[1].x + w[2] * p[2].x + w[3] * p[3].x) * scale,
              (w[0] * p[0].y + w[1] * p[1].y + w[2] * p[2].y + w[3] * p[3].y) * scale,
              (w[0] * p[0].z + w[1] * p[1].z + w[2] * p[2].z + w[3] * p[3].z) * scale};
}

// Index start + k taken into 0 .. n - 1. For every index the one-step
// correction of the curve rule reaches, this is the same index; beyond it
// (polygons shorter than a span) it still stays inside the array.
inline int Cyclic(int index, int n)
{
    if (index >= 0 && index < n)
        return index;
    if (index >= n && index - n < n)
        return index - n;
    if (index < 0 && index + n >= 0)
        return index + n;
    const int r = index % n;
    return r < 0 ? r + n : r;
}

}  // namespace

V3 *VecZero(V3 *out)
{
    *out = ZeroV3;
    return out;
}

V3 *BSplineSpanPoint(V3 *out, const V3 *span, double s)
{
    double w[4];
    BasisNumerators(s, w);
    *out = Weighted4(span, w, 1.0 / 6.0);
    return out;
}

double *BSplineSpanValue(double *out, const double *span, double s)
{
    double w[4];
    BasisNumerators(s, w);
    *out = (w[0] * span[0] + w[1] * span[1] + w[2] * span[2] + w[3] * span[3]) / 6.0;
    return out;
}

int BSplineSpanTangent(V3 *out, const V3 *span, double s)
{
    double w[4];
    BasisDerivative(s, w);
    *out = Weighted4(span, w, 1.0);
    return std::fabs(out->x) + std::fabs(out->y) + std::fabs(out->z) > 0.0001 ? 1 : 0;
}

int BSplineSpanTangentNudged(V3 *out, const V3 *span, double s)
{
    if (BSplineSpanTangent(out, span, s))
        return 1;
    if (PointMaxDistance(&span[0], &span[1], 3) < 0.0001)
        return 0;
    const double d = s > 0.5 ? -0.05 : 0.05;
    if (BSplineSpanTangent(out, span, s + d))
        return 1;
    return BSplineSpanTangent(out, span, s + 2.0 * d);
}

V3 *BSplinePatchSpanPoint(V3 *out, const V3 *block, double u, double v)
{
    double wu[4], wv[4];
    BasisNumerators(u < kPatchStartSnap ? 0.0 : u, wu);
    BasisNumerators(v < kPatchStartSnap ? 0.0 : v, wv);
    V3 sum{0.0, 0.0, 0.0};
    for (int j = 0; j < 4; ++j) {
        const V3 row = Weighted4(block + 4 * j, wu, 1.0);
        sum.x += wv[j] * row.x;
        sum.y += wv[j] * row.y;
        sum.z += wv[j] * row.z;
    }
    out->x = sum.x * 0.027777777777777776;
    out->y = sum.y * 0.027777777777777776;
    out->z = sum.z * 0.027777777777777776;
    return out;
}

V3 *BezierCurvePoint(V3 *out, const V3 *bezier, double s)
{
    const double r = 1.0 - s;
    const double w[4] = {r * r * r, 3.0 * s * r * r, 3.0 * s * s * r, s * s * s};
    *out = Weighted4(bezier, w, 1.0);
    return out;
}

V3 *PolylinePoint(V3 *out, const V3 *points, double t, int n, int closed)
{
    if (n < 1)
        return VecZero(out);
    const double x = t * (closed ? n : n - 1);
    const double fb = std::floor(x);
    const double f = x - fb;
    // Parameters outside 0 .. 1 (and NaN) fall back to point 0 rather than
    // reading outside the array.
    int b = (fb >= 0.0 && fb < n) ? static_cast<int>(fb) : 0;
    int c = b + 1 >= n ? 0 : b + 1;
    out->x = (1.0 - f) * points[b].x + f * points[c].x;
    out->y = (1.0 - f) * points[b].y + f * points[c].y;
    out->z = (1.0 - f) * points[b].z + f * points[c].z;
    return out;
}

void GatherCurvePoints(V3 *out, const V3 *points, int n, int span)
{
    GatherPointsCyclic(out, points, n, span, 4);
}

void GatherFourCyclic(V3 *out, const V3 *points, int n, int start)
{
    GatherPointsCyclic(out, points, n, start, 4);
}

void GatherPointsCyclic(V3 *out, const V3 *points, int n, int start, int count)
{
    for (int k = 0; k < count; ++k) {
        if (n < 1)
            VecZero(&out[k]);
        else
            out[k] = points[Cyclic(start + k, n)];
    }
}

void GatherCurveValues(double *out, const double *values, int n, int span)
{
    for (int k = 0; k < 4; ++k)
        out[k] = n < 1 ? 0.0 : values[Cyclic(span + k, n)];
}

void GatherPatchPoints(V3 *out, const V3 *grid, int nu, int nv, int iu, int iv)
{
    if (nu < 1 || nv < 1) {
        for (int k = 0; k < 16; ++k)
            VecZero(&out[k]);
        return;
    }
    size_t row[4];
    int column[4];
    for (int k = 0; k < 4; ++k) {
        row[k] = static_cast<size_t>(Cyclic(iv + k, nv)) * static_cast<size_t>(nu);
        column[k] = Cyclic(iu + k, nu);
    }
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            out[j * 4 + i] = grid[row[j] + column[i]];
}
