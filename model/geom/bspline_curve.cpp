// Whole B-spline curves over a control polygon: point, value and tangent at
// a parameter, arc length and the point at an arc length, nearest samples,
// tessellation, subdivision, the Bezier form of a span and the Bezier
// handles of a curve segment; with the polyline counterparts that lines of
// lower degree use.
#include "model/geom/bspline.h"

#include "core/vector_ops.h"
#include "model/geom/span_index.h"

#include <cstddef>

namespace {

// Samples per span of the arc-length walks.
constexpr int kLengthSamples = 100;

}  // namespace

int BSplineSpanCount(int n, int closed)
{
    // Five points make 5 spans when closed and 2 when open. Three open points would give 0 and two
    // would give -1, which the clamp below turns into 0 for the loops and products that use it.
    const int spans = closed ? n : n - 3;
    return spans > 0 ? spans : 0;
}

V3 *BSplineCurvePoint(V3 *out, const V3 *points, int n, double t, int closed)
{
    // The whole part of x picks the span and the rest is the local parameter: with 7 open points
    // there are 4 spans, so t = 0.625 gives x = 2.5, the middle of span 2.
    const double x = t * BSplineSpanCount(n, closed);
    const int i = SpanIndex(x);
    V3 span[4];
    GatherCurvePoints(span, points, n, i);
    return BSplineSpanPoint(out, span, x - i);
}

double *BSplineCurveValue(double *out, const double *values, int n, double t, int closed)
{
    const double x = t * BSplineSpanCount(n, closed);
    const int i = SpanIndex(x);
    double span[4];
    GatherCurveValues(span, values, n, i);
    return BSplineSpanValue(out, span, x - i);
}

int BSplineCurveTangent(V3 *out, const V3 *points, int n, double t, int closed)
{
    if (n < 1) {
        VecZero(out);
        return 0;
    }
    const int spans = BSplineSpanCount(n, closed);
    const double x = t * spans;
    int i = SpanIndex(x);
    double s = x - i;
    // The end of an open curve is expressed as s = 1 in the last real span. Staying at s = 0 one
    // span further would let the nudge move into a span that wraps round to the first points.
    if (!closed && i == spans) {
        i = spans - 1;
        s = 1.0;
    }
    V3 span[4];
    GatherCurvePoints(span, points, n, i);
    if (BSplineSpanTangentNudged(out, span, s))
        return 1;
    // Coinciding control points can leave a span without a direction, so neighbouring spans are
    // tried on the longer side, each at the end nearest to the starting span. With 8 spans, span 4
    // searches 5 to 7 at s = 0, and span 5 searches 4 down to 0 at s = 1.
    if (i <= spans / 2) {
        for (int k = i + 1; k < spans; ++k) {
            GatherCurvePoints(span, points, n, k);
            if (BSplineSpanTangent(out, span, 0.0))
                return 1;
        }
    } else {
        for (int k = i - 1; k >= 0; --k) {
            GatherCurvePoints(span, points, n, k);
            if (BSplineSpanTangent(out, span, 1.0))
                return 1;
        }
    }
    return 0;
}

// Sums 100 straight chords per span, so the result approximates the arc length from below.
// BSplinePointAtLength walks the same chords, which keeps lengths from the two functions
// comparable.
double BSplineLength(const V3 *points, int n, int closed)
{
    const int spans = BSplineSpanCount(n, closed);
    double length = 0.0;
    V3 span[4], previous, sample;
    for (int i = 0; i < spans; ++i) {
        GatherCurvePoints(span, points, n, i);
        BSplineSpanPoint(&previous, span, 0.0);
        for (int k = 1; k <= kLengthSamples; ++k) {
            BSplineSpanPoint(&sample, span, static_cast<double>(k) / kLengthSamples);
            length += PointDistance(&previous, &sample);
            previous = sample;
        }
    }
    return length;
}

namespace {

// Places out on the chord from a to b at `length` when the chord reaches it;
// `walked` is the arc length at a and grows by the chord.
bool ChordReaches(V3 *out, const V3 &a, const V3 &b, double length, double *walked)
{
    const double chord = PointDistance(&a, &b);
    // Coinciding samples are passed over, which also keeps the division below away from zero.
    if (chord <= 0.0)
        return false;
    if (*walked + chord >= length) {
        // With 3 walked, a chord of 2 and a length of 4, f is 0.5 and the point lies halfway along
        // the chord.
        const double f = (length - *walked) / chord;
        out->x = a.x + f * (b.x - a.x);
        out->y = a.y + f * (b.y - a.y);
        out->z = a.z + f * (b.z - a.z);
        return true;
    }
    *walked += chord;
    return false;
}

}  // namespace

