// V3 arithmetic: construction, sums and products, in-place forms, lengths,
// normalisation, projections, planes and polygon normals. Every result is
// computed into locals before it is stored, so results may alias inputs.
#include "core/vector_ops.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace {

// The components arrive by value, so they are all computed before the first store; this is what
// lets out be one of the inputs.
inline V3 *Store(V3 *out, double x, double y, double z)
{
    out->x = x;
    out->y = y;
    out->z = z;
    return out;
}

}  // namespace

V3 *VecSet(V3 *out, double x, double y, double z) { return Store(out, x, y, z); }
V3 *VecAdd(V3 *out, const V3 *a, const V3 *b) { return Store(out, a->x + b->x, a->y + b->y, a->z + b->z); }
V3 *VecSub(V3 *out, const V3 *a, const V3 *b) { return Store(out, b->x - a->x, b->y - a->y, b->z - a->z); }
V3 *VecScale(V3 *out, double s, const V3 *v) { return Store(out, s * v->x, s * v->y, s * v->z); }
// The divisor is not tested: 0 gives infinities or NaN. VecCrossUnit and the normalising functions
// therefore check the length before they divide.
V3 *VecDiv(V3 *out, double s, const V3 *v) { return Store(out, v->x / s, v->y / s, v->z / s); }
V3 *VecNegateTo(V3 *out, const V3 *v) { return Store(out, -v->x, -v->y, -v->z); }
V3 *VecMulElem(V3 *out, const V3 *a, const V3 *b) { return Store(out, a->x * b->x, a->y * b->y, a->z * b->z); }

// For a = (0, 2, 4) and b = (3, 6, 8) the result is (3, 3, 2), and a is left as (1, 2, 4) unless
// out is a itself.
V3 *VecDivElem(V3 *out, V3 *a, const V3 *b)
{
    if (a->x == 0.0)
        a->x = 1.0;
    if (a->y == 0.0)
        a->y = 1.0;
    if (a->z == 0.0)
        a->z = 1.0;
    return Store(out, b->x / a->x, b->y / a->y, b->z / a->z);
}

V3 *VecMidpoint(V3 *out, const V3 *a, const V3 *b)
{
    return Store(out, (a->x + b->x) / 2, (a->y + b->y) / 2, (a->z + b->z) / 2);
}

// The order sets the sign: x cross y gives z, y cross x gives -z.
V3 *VecCross(V3 *out, const V3 *a, const V3 *b)
{
    return Store(out, a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x);
}

V3 *VecCrossUnit(V3 *out, const V3 *a, const V3 *b)
{
    VecCross(out, a, b);
    const double length = VecLength(out);
    if (length != 0.0)
        VecDivBy(out, length);
    return out;
}

V3 *VecCentroid(V3 *out, int n, const V3 *points)
{
    // Summing into a local lets out be one of the points. With n of 0 or less the result is the
    // zero vector.
    V3 sum = ZeroV3;
    for (int i = 0; i < n; ++i)
        VecAddTo(&sum, &points[i]);
    if (n > 0)
        VecDivBy(&sum, n);
    *out = sum;
    return out;
}

// VecFromLocal undoes this only when the axes are unit length and perpendicular to each other.
V3 *VecToLocal(V3 *out, const V3 *p, const Axes *axes)
{
    return Store(out, VecDot(p, &axes->x), VecDot(p, &axes->y), VecDot(p, &axes->z));
}

V3 *VecFromLocal(V3 *out, const V3 *c, const Axes *axes)
{
    const Axes &a = *axes;
    return Store(out, c->x * a.x.x + c->y * a.y.x + c->z * a.z.x, c->x * a.x.y + c->y * a.y.y + c->z * a.z.y,
                 c->x * a.x.z + c->y * a.y.z + c->z * a.z.z);
}

V3 *VecAddTo(V3 *v, const V3 *w) { return VecAdd(v, v, w); }
// The opposite sign to VecSubRev: with components v = 5 and w = 2 this gives 3, while VecSubRev
// gives -3.
V3 *VecSubFrom(V3 *v, const V3 *w) { return Store(v, v->x - w->x, v->y - w->y, v->z - w->z); }
V3 *VecSubRev(V3 *v, const V3 *w) { return VecSub(v, v, w); }
V3 *VecScaleBy(V3 *v, double s) { return VecScale(v, s, v); }
V3 *VecDivBy(V3 *v, double s) { return VecDiv(v, s, v); }
V3 *VecMulElemBy(V3 *v, const V3 *w) { return VecMulElem(v, v, w); }
V3 *VecNegate(V3 *v) { return VecNegateTo(v, v); }

V3 *VecSwap(V3 *a, V3 *b)
{
    std::swap(*a, *b);
    return a;
}

// A perpendicular n is left as it is, and so is a perpendicular v in VecFaceAgainst.
V3 *VecFaceForward(V3 *n, const V3 *v)
{
    if (!(VecDot(n, v) >= 0.0))
        VecNegate(n);
    return n;
}

V3 *VecFaceAgainst(V3 *v, const V3 *w)
{
    if (VecDot(v, w) > 0.0)
        VecNegate(v);
    return v;
}

