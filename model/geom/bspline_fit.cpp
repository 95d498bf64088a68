// Fitting control polygons: interpolation of data points (the control
// points of a curve through them), refitting a curve to a new number of
// control points, and re-spacing control points evenly by arc length. The
// modification operators smooth, resample and equalise lines and meshes
// with these.
#include "model/geom/bspline.h"

#include "core/checked_alloc.h"
#include "core/vector_ops.h"
#include "platform/vorn/vorn.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr const char *kModule = "res\\bsplines";
constexpr int kSweeps = 50;

// Update of one control point toward its data point: the curve's value at
// the start of the span that begins one point earlier, (c[i-1] + 4 c[i] +
// c[i+1]) / 6, equals q at the fixed point.
inline V3 Update(const V3 &q, const V3 &left, const V3 &right)
{
    return {(6.0 * q.x - left.x - right.x) / 4.0, (6.0 * q.y - left.y - right.y) / 4.0,
            (6.0 * q.z - left.z - right.z) / 4.0};
}

inline double Update(double q, double left, double right)
{
    return (6.0 * q - left - right) / 4.0;
}

// The sweeps shared by points and values. Each new value is written back
// one step late so that its right neighbour still reads the previous sweep.
template <class T>
int Interpolate(T *c, int n, int closed, int line)
{
    if (n < 1 || (!closed && n < 3))
        return 1;
    const size_t bytes = sizeof(T) * static_cast<size_t>(n);
    T *q = static_cast<T *>(CheckedAlloc(kModule, line, bytes, 0));
    if (!q)
        return 0;
    std::memcpy(q, c, bytes);
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        if (closed) {
            T pending = Update(q[0], c[n - 1], c[1 % n]);
            for (int i = 1; i < n; ++i) {
                T next = Update(q[i], c[i - 1], c[(i + 1) % n]);
                c[i - 1] = pending;
                pending = next;
            }
            c[n - 1] = pending;
        } else {
            T pending = Update(q[1], c[0], c[2]);
            for (int i = 2; i <= n - 2; ++i) {
                T next = Update(q[i], c[i - 1], c[i + 1]);
                c[i - 1] = pending;
                pending = next;
            }
            c[n - 2] = pending;
        }
    }
    VnFree(kModule, line, q, bytes);
    return 1;
}

}  // namespace

int BSplineInterpolate(V3 *points, int n, int closed)
{
    return Interpolate(points, n, closed, __LINE__);
}

int BSplineInterpolateValues(double *values, int n, int closed)
{
    return Interpolate(values, n, closed, __LINE__);
}

int BSplineRefit(V3 *out, const V3 *in, int m, int n, int closed)
{
    if (m < 1 || n < 1)
        return 0;
    if (n > 3) {
        if (closed) {
            for (int i = 0; i < m; ++i)
                BSplineCurvePoint(&out[i], in, n, static_cast<double>(i) / m, 1);
        } else {
            out[0] = in[0];
            if (m >= 2)
                out[m - 1] = in[n - 1];
            // Three new points have no span between the ends to spread the
            // middle over; it is taken at the middle of the old curve.
            if (m == 3)
                BSplineCurvePoint(&out[1], in, n, 0.5, 0);
            for (int i = 1; m > 3 && i <= m - 2; ++i)
                BSplineCurvePoint(&out[i], in, n, static_cast<double>(i - 1) / (m - 3), 0);
        }
        return BSplineInterpolate(out, m, closed);
    }
    for (int i = 0; i < m; ++i) {
        double t;
        if (closed)
            t = static_cast<double>(i) / m;
        else
            t = m > 1 ? static_cast<double>(i) / (m - 1) : 0.0;
        PolylinePoint(&out[i], in, t, n, closed);
    }
    return 1;
}

int BSplineEqualize(V3 *out, const V3 *in, int n, int closed)
{
    const int spans = BSplineSpanCount(n, closed);
    if (spans == 0) {
        // Nothing to re-space: an open polygon of three or fewer points has
        // no span, so its control points are kept as they are.
        if (n > 0)
            std::memmove(out, in, sizeof(V3) * static_cast<size_t>(n));
        return 1;
    }
    const double segment = BSplineLength(in, n, closed) / spans;
    V3 span[4], sample;
    int slot = 0;
    if (!closed) {
        out[0] = in[0];
        GatherCurvePoints(span, in, n, 0);
        BSplineSpanPoint(&out[1], span, 0.0);
        slot = 2;
    }
    double remainder = 0.0;
    V3 previous;
    for (int i = 0; i < spans; ++i) {
        GatherCurvePoints(span, in, n, i);
        BSplineSpanPoint(&previous, span, 0.0);
        for (int k = 1; k <= 100; ++k) {
            BSplineSpanPoint(&sample, span, k / 100.0);
            remainder += PointDistance(&previous, &sample);
            if (remainder >= segment) {
                if (slot < n)
                    out[slot++] = sample;
                remainder -= segment;
            }
            previous = sample;
        }
    }
    // The walk leaves at most one slot free by rounding; every free slot
    // takes the curve's end so that no slot is left unwritten.
    while (slot < n)
        out[slot++] = previous;
    if (closed) {
        GatherCurvePoints(span, in, n, n);
        BSplineSpanPoint(&out[n - 1], span, 0.0);
    } else {
        GatherCurvePoints(span, in, n, n - 3);
        BSplineSpanPoint(&out[n - 2], span, 0.0);
        out[n - 1] = in[n - 1];
    }
    return BSplineInterpolate(out, n, closed);
}
