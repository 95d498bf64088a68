// Point-inside rules of the solid and planar inside-test kinds. Each kind
// reads its payload of doubles (laid out by the set-up's constructors) and
// decides with dot products and squares only: radii, angles, axis ratios
// and cap positions were folded into the payload beforehand. Conditions
// are evaluated in a fixed order and the first that fails gives outside;
// which comparisons are strict is part of each kind. One table indexed by
// the kind byte picks the rule; kinds without a rule are never inside.
#include "ren/trace/point_inside.h"

#include "ren/setup/inside_test.h"
#include "ren/trace/polygon_inside.h"

#include <array>

namespace {

using Rule = int (*)(InsideTest *test, const V3 &p);

inline const double *Data(const InsideTest *test) { return static_cast<const double *>(test->payload); }

// The V3 at doubles i, i + 1, i + 2 of a payload, dotted with a vector.
inline double Dot(const double *q, const V3 &d) { return q[0] * d.x + q[1] * d.y + q[2] * d.z; }
inline V3 From(const double *q, const V3 &p) { return V3{p.x - q[0], p.y - q[1], p.z - q[2]}; }
inline double LengthSq(const V3 &d) { return d.x * d.x + d.y * d.y + d.z * d.z; }

// The two coordinates of a prism kind's plane: (y, z), (x, z) or (x, y).
enum Plane { YZ, XZ, XY };
template <Plane P>
inline void PlaneCoords(const V3 &p, double *u, double *v)
{
    *u = P == YZ ? p.y : p.x;
    *v = P == XY ? p.y : p.z;
}

int Sphere(InsideTest *t, const V3 &p)  // Q, r^2
{
    const double *q = Data(t);
    return LengthSq(From(q, p)) < q[3];
}

int HalfSpace(InsideTest *t, const V3 &p)  // N, o
{
    const double *q = Data(t);
    return Dot(q, p) > q[3];
}

int Slab(InsideTest *t, const V3 &p)  // N, lo, hi
{
    const double *q = Data(t);
    const double s = Dot(q, p);
    return q[3] < s && s < q[4];
}

int RectangularPrism(InsideTest *t, const V3 &p)  // N1, N2, lo1, lo2, hi1, hi2
{
    const double *q = Data(t);
    const double s1 = Dot(q, p);
    if (!(q[6] <= s1 && s1 <= q[8]))
        return 0;
    const double s2 = Dot(q + 3, p);
    return q[7] <= s2 && s2 <= q[9];
}

int Box(InsideTest *t, const V3 &p)  // Q, A1, A2, A3, L1, L2, L3
{
    const double *q = Data(t);
    const V3 d = From(q, p);
    for (int i = 0; i < 3; ++i) {
        const double s = Dot(q + 3 + 3 * i, d);
        if (!(0.0 <= s && s <= q[12 + i]))
            return 0;
    }
    return 1;
}

int Cylinder(InsideTest *t, const V3 &p)  // Q, A, r^2
{
    const double *q = Data(t);
    const V3 d = From(q, p);
    const double a = Dot(q + 3, d);
    return LengthSq(d) - a * a < q[6];
}

int CappedCylinder(InsideTest *t, const V3 &p)  // Q, A, r^2, L
{
    const double *q = Data(t);
    const V3 d = From(q, p);
    const double a = Dot(q + 3, d);
    if (!(0.0 <= a && a <= q[7]))
        return 0;
    return LengthSq(d) - a * a <= q[6];
}

int EllipticCylinder(InsideTest *t, const V3 &p)  // N1, N2, o1, o2, k, m
{
    const double *q = Data(t);
    const double s1 = Dot(q, p) - q[6], s2 = Dot(q + 3, p) - q[7];
    return s1 * s1 + q[8] * s2 * s2 < q[9];
}

// Circular cones: Q apex, A scaled axis, b1, b2; b = A.D.
template <int Kind>
int Cone(InsideTest *t, const V3 &p)
{
    const double *q = Data(t);
    const V3 d = From(q, p);
    const double b = Dot(q + 3, d), b1 = q[6], b2 = q[7];
    bool bound = true;
    if constexpr (Kind == 110)
        bound = b > 0.0;
    else if constexpr (Kind == 111)
        bound = b * b < b2;
    else if constexpr (Kind == 112)
        bound = 0.0 < b && b < b1;
    else if constexpr (Kind == 114)
        bound = b > b1;
    else if constexpr (Kind == 115)
        bound = b < b1 && b > b2;
    return bound && LengthSq(d) < b * b;
}

// Elliptic cones: Q apex, A1 unit axis, A2, A3, k, m, b1, b2; b = A1.D.
template <int Kind>
int EllipticCone(InsideTest *t, const V3 &p)
{
    const double *q = Data(t);
    const V3 d = From(q, p);
    const double b = Dot(q + 3, d), b1 = q[14], b2 = q[15];
    bool bound = true;
    if constexpr (Kind == 116)
        bound = b >= 0.0;
    else if constexpr (Kind == 117)
        bound = b * b <= b2;
    else if constexpr (Kind == 118)
        bound = 0.0 <= b && b <= b1;
    else if constexpr (Kind == 120)
        bound = b >= b1;
    else if constexpr (Kind == 121)
        bound = b <= b1 && b >= b2;
    if (!bound)
        return 0;
    const double x = Dot(q + 6, d), y = Dot(q + 9, d);
    return y * y + q[12] * x * x < q[13] * b * b;
}

// Hyperboloids of one sheet around an axis: Q, A, k, m, b1, b2; t = A.D.
template <int Kind>
int Hyperboloid(InsideTest *t, const V3 &p)
{
    const double *q = Data(t);
    const V3 d = From(q, p);
    const double a = Dot(q + 3, d), b1 = q[8], b2 = q[9];
    bool bound = true;
    if constexpr (Kind == 123)
        bound = a * a <= b2;
    else if constexpr (Kind == 125)
        bound = b2 <= a && a <= b1;
    return bound && a * a + q[6] * (a * a - LengthSq(d)) + q[7] > 0.0;
}

// General hyperboloids: Q, A1, A2, A3, k2, k3, m, b1, b2; t = A1.D.
template <int Kind>
int GeneralHyperboloid(InsideTest *t, const V3 &p)
{
    const double *q = Data(t);
    const V3 d = From(q, p);
    const double a = Dot(q + 3, d), b1 = q[15], b2 = q[16];
    bool bound = true;
    if constexpr (Kind == 129)
        bound = a * a <= b2;
    else if constexpr (Kind == 131)
        bound = a <= b1 && a >= b2;
    if (!bound)
        return 0;
    const double x = Dot(q + 6, d), y = Dot(q + 9, d);
    return q[13] * y * y + q[12] * x * x < a * a + q[14];
}

int Spheroid(InsideTest *t, const V3 &p)  // Q, A, k, m
{
    const double *q = Data(t);
    const V3 d = From(q, p);
    const double a = Dot(q + 3, d);
    return a * a + q[6] * (LengthSq(d) - a * a) < q[7];
}

int Ellipsoid(InsideTest *t, const V3 &p)  // Q, A1, A2, A3, k2, k3, m
{
    const double *q = Data(t);
    const V3 d = From(q, p);
    const double a1 = Dot(q + 3, d), a2 = Dot(q + 6, d), a3 = Dot(q + 9, d);
    return a1 * a1 + q[12] * a2 * a2 + q[13] * a3 * a3 < q[14];
}

template <Plane P>
int HalfPlane(InsideTest *t, const V3 &p)  // nu, nv, o
{
    const double *q = Data(t);
    double u, v;
    PlaneCoords<P>(p, &u, &v);
    return q[0] * u + q[1] * v > q[2];
}

template <Plane P>
int Strip(InsideTest *t, const V3 &p)  // nu, nv, lo, hi
{
    const double *q = Data(t);
    double u, v;
    PlaneCoords<P>(p, &u, &v);
    const double s = q[0] * u + q[1] * v;
    return q[2] <= s && s <= q[3];
}

template <Plane P>
int Rectangle(InsideTest *t, const V3 &p)  // n1u, n1v, n2u, n2v, lo1, lo2, hi1, hi2
{
    const double *q = Data(t);
    double u, v;
    PlaneCoords<P>(p, &u, &v);
    const double s1 = q[0] * u + q[1] * v;
    if (!(q[4] <= s1 && s1 <= q[6]))
        return 0;
    const double s2 = q[2] * u + q[3] * v;
    return q[5] <= s2 && s2 <= q[7];
}

int PolygonYZ(InsideTest *t, const V3 &p) { return PointInPolygonYZ(Data(t), t->count, p); }
int PolygonXZ(InsideTest *t, const V3 &p) { return PointInPolygonXZ(Data(t), t->count, p); }
int PolygonXY(InsideTest *t, const V3 &p) { return PointInPolygon2D(Data(t), t->count, p.x, p.y); }
int FlatPolygon(InsideTest *t, const V3 &p) { return InsideFlatPolygon(t, p); }
int PlanarOutline(InsideTest *t, const V3 &p) { return InsidePlanarOutline(t, p); }
int CurvedOutline(InsideTest *t, const V3 &p) { return InsideCurvedOutline(t, p); }

int Wedge(InsideTest *t, const V3 &p)  // N1, N2, o1, o2
{
    const double *q = Data(t);
    return (Dot(q, p) > q[6]) != (Dot(q + 3, p) > q[7]);
}

// Triangle prisms: three edge functions (a, b, e) with value a u + b v - e,
// 0 on an edge and 1 at the opposite corner, then three result slots that
// keep each value as it is computed (the weights a smooth triangle blends
// its corner normals with). Which triangle owns a shared edge is decided
// on the ray by the tracer (triangle_edges.h); a hit point that rounding
// put a hair outside its edge is still taken here, so that the edge is
// not lost to both triangles.
constexpr double kEdgeSlack = 1e-9;

template <Plane P>
int Triangle(InsideTest *t, const V3 &p)
{
    auto *q = static_cast<double *>(t->payload);
    double u, v;
    PlaneCoords<P>(p, &u, &v);
    double *w = q + 9;
    w[0] = q[0] * u + q[1] * v - q[2];
    if (!(w[0] >= -kEdgeSlack))
        return 0;
    w[1] = q[3] * u + q[4] * v - q[5];
    if (!(w[1] >= -kEdgeSlack))
        return 0;
    w[2] = q[6] * u + q[7] * v - q[8];
    return w[2] >= -kEdgeSlack;
}

template <Plane P>
int AxisCylinder(InsideTest *t, const V3 &p)  // cu, cv, r^2
{
    const double *q = Data(t);
    double u, v;
    PlaneCoords<P>(p, &u, &v);
    const double du = u - q[0], dv = v - q[1];
    return du * du + dv * dv < q[2];
}

constexpr std::array<Rule, 256> MakeRules()
{
    std::array<Rule, 256> r{};  // null: never inside
    r[101] = Sphere;
    r[102] = HalfSpace;
    r[103] = Slab;
    r[104] = RectangularPrism;
    r[105] = Box;
    r[106] = Cylinder;
    r[108] = CappedCylinder;
    r[109] = EllipticCylinder;
    r[110] = Cone<110>;
    r[111] = Cone<111>;
    r[112] = Cone<112>;
    r[113] = Cone<113>;
    r[114] = Cone<114>;
    r[115] = Cone<115>;
    r[116] = EllipticCone<116>;
    r[117] = EllipticCone<117>;
    r[118] = EllipticCone<118>;
    r[119] = EllipticCone<119>;
    r[120] = EllipticCone<120>;
    r[121] = EllipticCone<121>;
    r[122] = Hyperboloid<122>;
    r[123] = Hyperboloid<123>;
    r[125] = Hyperboloid<125>;
    r[128] = GeneralHyperboloid<128>;
    r[129] = GeneralHyperboloid<129>;
    r[131] = GeneralHyperboloid<131>;
    r[134] = Spheroid;
    r[135] = Ellipsoid;
    r[140] = HalfPlane<YZ>;
    r[141] = Strip<YZ>;
    r[142] = Rectangle<YZ>;
    r[143] = HalfPlane<XZ>;
    r[144] = Strip<XZ>;
    r[145] = Rectangle<XZ>;
    r[146] = HalfPlane<XY>;
    r[147] = Strip<XY>;
    r[148] = Rectangle<XY>;
    r[149] = PolygonYZ;
    r[150] = PolygonXZ;
    r[151] = PolygonXY;
    r[152] = FlatPolygon;
    r[154] = PlanarOutline;
    r[155] = CurvedOutline;
    r[160] = Wedge;
    r[162] = Triangle<YZ>;
    r[163] = Triangle<XZ>;
    r[164] = Triangle<XY>;
    r[165] = AxisCylinder<YZ>;
    r[166] = AxisCylinder<XZ>;
    r[167] = AxisCylinder<XY>;
    return r;
}

constexpr std::array<Rule, 256> kRules = MakeRules();

}  // namespace

int PointInsideNode(RenderContext *, InsideTest *test, const V3 &point)
{
    const Rule rule = kRules[test->kind];
    // A test without its payload has nothing to read: outside.
    if (!rule || !test->payload)
        return 0;
    return rule(test, point);
}