double VecDot(const V3 *a, const V3 *b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
double VecLengthSq(const V3 *v) { return VecDot(v, v); }
double VecLength(const V3 *v) { return std::sqrt(VecDot(v, v)); }

double PointDistance(const V3 *a, const V3 *b)
{
    V3 d;
    return VecLength(VecSub(&d, a, b));
}

double PointMaxDistance(const V3 *p, const V3 *points, int n)
{
    double most = 0.0;
    for (int i = 0; i < n; ++i) {
        const double d = PointDistance(p, &points[i]);
        if (i == 0 || d > most)
            most = d;
    }
    return most;
}

// The quotient is not clamped, so rounding can leave it slightly above 1; clamp it before passing
// it to acos.
double VecAbsCos(const V3 *a, const V3 *b)
{
    const double product = VecLength(a) * VecLength(b);
    if (product == 0.0)
        return 0.0;
    return std::fabs(VecDot(a, b) / product);
}

int VecEqual(const V3 *a, const V3 *b) { return a->x == b->x && a->y == b->y && a->z == b->z; }

// A zero vector becomes (1, 0, 0), so the result still has a direction; the returned length is the
// only sign that it was replaced.
double VecNormalize(V3 *v)
{
    const double length = VecLength(v);
    if (length > DBL_MIN)
        VecDivBy(v, length);
    else
        v->x = 1.0;
    return length;
}

double VecNormalizeKeepZero(V3 *v)
{
    const double length = VecLength(v);
    if (length > DBL_MIN)
        VecDivBy(v, length);
    return length;
}

// The normal comes before the vector here, while VecReject takes the vector first.
V3 *VecProject(V3 *out, const V3 *n, const V3 *v) { return VecScale(out, VecDot(v, n), n); }

V3 *VecReject(V3 *out, const V3 *v, const V3 *n)
{
    const double d = VecDot(v, n);
    return Store(out, v->x - d * n->x, v->y - d * n->y, v->z - d * n->z);
}

// The direction is normalised in a copy, so d keeps its length. A zero d acts as (1, 0, 0), and
// the x component is removed.
V3 *VecRejectDir(V3 *out, const V3 *v, const V3 *d)
{
    V3 unit = *d;
    VecNormalize(&unit);
    return VecReject(out, v, &unit);
}

V3 *PointToPlane(V3 *out, const V3 *p, const V3 *q, const V3 *n)
{
    V3 d;
    VecSub(&d, q, p);  // p - q
    // For p = (1, 2, 5), q = (0, 0, 1) and n = (0, 0, 1), along is 4 and the result is (1, 2, 1).
    const double along = VecDot(&d, n);
    return Store(out, q->x + d.x - along * n->x, q->y + d.y - along * n->y, q->z + d.z - along * n->z);
}

V3 *VecMirrorInPlane(V3 *out, const V3 *p, const V3 *q, const V3 *n)
{
    V3 d;
    VecSub(&d, q, p);  // p - q
    // Twice the distance carries the point through the plane to the other side: the values used in
    // PointToPlane give (1, 2, -3).
    const double along = 2.0 * VecDot(&d, n);
    return Store(out, q->x + d.x - along * n->x, q->y + d.y - along * n->y, q->z + d.z - along * n->z);
}

int LinePlaneIntersect(V3 *out, const V3 *a, const V3 *d, const V3 *q, const V3 *n)
{
    const double across = VecDot(d, n);
    if (across == 0.0)
        return 0;
    V3 toPlane;
    VecSub(&toPlane, a, q);  // q - a
    // The length of n cancels out, so n need not be unit. From z = 0 with d = (0, 0, 2) to the
    // plane z = 6, t is 3. A negative t is accepted too, as the line runs both ways.
    const double t = VecDot(&toPlane, n) / across;
    Store(out, a->x + t * d->x, a->y + t * d->y, a->z + t * d->z);
    return 1;
}

// Points counterclockwise in the x-y plane give +z. When the cross product is zero, as for
// coinciding points, VecNormalize turns the result into (1, 0, 0).
V3 *TriangleNormal(V3 *out, const V3 *a, const V3 *b, const V3 *c)
{
    V3 ab, ac;
    VecSub(&ab, a, b);
    VecSub(&ac, a, c);
    VecCross(out, &ab, &ac);
    VecNormalize(out);
    return out;
}

V3 *PolygonNormal(V3 *out, const V3 *points, int n)
{
    double longest = 0.0;
    // The fan starts at points[0]: four points give the triangles 0-1-2 and 0-2-3. Fewer than
    // three points never enter the loop.
    for (int i = 1; i + 1 < n; ++i) {
        V3 e1, e2, c;
        VecSub(&e1, &points[0], &points[i]);
        VecSub(&e2, &points[0], &points[i + 1]);
        VecCross(&c, &e1, &e2);
        // The former length is twice the triangle's area, so the limit of 0.01 below means an area
        // of 0.005.
        const double length = VecNormalize(&c);
        // The strict comparison against a start of 0 keeps the made-up x direction of a zero cross
        // product from being stored.
        if (length > longest) {
            longest = length;
            *out = c;
        }
        // This test must follow the store: earlier lengths were all 0.01 or less, so the triangle
        // that ends the loop has just become the result.
        if (length > 0.01)
            break;
    }
    return out;
}