// On success the result is the arc length at the start of the chord that was hit, not the
// requested length. When the curve is too short, -1.0 is returned and out is left unwritten.
double BSplinePointAtLength(V3 *out, const V3 *points, int n, int closed, double length)
{
    const int spans = BSplineSpanCount(n, closed);
    double walked = 0.0;
    V3 span[4], previous, sample;
    for (int i = 0; i < spans; ++i) {
        GatherCurvePoints(span, points, n, i);
        BSplineSpanPoint(&previous, span, 0.0);
        for (int k = 1; k <= kLengthSamples; ++k) {
            BSplineSpanPoint(&sample, span, static_cast<double>(k) / kLengthSamples);
            const double start = walked;
            if (ChordReaches(out, previous, sample, length, &walked))
                return start;
            previous = sample;
        }
    }
    return -1.0;
}

double PolylinePointAtLength(V3 *out, const V3 *points, int n, int closed, double length)
{
    const int segments = closed ? n : n - 1;
    double walked = 0.0;
    for (int i = 0; i < segments; ++i) {
        const double start = walked;
        // The modulo matters only for the closing segment, which leads from the last point back to
        // point 0.
        if (ChordReaches(out, points[i], points[(i + 1) % n], length, &walked))
            return start;
    }
    return -1.0;
}

int BSplineNearestSample(V3 *query, double *parameter, const V3 *points, int n, int closed)
{
    const int spans = BSplineSpanCount(n, closed);
    if (spans == 0) {
        VecZero(query);
        *parameter = 0.0;
        return 0;
    }
    // A negative best marks that no sample has been taken yet, so the first one is accepted at any
    // distance.
    double best = -1.0;
    int bestSpan = 0;
    V3 nearest = ZeroV3, span[4], sample;
    for (int i = 0; i < spans; ++i) {
        GatherCurvePoints(span, points, n, i);
        // Samples stop at s = 0.9 because s = 1 is the start of the next span. In span 2 of 4, k =
        // 5 gives the parameter 0.5 + 0.125 = 0.625. Equal distances keep the earlier sample.
        for (int k = 0; k < 10; ++k) {
            const double s = k / 10.0;
            BSplineSpanPoint(&sample, span, s);
            const double d = PointDistance(query, &sample);
            if (best < 0.0 || d < best) {
                best = d;
                bestSpan = i;
                nearest = sample;
                *parameter = static_cast<double>(i) / spans + s / spans;
            }
        }
    }
    *query = nearest;
    return bestSpan;
}

// Projects the query onto each segment, clamps to the segment's ends and keeps the nearest
// candidate. Without segments the query stays as it is, with parameter 0 and index 0.
int PolylineNearestPoint(V3 *query, double *parameter, const V3 *points, int n, int closed)
{
    const int segments = closed ? n : n - 1;
    double best = 999999999.0;
    int index = 0;
    V3 nearest = *query;
    *parameter = 0.0;
    for (int i = 0; i < segments; ++i) {
        const V3 &a = points[i];
        const int bi = (i + 1) % n;
        const V3 &b = points[bi];
        V3 e, toQuery;
        // The difference runs from a to b, so s below measures the distance from a along the
        // segment.
        VecSub(&e, &a, &b);
        const double length = VecNormalize(&e);
        VecSub(&toQuery, &a, query);
        const double s = VecDot(&toQuery, &e);
        const double atA = static_cast<double>(i) / segments;
        V3 candidate;
        double param;
        int candidateIndex = i;
        if (s <= 0.0) {
            candidate = a;
            param = atA;
        } else if (s >= length) {
            candidate = b;
            param = static_cast<double>(i + 1) / segments;
            // On the closing segment this index wraps to 0 while the parameter is 1.
            candidateIndex = bi;
        } else {
            candidate = {a.x + s * e.x, a.y + s * e.y, a.z + s * e.z};
            // Only 0 < s < length gets here, so a segment of zero length never reaches the
            // division. For segment 1 of 4 with length 2 and s = 1, the parameter is 0.25 + 0.125
            // = 0.375.
            param = atA + s / length / segments;
        }
        const double d = PointDistance(query, &candidate);
        if (d < best) {
            best = d;
            nearest = candidate;
            *parameter = param;
            index = candidateIndex;
        }
    }
    *query = nearest;
    return index;
}

