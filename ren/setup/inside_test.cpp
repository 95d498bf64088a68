// Inside-test constructors. Every test and payload comes from the main
// arena (cleared); a constructor answers null when it runs out. Planar
// tests work in the two coordinates off the dominant axis of the face.
#include "ren/setup/inside_test.h"

#include "core/vector_ops.h"
#include "model/geom/bspline.h"
#include "model/geom/geometry.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/setup/record_geometry.h"

#include <cmath>
#include <initializer_list>

namespace {

// Sequential writer of a payload's doubles.
struct Fill {
    // Moves on with each value and checks no limit, so the count given to NewWith must cover all
    // that is written.
    double *at;
    Fill &operator<<(double v)
    {
        *at++ = v;
        return *this;
    }
    Fill &operator<<(const V3 &v)
    {
        *at++ = v.x;
        *at++ = v.y;
        *at++ = v.z;
        return *this;
    }
};

InsideTest *NewWith(RenderContext *context, InsideTestKind kind, int doubles)
{
    return InsideTestNew(context, kind, sizeof(double) * static_cast<size_t>(doubles));
}

// Returns a reference so that callers can clear the coordinate in place.
double &Coord(V3 &v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// The two coordinates off the axis, in order.
void OffAxis(const V3 &v, int axis, double *c1, double *c2)
{
    if (axis == 0)
        *c1 = v.y, *c2 = v.z;
    else if (axis == 1)
        *c1 = v.x, *c2 = v.z;
    else
        *c1 = v.x, *c2 = v.y;
}

InsideTestKind ByAxis(int axis, InsideTestKind x, InsideTestKind y, InsideTestKind z)
{
    return axis == 0 ? x : (axis == 1 ? y : z);
}

// Takes a copy, so the caller's vector stays unscaled; a zero vector stays zero.
V3 Unit(V3 v)
{
    VecNormalizeKeepZero(&v);
    return v;
}

}  // namespace

// Returns 0, 1 or 2 for the component of largest size. Dropping that coordinate shrinks a face
// with this normal the least and cannot flatten it to a line. Ties go to z, then to y: (1, 1, 0)
// gives 1, while (1, 1, 1) and the zero vector give 2.
int DominantAxis(const V3 *d)
{
    const double ax = std::fabs(d->x), ay = std::fabs(d->y), az = std::fabs(d->z);
    if (az >= ax && az >= ay)
        return 2;
    return ay >= ax ? 1 : 0;
}

// With payloadSize 0 the payload stays null from the cleared arena. If the payload cannot be had,
// the test already taken is left to the arena and null is returned.
InsideTest *InsideTestNew(RenderContext *context, InsideTestKind kind, size_t payloadSize)
{
    auto *test = PoolNew<InsideTest>(context, &context->mainPool);
    if (!test)
        return nullptr;
    test->kind = static_cast<uint8_t>(kind);
    if (payloadSize > 0 && !(test->payload = PoolAlloc(context, &context->mainPool, payloadSize)))
        return nullptr;
    return test;
}

// The group's payload is the head of the member list itself, which stays linked through next. The
// members must therefore not be linked into another chain.
InsideTest *InsideTestGroup(RenderContext *context, InsideTestKind kind, InsideTest *members)
{
    InsideTest *group = InsideTestNew(context, kind, 0);
    if (group)
        group->payload = members;
    return group;
}

// Wraps the chain in an All group and makes it the node's test, replacing any earlier one. On
// failure node->test is unchanged.
int InsideTestAttach(RenderContext *context, RenderNode *node, InsideTest *chain)
{
    InsideTest *group = InsideTestGroup(context, InsideTestKind::All, chain);
    if (!group)
        return 0;
    node->test = group;
    return 1;
}

// Inserts newTest directly behind test, so pointers to the head stay valid. The next pointer of
// newTest is overwritten, so it must be a single test. A null newTest gives 0, which passes on a
// failed constructor used as the argument.
int InsideTestLink(InsideTest *test, InsideTest *newTest)
{
    if (!newTest)
        return 0;
    newTest->next = test->next;
    test->next = newTest;
    return 1;
}

// Stores n and n . q. The normal need not be of unit length, because both sides of the comparison
// carry the same scale. Callers point n into the solid.
InsideTest *InsideTestHalfSpace(RenderContext *context, const V3 *q, const V3 *n)
{
    InsideTest *t = NewWith(context, InsideTestKind::HalfSpace, 4);
    if (t)
        Fill{Payload(t)} << *n << VecDot(n, q);
    return t;
}

// Stores the normal with the lower and upper limit of its dot product with a point. A negative w
// is handled by turning the normal, which keeps the limits in order: q at height 5, n = (0, 0, 1)
// and w = -3 become (0, 0, -1) with limits -5 and -2, that is heights 2 to 5.
InsideTest *InsideTestSlab(RenderContext *context, const V3 *q, const V3 *n, double w)
{
    InsideTest *t = NewWith(context, InsideTestKind::Slab, 5);
    if (!t)
        return nullptr;
    V3 normal = *n;
    if (w < 0.0) {
        VecNegate(&normal);
        w = -w;
    }
    const double e1 = VecDot(&normal, q);
    Fill{Payload(t)} << normal << e1 << e1 + w;
    return t;
}

// A and B must be unit vectors; a and b are the side lengths. The prism is the overlap of two
// slabs whose normals lie in the plane of A and B, one square to B and the other square to A.
InsideTest *InsideTestParallelogram(RenderContext *context, const V3 *o, const V3 *A, const V3 *B, double a, double b)
{
    InsideTest *t = NewWith(context, InsideTestKind::ParallelogramPrism, 10);
    if (!t)
        return nullptr;
    const double c = VecDot(A, B);
    V3 u, v, tmp;
    VecScale(&tmp, c, B);
    VecSub(&u, &tmp, A);
    u = Unit(u);
    VecScale(&tmp, c, A);
    VecSub(&v, &tmp, B);
    v = Unit(v);
    // The sine of the angle between the sides turns a side length into a slab width. At 60 degrees
    // s is about 0.866, so a side of 2 gives a width of about 1.73. The fmax keeps rounding in c
    // from putting a negative number under the root.
    const double s = std::sqrt(std::fmax(0.0, 1.0 - c * c));
    const double loU = VecDot(&u, o), loV = VecDot(&v, o);
    Fill{Payload(t)} << u << v << loU << loV << loU + s * a << loV + s * b;
    return t;
}

// c1 and c2 are the centre's coordinates off the axis in the order of OffAxis, and r2 is the
// squared radius. The kind must name that same axis.
InsideTest *InsideTestAxisCylinder(RenderContext *context, double c1, double c2, double r2, InsideTestKind kind)
{
    InsideTest *t = NewWith(context, kind, 3);
    if (t)
        Fill{Payload(t)} << c1 << c2 << r2;
    return t;
}

// Here c is the centre and q a point on the rim, so q = c + (3, 4, 0) gives a squared radius of
// 25.
InsideTest *InsideTestDisc(RenderContext *context, const V3 *c, const V3 *q, const V3 *normal)
{
    V3 d;
    VecSub(&d, c, q);
    const double r2 = VecLengthSq(&d);
    const int cls = NormalClass(normal);
    // The classes 1 to 3 stand for the x, y and z axes, hence cls - 1 as the axis number. Such a
    // disc needs only two coordinates.
    if (cls >= 1 && cls <= 3) {
        double c1, c2;
        OffAxis(*c, cls - 1, &c1, &c2);
        return InsideTestAxisCylinder(context, c1, c2, r2,
                                      ByAxis(cls - 1, InsideTestKind::AxisCylinderX, InsideTestKind::AxisCylinderY,
                                             InsideTestKind::AxisCylinderZ));
    }
    // For a tilted disc a sphere about the centre is enough, as long as the tested points lie in
    // the disc's plane: there the sphere cuts out exactly the disc.
    InsideTest *t = NewWith(context, InsideTestKind::Sphere, 4);
    if (t)
        Fill{Payload(t)} << *c << r2;
    return t;
}

InsideTest *InsideTestCylinder(RenderContext *context, const V3 *c, const V3 *axis, double r)
{
    const int cls = NormalClass(axis);
    if (cls >= 1 && cls <= 3) {
        double c1, c2;
        OffAxis(*c, cls - 1, &c1, &c2);
        return InsideTestAxisCylinder(context, c1, c2, r * r,
                                      ByAxis(cls - 1, InsideTestKind::AxisCylinderX, InsideTestKind::AxisCylinderY,
                                             InsideTestKind::AxisCylinderZ));
    }
    // Slot 7 is not filled here; it is the place of the length that a capped cylinder adds.
    InsideTest *t = NewWith(context, InsideTestKind::Cylinder, 8);
    if (t)
        Fill{Payload(t)} << *c << *axis << r * r;
    return t;
}

// The space between a plane through A and one through B. Both normals must point in the same
// general sense. Planes within about 0.81 degrees of parallel are merged into a slab with the
// direction of the first.
InsideTest *InsideTestWedge(RenderContext *context, const V3 *A, const V3 *n1, const V3 *B, const V3 *n2)
{
    const V3 m1 = Unit(*n1), m2 = Unit(*n2);
    if (VecDot(&m1, &m2) + 0.0001 >= 1.0) {
        V3 ab;
        VecSub(&ab, A, B);
        // The distance is signed and comes out negative if the normal points from B to A;
        // InsideTestSlab puts that right.
        return InsideTestSlab(context, A, &m1, VecDot(&m1, &ab));
    }
    InsideTest *t = NewWith(context, InsideTestKind::Wedge, 8);
    // The unscaled normals are stored with offsets of the same scale; the unit copies served only
    // the comparison.
    if (t)
        Fill{Payload(t)} << *n1 << *n2 << VecDot(n1, A) << VecDot(n2, B);
    return t;
}

namespace {

// g and h with the dominant coordinate of f set to 0, g less its part along h.
int Flatten(const V3 *f, V3 *g, V3 *h)
{
    // The axis is fixed from f before g and h are changed, and it is returned because the caller
    // needs the same one for its kind and coordinates.
    const int axis = DominantAxis(f);
    Coord(*g, axis) = 0.0;
    Coord(*h, axis) = 0.0;
    // Dropping a coordinate can spoil the right angle between g and h. Removing from g its part
    // along h restores it in two dimensions, so that g . x is constant along the edge: g = (1, 1)
    // with h = (1, 0) becomes (0, 1). A zero h gives no direction, and g stays as it is.
    if (VecLengthSq(h) > 0.0)
        VecRejectDir(g, g, h);
    return axis;
}

}  // namespace

// The half-plane on a face with normal f whose edge passes through q along h, on the side of g.
// The part of g along f is removed first, while all three coordinates are still there.
InsideTest *InsideTestHalfPlane(RenderContext *context, const V3 *q, const V3 *g, const V3 *h, const V3 *f)
{
    V3 gg = *g, hh = *h;
    if (VecLengthSq(f) > 0.0)
        VecRejectDir(&gg, &gg, f);
    const int axis = Flatten(f, &gg, &hh);
    InsideTest *t = NewWith(context, ByAxis(axis, InsideTestKind::HalfPlaneYZ, InsideTestKind::HalfPlaneXZ,
                                            InsideTestKind::HalfPlaneXY),
                            3);
    if (!t)
        return nullptr;
    double a, b;
    OffAxis(gg, axis, &a, &b);
    // The dropped coordinate of gg is 0, so q adds nothing from it to the offset.
    Fill{Payload(t)} << a << b << VecDot(q, &gg);
    return t;
}

// The strip on a face between the edge through q along h and the parallel edge through q + g.
InsideTest *InsideTestStrip(RenderContext *context, const V3 *q, const V3 *g, const V3 *h, const V3 *f)
{
    V3 gg = *g, hh = *h;
    const int axis = Flatten(f, &gg, &hh);
    InsideTest *t =
        NewWith(context, ByAxis(axis, InsideTestKind::StripYZ, InsideTestKind::StripXZ, InsideTestKind::StripXY), 4);
    if (!t)
        return nullptr;
    // After Flatten the length of gg is the width of the strip, not the length of g. For g = (3,
    // 4) and h = (1, 0) only (0, 4) is left, so w is 4 and the unit normal is (0, 1).
    const double w = VecNormalizeKeepZero(&gg);
    double a, b;
    OffAxis(gg, axis, &a, &b);
    const double e1 = VecDot(q, &gg);
    Fill{Payload(t)} << a << b << e1 << e1 + w;
    return t;
}

// The parallelogram at q with sides fa * g and fb * h, tested as two crossing strips in the
// projection. It follows InsideTestParallelogram, with k1 square to h and k2 square to g.
InsideTest *InsideTestQuad2D(RenderContext *context, const V3 *q, const V3 *g, const V3 *h, const V3 *f, double fa,
                             double fb)
{
    V3 gg = *g, hh = *h;
    const int axis = DominantAxis(f);
    Coord(gg, axis) = 0.0;
    Coord(hh, axis) = 0.0;
    // The lengths are taken after the projection, which shortens sides that lean towards the
    // dropped axis. The limits must be in projected units like the tested coordinates.
    const double lg = VecNormalizeKeepZero(&gg), lh = VecNormalizeKeepZero(&hh);
    const double c = VecDot(&gg, &hh);
    V3 k1, k2, tmp;
    VecScale(&tmp, c, &hh);
    VecSub(&k1, &tmp, &gg);
    k1 = Unit(k1);
    VecScale(&tmp, c, &gg);
    VecSub(&k2, &tmp, &hh);
    k2 = Unit(k2);
    const double s = std::sqrt(std::fmax(0.0, 1.0 - c * c));
    const double lo1 = VecDot(&k1, q), lo2 = VecDot(&k2, q);
    InsideTest *t =
        NewWith(context, ByAxis(axis, InsideTestKind::QuadYZ, InsideTestKind::QuadXZ, InsideTestKind::QuadXY), 8);
    if (!t)
        return nullptr;
    double a1, b1, a2, b2;
    OffAxis(k1, axis, &a1, &b1);
    OffAxis(k2, axis, &a2, &b2);
    // With g = (4, 0), h = (0, 2) and fa = 0.5 the sine is 1 and the first strip is 1 * 4 * 0.5 =
    // 2 wide.
    Fill{Payload(t)} << a1 << b1 << a2 << b2 << lo1 << lo2 << lo1 + s * lg * fa << lo2 + s * lh * fb;
    return t;
}

// Stores three linear functions of the projected point, one for each edge, followed by the full
// corners. In a proper triangle the functions add up to 1 and are the weights of p2, p1 and p0 in
// this order; inside the triangle none is negative.
InsideTest *InsideTestTriangle(RenderContext *context, const V3 *p0, const V3 *p1, const V3 *p2, const V3 *normal)
{
    const int axis = DominantAxis(normal);
    InsideTest *t = NewWith(
        context, ByAxis(axis, InsideTestKind::TriangleYZ, InsideTestKind::TriangleXZ, InsideTestKind::TriangleXY),
        kTriangleCornerSlot + 9);
    if (!t)
        return nullptr;
    double P[3][2];
    OffAxis(*p0, axis, &P[0][0], &P[0][1]);
    OffAxis(*p1, axis, &P[1][0], &P[1][1]);
    OffAxis(*p2, axis, &P[2][0], &P[2][1]);
    // The function that is 0 on the edge A B and 1 at C.
    auto edge = [](const double *A, const double *B, const double *C, double out[3]) {
        // Twice the signed area of A, B, C. Dividing by it makes the function positive on the side
        // of C for either winding.
        const double D = (B[0] - A[0]) * (C[1] - A[1]) - (B[1] - A[1]) * (C[0] - A[0]);
        if (D == 0.0) {
            // A degenerate triangle holds no point.
            out[0] = 0.0, out[1] = 0.0, out[2] = 1.0;
            return;
        }
        // For A = (0, 0), B = (4, 0) and C = (0, 2) D is 8 and out is (0, 0.5, 0), which gives 0
        // along A B and 1 at C.
        out[0] = -(B[1] - A[1]) / D;
        out[1] = (B[0] - A[0]) / D;
        out[2] = out[0] * A[0] + out[1] * A[1];
    };
    double *p = Payload(t);
    edge(P[0], P[1], P[2], p);
    edge(P[0], P[2], P[1], p + 3);
    edge(P[1], P[2], P[0], p + 6);
    const V3 *corners[3] = {p0, p1, p2};
    for (int k = 0; k < 3; ++k) {
        p[kTriangleCornerSlot + 3 * k] = corners[k]->x;
        p[kTriangleCornerSlot + 3 * k + 1] = corners[k]->y;
        p[kTriangleCornerSlot + 3 * k + 2] = corners[k]->z;
    }
    return t;
}

// A cut by one or two planes through q, reduced to half-planes on the face with normal f. Modes 3
// and 4 use n1 alone. Otherwise both must hold, and mode 1 inverts the pair, so that a point
// passes if it fails at least one of them.
InsideTest *InsideTestCut2D(RenderContext *context, const V3 *q, const V3 *f, const V3 *n1, const V3 *n2, int mode)
{
    V3 h1;
    // The cutting plane meets the face in a line square to both normals, and that is the edge
    // direction the half-plane needs.
    VecCross(&h1, f, n1);
    InsideTest *first = InsideTestHalfPlane(context, q, n1, &h1, f);
    if (!first || mode == 3 || mode == 4)
        return first;
    V3 h2;
    VecCross(&h2, f, n2);
    InsideTest *second = InsideTestHalfPlane(context, q, n2, &h2, f);
    if (!second)
        return nullptr;
    // The members are joined before the group is made, because the group takes over only the head
    // of the list.
    first->next = second;
    InsideTest *group = InsideTestGroup(context, InsideTestKind::All, first);
    if (group && mode == 1)
        group->invert = 1;
    return group;
}

// The same cut for points in space, built from half-spaces. Modes 1 and 3 act as in
// InsideTestCut2D.
InsideTest *InsideTestPlanes(RenderContext *context, const V3 *q, const V3 *n1, const V3 *n2, int mode)
{
    if (mode == 3)
        return InsideTestHalfSpace(context, q, n1);
    // In this mode n2 is not a direction but the point through which the plane with normal n1
    // passes.
    if (mode == 4)
        return InsideTestHalfSpace(context, n2, n1);
    InsideTest *first = InsideTestHalfSpace(context, q, n1);
    InsideTest *second = first ? InsideTestHalfSpace(context, q, n2) : nullptr;
    if (!second)
        return nullptr;
    first->next = second;
    InsideTest *group = InsideTestGroup(context, InsideTestKind::All, first);
    if (group && mode == 1)
        group->invert = 1;
    return group;
}

// Fills slots 0 to 5 and leaves 6 and 7 for height bounds, which a caller has to give in the scale
// of the stored axis. With x = 4 the axis is stored at twice its length.
InsideTest *InsideTestCone(RenderContext *context, const V3 *c, const V3 *a, double x)
{
    InsideTest *t = NewWith(context, InsideTestKind::DoubleCone, 8);
    if (!t)
        return nullptr;
    // a / sqrt(1 / x) = a sqrt(x); a cone value of 0 gives a zero axis, an
    // empty solid.
    V3 scaled;
    VecScale(&scaled, x > 0.0 ? std::sqrt(x) : 0.0, a);
    Fill{Payload(t)} << *c << scaled;
    return t;
}

// Keeps the squared ratio and s2 * s2 in place of two divisions per point; for s1 = 2 and s2 = 1
// these are 0.25 and 1. A zero s1 gives ratio 0, not an infinite value. The last two of the 16
// slots are left for height bounds along the unscaled axis.
InsideTest *InsideTestEllipticCone(RenderContext *context, const V3 *c, const V3 *a, const V3 *u, const V3 *v,
                                   double s1, double s2)
{
    InsideTest *t = NewWith(context, InsideTestKind::EllipticDoubleCone, 16);
    if (t)
        Fill{Payload(t)} << *c << *a << *u << *v << (s1 != 0.0 ? (s2 / s1) * (s2 / s1) : 0.0) << s2 * s2;
    return t;
}

// The equation is scaled by s1 * s1, which leaves one coefficient at 1, so the ratio and the
// right-hand side are all that is stored. For s1 = 2 and s2 = 4 they are 0.25 and 4.
InsideTest *InsideTestSpheroid(RenderContext *context, const V3 *c, const V3 *a, double s1, double s2)
{
    InsideTest *t = NewWith(context, InsideTestKind::Spheroid, 8);
    if (t)
        Fill{Payload(t)} << *c << *a << (s2 != 0.0 ? (s1 / s2) * (s1 / s2) : 0.0) << s1 * s1;
    return t;
}

// Here c is an array of four vectors, the centre followed by three axes, and not a single point.
InsideTest *InsideTestEllipsoid(RenderContext *context, const V3 *c, double s1, double s2, double s3)
{
    InsideTest *t = NewWith(context, InsideTestKind::Ellipsoid, 15);
    if (t)
        Fill{Payload(t)} << c[0] << c[1] << c[2] << c[3] << (s2 != 0.0 ? (s1 / s2) * (s1 / s2) : 0.0)
                         << (s3 != 0.0 ? (s1 / s3) * (s1 / s3) : 0.0) << s1 * s1;
    return t;
}

// Has the layout of the spheroid plus slots 8 and 9, which are left for the height bounds of a
// closed body.
InsideTest *InsideTestQuadric(RenderContext *context, const V3 *c, const V3 *a, double s1, double s2)
{
    InsideTest *t = NewWith(context, InsideTestKind::Quadric, 10);
    if (t)
        Fill{Payload(t)} << *c << *a << (s2 != 0.0 ? (s1 / s2) * (s1 / s2) : 0.0) << s1 * s1;
    return t;
}

// Reads four vectors from c as the ellipsoid does. Slots 15 and 16 stay free for the height
// bounds.
InsideTest *InsideTestGeneralQuadric(RenderContext *context, const V3 *c, double s1, double s2, double s3)
{
    InsideTest *t = NewWith(context, InsideTestKind::GeneralQuadric, 17);
    if (t)
        Fill{Payload(t)} << c[0] << c[1] << c[2] << c[3] << (s2 != 0.0 ? (s1 / s2) * (s1 / s2) : 0.0)
                         << (s3 != 0.0 ? (s1 / s3) * (s1 / s3) : 0.0) << s1 * s1;
    return t;
}

namespace {

// Fills (first, second, slope) triples from 2-D points: the slope is the
// change of the first coordinate per unit of the second along the edge to
// the next vertex, left 0 when that edge does not change the second.
void FillSlopes(double *vertices, int n, int slopeSlot, int firstSlot, int secondSlot)
{
    for (int i = n - 1; i >= 0; --i) {
        // The remainder joins the last vertex to the first and so closes the ring.
        const double *a = vertices + 3 * i, *b = vertices + 3 * ((i + 1) % n);
        const double d2 = b[secondSlot] - a[secondSlot];
        if (d2 != 0.0)
            vertices[3 * i + slopeSlot] = (b[firstSlot] - a[firstSlot]) / d2;
    }
}

}  // namespace

// Stores three doubles per vertex: the two projected coordinates, and in the place of the dropped
// one the slope of the edge to the next vertex. An empty ring gives null, which callers treat like
// a failed allocation.
InsideTest *InsideTestPolygon(RenderContext *context, const V3 *points, int n, const V3 *normal)
{
    if (n < 1)
        return nullptr;
    const int axis = DominantAxis(normal);
    InsideTest *t = NewWith(
        context, ByAxis(axis, InsideTestKind::PolygonYZ, InsideTestKind::PolygonXZ, InsideTestKind::PolygonXY), 3 * n);
    if (!t)
        return nullptr;
    auto *staged = static_cast<V3 *>(BudgetAlloc(context, sizeof(V3) * n));
    if (!staged)
        return nullptr;
    const V3 unit = Unit(*normal);
    staged[0] = points[0];
    // Brings the vertices into the plane through points[0], so a slightly warped ring is projected
    // from one flat face. PointToPlane gets the unit normal for this.
    for (int i = 1; i < n; ++i)
        PointToPlane(&staged[i], &points[i], &points[0], &unit);
    double *v = Payload(t);
    for (int i = 0; i < n; ++i) {
        v[3 * i] = staged[i].x;
        v[3 * i + 1] = staged[i].y;
        v[3 * i + 2] = staged[i].z;
    }
    BudgetFree(context, staged, sizeof(V3) * n);
    const int first = axis == 0 ? 1 : 0, second = axis == 2 ? 1 : 2;
    // The dropped coordinate gives up its slot to the slope. It has to be cleared first, or edges
    // skipped by FillSlopes would keep a coordinate as their slope.
    for (int i = 0; i < n; ++i)
        v[3 * i + axis] = 0.0;
    FillSlopes(v, n, axis, first, second);
    // The index of the last vertex is stored, which lets 16 bits serve rings of up to 65536
    // vertices.
    t->count = static_cast<uint16_t>(n - 1);
    return t;
}

// An endless prism along direction over the ring. The vertices are kept in a plane frame u, v with
// points[0] as origin, so a tested point has to be taken into the same frame first.
InsideTest *InsideTestPolygonPrism(RenderContext *context, const V3 *points, int n, const V3 *direction)
{
    if (n < 1)
        return nullptr;
    InsideTest *t = InsideTestNew(context, InsideTestKind::PolygonPrism, sizeof(InsidePolygonPrism));
    if (!t)
        return nullptr;
    auto *p = static_cast<InsidePolygonPrism *>(t->payload);
    if (!(p->vertices = PoolNew<double>(context, &context->mainPool, 3 * static_cast<size_t>(n))))
        return nullptr;
    p->origin = points[0];
    PerpendicularPair(direction, &p->u, &p->v);
    for (int i = 0; i < n; ++i) {
        V3 d;
        VecSub(&d, &p->origin, &points[i]);
        p->vertices[3 * i] = VecDot(&p->u, &d);
        p->vertices[3 * i + 1] = VecDot(&p->v, &d);
    }
    // Slot 2 is still 0 from the cleared arena, as FillSlopes needs.
    FillSlopes(p->vertices, n, 2, 0, 1);
    t->count = static_cast<uint16_t>(n - 1);
    return t;
}

// An endless prism over a closed B-spline with the given control points. Depending on the settings
// it becomes a polygon prism over the tessellated curve or keeps the curve as Bezier pieces.
InsideTest *InsideTestCurvePrism(RenderContext *context, const V3 *points, int n, const V3 *direction)
{
    if (n < 1)
        return nullptr;
    const int level = MeshSubdivisionLevel(context);
    if (context->settings.renderMode == RENDER_GREY || (context->settings.flags & RS_TESSELLATE)) {
        const size_t count = static_cast<size_t>(n) * level;
        auto *tessellated = static_cast<V3 *>(BudgetAlloc(context, sizeof(V3) * count));
        if (!tessellated)
            return nullptr;
        const int made = BSplineTessellate(tessellated, points, n, level, 1);
        // If the tessellation reports no count, the full n * level points are used.
        InsideTest *t = InsideTestPolygonPrism(context, tessellated, made > 0 ? made : static_cast<int>(count),
                                               direction);
        // The prism has copied the points into its own frame, so the buffer can go, also when t is
        // null. The size must equal the one allocated.
        BudgetFree(context, tessellated, sizeof(V3) * count);
        return t;
    }
    InsideTest *t = InsideTestNew(context, InsideTestKind::CurvePrism, sizeof(InsideCurvePrism));
    if (!t)
        return nullptr;
    auto *c = static_cast<InsideCurvePrism *>(t->payload);
    // Neighbouring pieces share an end point, so n pieces need 3n + 1 points: 13 for n = 4.
    const size_t chain = 3 * static_cast<size_t>(n) + 1;
    if (!(c->points = PoolNew<double>(context, &context->mainPool, 3 * chain)))
        return nullptr;
    c->origin = points[0];
    PerpendicularPair(direction, &c->u, &c->v);
    // Uses the origin and the frame, so these must be set before the first call. The third double
    // of each point stays 0.
    auto put = [c](size_t index, const V3 &p) {
        V3 d;
        VecSub(&d, &c->origin, &p);
        c->points[3 * index] = VecDot(&c->u, &d);
        c->points[3 * index + 1] = VecDot(&c->v, &d);
    };
    for (int i = 0; i < n; ++i) {
        V3 b0, b1, b2, b3;
        // Four successive control points define a piece; the remainders wrap round the end of the
        // list and close the curve.
        BSplineToBezier(&b0, &b1, &b2, &b3, &points[i], &points[(i + 1) % n], &points[(i + 2) % n],
                        &points[(i + 3) % n]);
        // Later pieces start at the b3 already stored by the piece before, so b0 is written once.
        if (i == 0)
            put(0, b0);
        put(3 * static_cast<size_t>(i) + 1, b1);
        put(3 * static_cast<size_t>(i) + 2, b2);
        put(3 * static_cast<size_t>(i) + 3, b3);
    }
    // The index of the last point, not the number of points. The test's own count holds the last
    // subdivision step instead.
    c->count = 3 * n;
    t->count = static_cast<uint16_t>(level - 1);
    return t;
}
