// Shared pieces of the trace tests: vector sums, hand-filled records,
// quadric functions and the brute-force root search (see trace_fixture.h).
#include "trace_fixture.h"

#include <algorithm>
#include <cmath>

// Builds records for the ray tests to hit, plus an answer worked out from those same records by
// another route. The Make functions start from a zeroed record and fill only the fields shown, so
// a field they leave out reads as zero. The Surface functions turn a record back into a function
// that is zero on its surface, and FirstCrossing walks that function along a ray until its sign
// flips. The returned functions hold the record by reference, so the record has to outlive them.
double Dot(const V3 &a, const V3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Sub(const V3 &a, const V3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Unit(V3 v)
{
    // A zero vector gives a length of 0 and components that are not numbers, so callers pass a
    // direction with some length.
    const double n = std::sqrt(Dot(v, v));
    return {v.x / n, v.y / n, v.z / n};
}

SphereRecord MakeSphere(V3 centre, double r)
{
    SphereRecord s{};
    s.kind = RK_SPHERE;
    s.centre = centre;
    s.inverseRadius = 1.0 / r;
    s.boundRadius = r * r;  // squared, as the hierarchy leaves it
    return s;
}

PlaneRecord MakePlane(V3 normal, V3 point)
{
    PlaneRecord p{};
    p.kind = RK_PLANE;
    p.normal = Unit(normal);
    p.centre = point;
    // Uses the normalized normal: normal (0, 0, 2) through (0, 0, 3) gives 3, not 6.
    p.distance = Dot(p.normal, point);
    return p;
}

CylinderRecord MakeCylinder(V3 centre, V3 axis, double r)
{
    CylinderRecord c{};
    c.kind = RK_CYLINDER;
    c.centre = centre;
    c.axis = Unit(axis);
    c.inverseRadius = 1.0 / r;
    c.radiusSq = r * r;
    return c;
}

TriangleBatchRecord MakeTriset(V3 centre, double boundSq, V3 *points, Triangle *triangles, uint8_t count)
{
    TriangleBatchRecord t{};
    t.kind = RK_TRIANGLE_BATCH;
    t.centre = centre;
    t.boundRadius = boundSq;
    t.points = points;
    t.triangles = triangles;
    t.sideFlag = count;  // a batch keeps its triangle count here
    return t;
}

ConeRecord MakeCone(V3 apex, V3 axis)
{
    ConeRecord k{};
    k.kind = RK_CONE;
    k.centre = apex;
    k.axis = Unit(axis);
    k.k = 2.0;
    // Goes with k, which is 1 + tangent squared; change one and the other has to follow.
    k.tangent = 1.0;
    return k;
}

// aU = b^2 c^2, aV = a^2 c^2, aW = a^2 b^2, Kc = a^2 b^2 c^2.
TriaxialRecord MakeEllipsoid(V3 centre, double a, double b, double c)
{
    TriaxialRecord e{};
    e.kind = RK_ELLIPSOID;
    e.centre = centre;
    e.axes[0] = {1, 0, 0};
    e.axes[1] = {0, 1, 0};
    e.axes[2] = {0, 0, 1};
    const double a2 = a * a, b2 = b * b, c2 = c * c;
    e.s[3] = b2 * c2, e.s[4] = a2 * c2, e.s[2] = a2 * b2;
    // Differences against the w coefficient. Semi-axes 1, 2, 3 give s[3] = 36, s[4] = 9, s[2] = 4,
    // hence 32 and 5 here.
    e.s[0] = e.s[3] - e.s[2], e.s[1] = e.s[4] - e.s[2];
    e.constant = a2 * b2 * c2;
    return e;
}

EllipticCylinderRecord MakeEllipticCylinder(V3 centre)
{
    EllipticCylinderRecord ec{};
    ec.kind = RK_ELLIPTIC_CYLINDER;
    ec.centre = centre;
    ec.major = {1, 0, 0};
    ec.minor = {0, 0, 1};
    ec.majorSq = 4, ec.minorSq = 1, ec.productSq = 4;
    return ec;
}

EllipticConeRecord MakeEllipticCone(V3 centre)
{
    EllipticConeRecord econe{};
    econe.kind = RK_ELLIPTIC_CONE;
    econe.centre = centre;
    econe.axis = {1, 0, 0}, econe.major = {0, 0, 1}, econe.minor = {0, 1, 0};
    const double b2 = 2, d2 = 3;
    // Comes to {6, 8, -1, 2, 3}. One unit along the axis the surface satisfies 6 = 3 v^2 + 2 w^2,
    // so it reaches v^2 = b^2 and w^2 = d^2.
    const double s[5] = {b2 * d2, b2 + b2 * d2, b2 - d2, b2, d2};
    std::copy(s, s + 5, econe.s);
    return econe;
}

AxialQuadricRecord MakeAxialQuadric(uint8_t kind, V3 centre, V3 axis, double k, double s, double R2)
{
    AxialQuadricRecord q{};
    q.kind = kind;
    q.centre = centre;
    q.axis = Unit(axis);
    q.s[0] = k, q.s[1] = s, q.s[2] = R2;
    return q;
}

TriaxialRecord MakeTiltedHyperboloid(V3 centre)
{
    TriaxialRecord ghyp{};
    ghyp.kind = RK_GENERAL_HYPERBOLOID;
    ghyp.centre = centre;
    ghyp.axes[0] = Unit({0, 1, 0.1});
    ghyp.axes[1] = {1, 0, 0};
    // axes[0] turned a quarter about x, which keeps the three axes unit length and perpendicular.
    ghyp.axes[2] = {0, -ghyp.axes[0].z, ghyp.axes[0].y};
    ghyp.s[3] = 1, ghyp.s[4] = 0.5, ghyp.s[2] = -1, ghyp.constant = -1;
    return ghyp;
}

Surface EllipticCylinderSurface(const EllipticCylinderRecord &r)
{
    return [&r](const V3 &p) {
        const V3 q = Sub(p, r.centre);
        const double u = Dot(q, r.major), v = Dot(q, r.minor);
        return u * u / r.majorSq + v * v / r.minorSq - 1.0;
    };
}

Surface CylinderSurface(const CylinderRecord &r)
{
    return [&r](const V3 &p) {
        const V3 q = Sub(p, r.centre);
        const double a = Dot(q, r.axis);
        // Squared distance from the axis less the squared radius; this holds only for a unit axis.
        return Dot(q, q) - a * a - r.radiusSq;
    };
}

Surface ConeSurface(const ConeRecord &r)
{
    return [&r](const V3 &p) {
        const V3 q = Sub(p, r.centre);
        const double a = Dot(q, r.axis);
        return Dot(q, q) - r.k * a * a;
    };
}

Surface EllipticConeSurface(const EllipticConeRecord &r)
{
    return [&r](const V3 &p) {
        const V3 q = Sub(p, r.centre);
        const double u = Dot(q, r.axis), v = Dot(q, r.major), w = Dot(q, r.minor);
        return r.s[0] * u * u - r.s[4] * v * v - r.s[3] * w * w;
    };
}

Surface AxialSurface(const AxialQuadricRecord &r, double sign)
{
    return [&r, sign](const V3 &p) {
        const V3 q = Sub(p, r.centre);
        const double a = Dot(q, r.axis);
        return sign * r.s[1] * Dot(q, q) + r.s[0] * a * a - sign * r.s[1] * r.s[2];
    };
}

Surface TriaxialSurface(const TriaxialRecord &r, double vSign)
{
    return [&r, vSign](const V3 &p) {
        const V3 q = Sub(p, r.centre);
        const double u = Dot(q, r.axes[0]), v = Dot(q, r.axes[1]), w = Dot(q, r.axes[2]);
        return r.s[3] * u * u + vSign * r.s[4] * v * v + r.s[2] * w * w - r.constant;
    };
}

double FirstCrossing(const Surface &f, const V3 &o, const V3 &d, double limit)
{
    auto at = [&](double t) { return f(V3{o.x + t * d.x, o.y + t * d.y, o.z + t * d.z}); };
    const double step = 0.0005;
    // Starts just past the origin, so a ray that begins on the surface takes the sign of the side
    // it enters.
    double t0 = 1e-9, f0 = at(t0);
    for (double t1 = step; t1 <= limit; t1 += step) {
        const double f1 = at(t1);
        // Only a change of sign counts: a ray that just touches the surface, or crosses it twice
        // within one step, is passed over.
        if ((f0 < 0) != (f1 < 0)) {
            double lo = t0, hi = t1;
            // Halving 0.0005 eighty times goes far below the spacing of doubles; lo keeps the sign
            // of f0 throughout.
            for (int i = 0; i < 80; ++i) {
                const double mid = 0.5 * (lo + hi);
                ((at(mid) < 0) == (f0 < 0) ? lo : hi) = mid;
            }
            return 0.5 * (lo + hi);
        }
        t0 = t1;
        f0 = f1;
    }
    return -1.0;
}