int BSplineTessellate(V3 *out, const V3 *points, int n, int count, int closed)
{
    const int spans = BSplineSpanCount(n, closed);
    if (count < 1 || spans == 0)
        return 0;
    V3 span[4];
    for (int i = 0; i < spans; ++i) {
        GatherCurvePoints(span, points, n, i);
        for (int j = 0; j < count; ++j)
            BSplineSpanPoint(&out[static_cast<size_t>(i) * count + j], span,
                             static_cast<double>(j) / count);
    }
    // The even steps stop short of s = 1, so on an open curve the last sample is overwritten with
    // the true end. Two spans with count 4 give 8 points, and out[7] moves from s = 0.75 to s = 1.
    if (!closed) {
        GatherCurvePoints(span, points, n, spans - 1);
        BSplineSpanPoint(&out[static_cast<size_t>(count) * spans - 1], span, 1.0);
    }
    return count * spans;
}

int CurveSubdivide(V3 *out, const V3 *points, int n)
{
    if (n < 2)
        return 0;
    // Edge midpoints fill the even slots and smoothed inner points the odd ones: 4 points give 3
    // midpoints and 2 inner points, 5 in all. The second loop reads the old points again, so out
    // must not overlap them.
    for (int k = 0; k + 1 < n; ++k)
        VecMidpoint(&out[2 * k], &points[k], &points[k + 1]);
    for (int k = 0; k + 2 < n; ++k) {
        const V3 &a = points[k], &b = points[k + 1], &c = points[k + 2];
        out[2 * k + 1] = {(a.x + 6.0 * b.x + c.x) / 8.0, (a.y + 6.0 * b.y + c.y) / 8.0,
                          (a.z + 6.0 * b.z + c.z) / 8.0};
    }
    return 2 * n - 3;
}

void BSplineToBezier(V3 *b0, V3 *b1, V3 *b2, V3 *b3, const V3 *p0, const V3 *p1, const V3 *p2,
                     const V3 *p3)
{
    // Local copies let the outputs be the same variables as the inputs. For x values 0, 6, 12, 18
    // the Bezier values are 6, 8, 10, 12; the outer two are the span's points at s = 0 and s = 1.
    const V3 q0 = *p0, q1 = *p1, q2 = *p2, q3 = *p3;
    *b0 = {(q0.x + 4.0 * q1.x + q2.x) / 6.0, (q0.y + 4.0 * q1.y + q2.y) / 6.0,
           (q0.z + 4.0 * q1.z + q2.z) / 6.0};
    *b1 = {(2.0 * q1.x + q2.x) / 3.0, (2.0 * q1.y + q2.y) / 3.0, (2.0 * q1.z + q2.z) / 3.0};
    *b2 = {(q1.x + 2.0 * q2.x) / 3.0, (q1.y + 2.0 * q2.y) / 3.0, (q1.z + 2.0 * q2.z) / 3.0};
    *b3 = {(q1.x + 4.0 * q2.x + q3.x) / 6.0, (q1.y + 4.0 * q2.y + q3.y) / 6.0,
           (q1.z + 4.0 * q2.z + q3.z) / 6.0};
}

void CurveSegmentHandles(V3 *out, const V3 *p, const double *t, double tension)
{
    constexpr double kSmallestNormal = 2.2250738585072014e-308;
    double c = t[2] - t[0], d = t[3] - t[1], f;
    // Both spacings are divisors below. If either is zero, negative or too small, the handles
    // become half the difference of the neighbouring points and the tension is ignored.
    if (c >= kSmallestNormal && d >= kSmallestNormal) {
        f = (t[2] - t[1]) * tension;
    } else {
        f = 1.0;
        c = d = 2.0;
    }
    // Copied before out[0] is written, so out and p may be the same array.
    const V3 p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
    V3 along, back;
    VecSub(&along, &p0, &p2);
    VecSub(&back, &p3, &p1);
    out[0] = p1;
    // For t = 0, 1, 2, 3 and a tension of 1/3, f / c is 1/6, so the first handle lies a sixth of
    // the way from p0 to p2 beyond p1.
    VecScale(&along, f / c, &along);
    VecAdd(&out[1], &p1, &along);
    VecScale(&back, f / d, &back);
    VecAdd(&out[2], &p2, &back);
    out[3] = p2;
}
