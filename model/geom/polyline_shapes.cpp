// Shapes made from polylines: their length, quadratic Bezier points and the
// rounded curve through a polyline's corners, chamfered polygons, and the
// elliptic or circular arcs that round a single corner.
#include "model/geom/geometry.h"

#include "core/vector_ops.h"

#include <cmath>

// Measures polylines, rounds them with quadratic Bezier pieces and cuts polygon corners. A
// single-point evaluation feeds a tessellation that leaves out the end point of its piece; the
// rounding lays such runs one after another and adds the one missing end itself. Output arrays
// belong to the caller and must be large enough, since no capacity is checked.
double PolylineLength(const V3 *points, int n, int closed)
{
    double length = 0.0;
    for (int i = 0; i + 1 < n; ++i)
        length += PointDistance(&points[i], &points[i + 1]);
    if (closed && n > 1)
        length += PointDistance(&points[n - 1], &points[0]);
    return length;
}

V3 *QuadBezierPoint(V3 *out, const V3 *p0, const V3 *p1, const V3 *p2, double t)
{
    const double r = 1.0 - t;
    // The control points are copied first, so out may be one of them.
    const V3 a = *p0, b = *p1, c = *p2;
    out->x = r * (r * a.x + t * b.x) + t * (r * b.x + t * c.x);
    out->y = r * (r * a.y + t * b.y) + t * (r * b.y + t * c.y);
    out->z = r * (r * a.z + t * b.z) + t * (r * b.z + t * c.z);
    return out;
}

void QuadBezierTessellate(V3 *out, const V3 *p0, const V3 *p1, const V3 *p2, int count)
{
    const double step = count > 0 ? 1.0 / count : 0.0;
    double t = 0.0;
    for (int i = 0; i < count; ++i, t += step)
        QuadBezierPoint(&out[i], p0, p1, p2, t);
}

int RoundedPolyline(V3 *out, const V3 *points, int n, int step)
{
    if (n <= 2 || step < 1) {
        for (int i = 0; i < n; ++i)
            out[i] = points[i];
        return n > 0 ? n : 0;
    }
    if (n == 3) {
        QuadBezierTessellate(out, &points[0], &points[1], &points[2], step);
        out[step] = points[2];
        return step + 1;
    }
    int written = 0;
    V3 before, after;
    // Inner pieces meet at edge midpoints, which makes both neighbours tangent to the edge there.
    // With n = 5 and step = 4, three pieces give 12 points and the end point makes 13.
    VecMidpoint(&after, &points[1], &points[2]);
    QuadBezierTessellate(out, &points[0], &points[1], &after, step);
    written += step;
    for (int k = 2; k <= n - 3; ++k) {
        before = after;
        VecMidpoint(&after, &points[k], &points[k + 1]);
        QuadBezierTessellate(out + written, &before, &points[k], &after, step);
        written += step;
    }
    QuadBezierTessellate(out + written, &after, &points[n - 2], &points[n - 1], step);
    written += step;
    out[written++] = points[n - 1];
    return written;
}

int ChamferPolygon(int n, const V3 *points, V3 *out, const double *distance)
{
    int written = 0;
    // Step i handles corner i + 1, so distance[0] belongs to points[1] and the output starts
    // there.
    for (int i = 0; i < n; ++i) {
        const V3 &a = points[i];
        const V3 &q = points[(i + 1) % n];
        const V3 &b = points[(i + 2) % n];
        const double d = distance[i];
        V3 toA, toB;
        VecSub(&toA, &a, &q);  // q - a
        VecSub(&toB, &b, &q);  // q - b
        const double la = VecNormalize(&toA), lb = VecNormalize(&toB);
        if (std::fabs(d) >= 0.0001 && la >= 0.0001 && lb >= 0.0001) {
            V3 cut;
            VecScale(&cut, d, &toA);
            // toA points at the corner, so subtracting steps back along the edge: q at x = 0, a at
            // x = 4 and d = 1 give a cut at x = 1.
            VecSub(&out[written++], &cut, &q);
            VecScale(&cut, d, &toB);
            VecSub(&out[written++], &cut, &q);
        } else {
            out[written++] = q;
        }
        // Only the two newest points are compared, so an uncut corner repeating its predecessor is
        // dropped.
        if (written >= 2 && PointDistance(&out[written - 2], &out[written - 1]) < 0.0001)
            --written;
    }
    return written;
}
