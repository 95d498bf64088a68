// Surface normals on hand-made records: every curved kind's normal must be
// unit length and along the gradient of the surface's implicit function at
// a point on it; planes keep or recompute the intersection's cosine; the
// triangles blend their corner normals; the shading normal follows the bump.
#include "model/description.h"
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/trace/surface_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

double Dot(const V3 &a, const V3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Sub(const V3 &a, const V3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Add(const V3 &a, const V3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Mul(double s, const V3 &v) { return {s * v.x, s * v.y, s * v.z}; }
V3 Cross(const V3 &a, const V3 &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The vector must not be zero, since its length is the divisor. The side vectors below rely on
// this: no axis used there is parallel to (0.3, 1, 0.2), so their cross products do not vanish.
V3 Unit(const V3 &v) { return Mul(1.0 / std::sqrt(Dot(v, v)), v); }
double Length(const V3 &v) { return std::sqrt(Dot(v, v)); }

using Surface = std::function<double(const V3 &)>;

// Central differences along x, y and z. For a quadratic function the second-order terms cancel, so
// apart from rounding the result is exact whatever the step, and the curved surfaces below are all
// quadratic.
V3 Gradient(const Surface &f, const V3 &p)
{
    const double h = 1e-6;
    auto d = [&](const V3 &e) { return (f(Add(p, Mul(h, e))) - f(Sub(p, Mul(h, e)))) / (2 * h); };
    return {d({1, 0, 0}), d({0, 1, 0}), d({0, 0, 1})};
}

// A record filled by hand, its surface and a point on it.
struct Case {
    std::string name;
    // Several cases may share one record. The pointer was made from the derived type and keeps
    // that type's deleter, so holding it as the base still destroys it correctly.
    std::shared_ptr<RenderRecord> record;
    // Zero on the surface. The functions outlive CurvedCases, so they must capture their centre
    // and axes by value.
    Surface f;
    V3 point;
    // When false, only the line of the normal is checked and either sign passes, as for the
    // circular cones.
    bool outward;  // the normal points where f grows
};

template <class R>
std::shared_ptr<R> Make(uint8_t kind, const V3 &centre)
{
    auto r = std::make_shared<R>();
    r->kind = kind;
    r->centre = centre;
    return r;
}

class SurfaceNormals : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        context->scratchHit = &context->hits[0];
        context->bestHit = &context->hits[1];
        // A unit direction with three non-zero components, so that an error in one component of a
        // normal also shows in the cosine.
        context->ray.direction = Unit({0.2, -0.1, 1});
    }
    // The record through which the tests pass in the hit point, triangle index and weights, and
    // read back the cosine and side.
    HitRecord *Hit() { return context->bestHit; }
    std::unique_ptr<RenderContext> context;
};

std::vector<Case> CurvedCases()
{
    std::vector<Case> cases;
    const V3 M{0.5, -0.3, 6};
    // An orthonormal frame that is not lined up with the coordinate axes. e3 needs no scaling,
    // because the cross product of two perpendicular unit vectors already has length 1.
    const V3 e1 = Unit({1, 2, 0.5}), e2 = Unit(Cross(e1, {0, 0, 1})), e3 = Cross(e1, e2);

    auto sphere = Make<SphereRecord>(RK_SPHERE, M);
    // The reciprocal of radius 2, which matches the 4 subtracted in the surface function and the 2
    // that scales the point's offset.
    sphere->inverseRadius = 0.5;
    cases.push_back({"sphere", sphere, [M](const V3 &p) { return Dot(Sub(p, M), Sub(p, M)) - 4; },
                     Add(M, Mul(2, Unit({-1, 0.5, -2}))), true});

    // Cylinders of radius 1.5: general axis, along z, in the xz plane.
    for (auto [kind, axis] : {std::pair<uint8_t, V3>{RK_CYLINDER, e1}, {RK_CYLINDER + 3, {0, 0, 1}},
                              {RK_CYLINDER + 5, Unit({0.6, 0, 0.8})}}) {
        auto c = Make<CylinderRecord>(kind, M);
        c->axis = axis;
        c->inverseRadius = 1.0 / 1.5;
        c->radiusSq = 2.25;
        // A unit vector perpendicular to the axis, so the point lies exactly 1.5 from it. The
        // offset has squared length 0.49 + 2.25, and taking off the axial 0.49 and the 2.25 leaves
        // zero.
        const V3 side = Unit(Cross(axis, {0.3, 1, 0.2}));
        cases.push_back({"cylinder " + std::to_string(kind), c,
                         [M, axis](const V3 &p) {
                             const V3 q = Sub(p, M);
                             return Dot(q, q) - Dot(q, axis) * Dot(q, axis) - 2.25;
                         },
                         Add(M, Add(Mul(0.7, axis), Mul(1.5, side))), true});
    }

    // Elliptic cylinder u^2 / a^2 + v^2 / b^2 = 1, a = 2, b = 1.
    auto ec = Make<EllipticCylinderRecord>(RK_ELLIPTIC_CYLINDER, M);
    ec->major = e1, ec->minor = e2, ec->majorSq = 4, ec->minorSq = 1;
    // The gradient is along (u / 4, v), or (u, 4v) after multiplying by a^2. The minor axis
    // therefore carries a^2 / b^2 = 4 while the major axis stays a unit vector.
    ec->scaledMinor = Mul(4.0, e2);
    ec->productSq = 4;
    // The angles fall in the first, second and third quadrants, so the offsets along the two axes
    // take the signs ++, -+ and --. The shift of 0.3 along e3 runs parallel to the cylinder and
    // leaves the surface function unchanged.
    for (double angle : {0.4, 2.5, 4.0})
        cases.push_back({"elliptic cylinder at " + std::to_string(angle), ec,
                         [M, e1, e2](const V3 &p) {
                             const V3 q = Sub(p, M);
                             return Dot(q, e1) * Dot(q, e1) / 4 + Dot(q, e2) * Dot(q, e2) - 1;
                         },
                         Add(M, Add(Add(Mul(2 * std::cos(angle), e1), Mul(std::sin(angle), e2)), Mul(0.3, e3))),
                         true});

    // Circular cones |p|^2 = k (p . A)^2 with tan 0.5, on both nappes.
    for (auto [kind, axis] : {std::pair<uint8_t, V3>{RK_CONE, e1}, {RK_CONE + 1, {1, 0, 0}},
                              {RK_CONE + 4, Unit({0.6, 0.8, 0})}}) {
        auto k = Make<ConeRecord>(kind, M);
        // One plus the squared tangent, 1 + 0.25. A point at height h is |h| / 2 from the axis, so
        // its squared distance from the apex is 1.25 h^2, which for h = 1.5 makes 2.8125 on both
        // sides of the equation.
        k->k = 1.25;
        k->axis = axis;
        k->tangent = 0.5;
        k->scaledAxis = Mul(std::sqrt(1.25), axis);
        const V3 side = Unit(Cross(axis, {0.3, 1, 0.2}));
        // The sign of h chooses the nappe. The offset to the side uses |h|, so at -0.8 the point
        // is 0.4 away from the axis and still on the cone.
        for (double h : {1.5, -0.8})
            cases.push_back({"cone " + std::to_string(kind) + " at " + std::to_string(h), k,
                             [M, axis](const V3 &p) {
                                 const V3 q = Sub(p, M);
                                 return Dot(q, q) - 1.25 * Dot(q, axis) * Dot(q, axis);
                             },
                             Add(M, Add(Mul(h, axis), Mul(std::fabs(h) * 0.5, side))), false});
    }

    // Elliptic cone v^2 / b^2 + w^2 / d^2 = u^2 along the axis, b^2 = 2, d^2 = 3.
    auto cone = Make<EllipticConeRecord>(RK_ELLIPTIC_CONE, M);
    cone->axis = e1, cone->major = e2, cone->minor = e3;
    // The gradient is along (-u, v / 2, w / 3). Multiplied by 3 it becomes (-3u, 1.5v, w), so the
    // third axis needs no scaled copy.
    cone->g1 = Mul(-3, e1), cone->g2 = Mul(1.5, e2);
    cases.push_back({"elliptic cone", cone,
                     [M, e1, e2, e3](const V3 &p) {
                         const V3 q = Sub(p, M);
                         const double u = Dot(q, e1), v = Dot(q, e2), w = Dot(q, e3);
                         return v * v / 2 + w * w / 3 - u * u;
                     },
                     Add(M, Add(Mul(1.2, e1), Add(Mul(1.2 * std::sqrt(2.0) * std::cos(1.0), e2),
                                                  Mul(1.2 * std::sqrt(3.0) * std::sin(1.0), e3)))),
                     true});

    // Ellipsoid u^2/a^2 + v^2/b^2 + w^2/c^2 = 1 and general hyperboloid
    // v^2/q^2 + w^2/r^2 = 1 + u^2/c^2 over one frame.
    auto ellipsoid = Make<TriaxialRecord>(RK_ELLIPSOID, M);
    ellipsoid->axes[0] = e1, ellipsoid->axes[1] = e2, ellipsoid->axes[2] = e3;
    const double a2 = 4, b2 = 1, c2 = 2.25;
    // The gradient (u / a^2, v / b^2, w / c^2) times c^2 leaves w with factor 1, and the other two
    // axes get 2.25 / 4 = 0.5625 and 2.25. The point's fractions satisfy 0.36 + 0.2304 + 0.4096 =
    // 1.
    ellipsoid->g1 = Mul(c2 / a2, e1), ellipsoid->g2 = Mul(c2 / b2, e2);
    cases.push_back({"ellipsoid", ellipsoid,
                     [=](const V3 &p) {
                         const V3 q = Sub(p, M);
                         const double u = Dot(q, e1), v = Dot(q, e2), w = Dot(q, e3);
                         return u * u / a2 + v * v / b2 + w * w / c2 - 1;
                     },
                     Add(M, Add(Mul(2 * 0.6, e1), Add(Mul(1 * 0.48, e2), Mul(1.5 * 0.64, e3)))), true});
    auto hyper = Make<TriaxialRecord>(RK_GENERAL_HYPERBOLOID, M);
    hyper->axes[0] = e1, hyper->axes[1] = e2, hyper->axes[2] = e3;
    const double hc2 = 2, hq2 = 1, hr2 = 4;
    // The same scaling with r^2 = 4: the gradient (-u / 2, v, w / 4) becomes (-2u, 4v, w). The
    // minus sign belongs to the axis along which the surface opens.
    hyper->g1 = Mul(-hr2 / hc2, e1), hyper->g2 = Mul(hr2 / hq2, e2);
    // The factor by which the waist ellipse has grown at u = 0.7, where u^2 = 0.49. The point then
    // has v = s cos 2 and w = 2 s sin 2, so v^2 + w^2 / 4 equals s^2.
    const double s = std::sqrt(1 + 0.49 / hc2);
    cases.push_back({"general hyperboloid", hyper,
                     [=](const V3 &p) {
                         const V3 q = Sub(p, M);
                         const double u = Dot(q, e1), v = Dot(q, e2), w = Dot(q, e3);
                         return v * v / hq2 + w * w / hr2 - u * u / hc2 - 1;
                     },
                     Add(M, Add(Mul(0.7, e1), Add(Mul(s * std::cos(2.0), e2), Mul(2 * s * std::sin(2.0), e3)))),
                     true});

    // Spheroid (axis half-length a = 2, radius b = 1) and hyperboloid (axial
    // scale c^2 = 2, waist q^2 = 1) about a general axis, along y and in the
    // yz plane; the axis classes 1 to 3 hold 1 plus the factor on the axis.
    for (auto [kind, axis] : {std::pair<uint8_t, V3>{RK_SPHEROID, e1}, {RK_SPHEROID + 2, {0, 1, 0}},
                              {RK_SPHEROID + 6, Unit({0, 0.6, 0.8})}, {RK_HYPERBOLOID, e1},
                              {RK_HYPERBOLOID + 2, {0, 1, 0}}, {RK_HYPERBOLOID + 6, Unit({0, 0.6, 0.8})}}) {
        // Tells the two families apart by order alone: the hyperboloid kinds in the list must stay
        // below RK_SPHEROID.
        const bool spheroid = kind >= RK_SPHEROID;
        auto q = Make<AxialQuadricRecord>(kind, M);
        q->axis = axis;
        // Half the gradient is the offset r plus this vector times (r . axis). The offset already
        // holds the axial part once, so the factor is the wanted one minus 1: 1/4 - 1 = -0.75 for
        // the spheroid and -1/2 - 1 = -1.5 for the hyperboloid.
        q->axisTerm = Mul(spheroid ? 1.0 / 4 - 1 : -(1.0 / 2 + 1), axis);
        // The last decimal digit of the kind carries the axis class, and 2 is the axis along y.
        // There the stored value becomes the whole factor on the y offset, 0.25 for the spheroid
        // and -0.5 for the hyperboloid.
        if (kind % 10 == 2)
            q->axisTerm.y += 1;
        const V3 side = Unit(Cross(axis, {0.3, 1, 0.2}));
        const double h = 0.9;
        // The distance from the axis at height 0.9 that solves the surface equation: sqrt(1 -
        // 0.2025) = 0.893 for the spheroid and sqrt(1 + 0.405) = 1.185 for the hyperboloid.
        const double radius = spheroid ? std::sqrt(1 - h * h / 4) : std::sqrt(1 + h * h / 2);
        cases.push_back({(spheroid ? "spheroid " : "hyperboloid ") + std::to_string(kind), q,
                         [M, axis, spheroid](const V3 &p) {
                             const V3 r = Sub(p, M);
                             const double a = Dot(r, axis), rho2 = Dot(r, r) - a * a;
                             return spheroid ? rho2 + a * a / 4 - 1 : rho2 - a * a / 2 - 1;
                         },
                         Add(M, Add(Mul(h, axis), Mul(radius, side))), true});
    }
    return cases;
}

TEST_F(SurfaceNormals, CurvedKindsGiveTheUnitGradientDirection)
{
    for (const Case &c : CurvedCases()) {
        SCOPED_TRACE(c.name);
        // Guards the test data: off the surface the gradient could point elsewhere, and a mismatch
        // would say nothing about the normal.
        ASSERT_NEAR(c.f(c.point), 0.0, 1e-9) << "the point must lie on the surface";
        Hit()->point = c.point;
        SetHitNormal(context.get(), c.record.get());
        const V3 N = context->normal;
        EXPECT_NEAR(Length(N), 1.0, 1e-9);
        // Both vectors have unit length, so this is the cosine of the angle between them, and 1 or
        // -1 means parallel.
        const double along = Dot(N, Unit(Gradient(c.f, c.point)));
        // Looser than the length check, because the numeric gradient divides rounding errors by a
        // small step.
        EXPECT_NEAR(std::fabs(along), 1.0, 1e-6);
        if (c.outward) {
            EXPECT_GT(along, 0.0);
        }
        EXPECT_DOUBLE_EQ(Hit()->cosine, Dot(N, context->ray.direction));
        // A positive cosine means that the normal points along the ray, as on a closed surface met
        // from inside.
        EXPECT_EQ(Hit()->side, Hit()->cosine > 0 ? 1 : -1);
    }
}

TEST_F(SurfaceNormals, SphereSidesSeenFromOutsideAndInside)
{
    auto sphere = Make<SphereRecord>(RK_SPHERE, {0, 0, 5});
    sphere->inverseRadius = 1.0;
    // The ray runs along +z through the centre of a sphere of radius 1. The normal is -z at the
    // near wall and +z at the far one, so the cosines are -1 and 1.
    context->ray.direction = {0, 0, 1};
    Hit()->point = {0, 0, 4};  // the near wall from the eye
    SetHitNormal(context.get(), sphere.get());
    EXPECT_EQ(Hit()->side, -1);
    EXPECT_DOUBLE_EQ(context->normal.z, -1.0);
    Hit()->point = {0, 0, 6};  // the far wall, met from inside
    SetHitNormal(context.get(), sphere.get());
    EXPECT_EQ(Hit()->side, 1);
}

TEST_F(SurfaceNormals, SpecialPoints)
{
    // A cone hit at its apex gets the axis.
    auto cone = Make<ConeRecord>(RK_CONE, {1, 2, 3});
    cone->axis = Unit({1, 1, 0});
    cone->scaledAxis = Mul(std::sqrt(1.25), cone->axis);
    cone->tangent = 0.5;
    // The point equals the record's centre, so the offset is zero and has no direction that could
    // be normalised.
    Hit()->point = {1, 2, 3};
    SetHitNormal(context.get(), cone.get());
    EXPECT_DOUBLE_EQ(context->normal.x, cone->axis.x);
    EXPECT_DOUBLE_EQ(context->normal.y, cone->axis.y);

    // An elliptic cylinder hit with p . U exactly 0: the unit offset from the
    // centre, axial part included.
    auto ec = Make<EllipticCylinderRecord>(RK_ELLIPTIC_CYLINDER, {0, 0, 5});
    ec->major = {1, 0, 0}, ec->minor = {0, 1, 0}, ec->scaledMinor = {0, 4, 0};
    // The offset from the centre is (0, 1, 1). It has no part along the major axis, and its length
    // sqrt(2) makes both remaining components sqrt(0.5).
    Hit()->point = {0, 1, 6};
    SetHitNormal(context.get(), ec.get());
    EXPECT_NEAR(context->normal.y, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(context->normal.z, std::sqrt(0.5), 1e-15);
}

TEST_F(SurfaceNormals, PlanesKeepTheIntersectionCosineInPerspective)
{
    auto plane = Make<PlaneRecord>(RK_PLANE + 3, {0, 0, 5});
    plane->normal = {0, 0, 1};
    struct {
        bool parallel;
        double stored;
        double cosine;
        int side;
    } cases[] = {
        {false, 0.25, 0.25, 1},       // the cosine of the intersection stays
        {false, -0.5, -0.5, -1},
        {false, 0.0, 0.0, 0},
        {true, 0.25, Dot({0, 0, 1}, Unit({0.2, -0.1, 1})), 1},  // recomputed as N . D
    };
    for (const auto &c : cases) {
        // The whole flag word is written for each case, so a parallel setting cannot carry over
        // into the next one.
        context->settings.flags = c.parallel ? uint32_t{RS_PARALLEL} : 0u;
        // The stored values differ on purpose from the true N . D, which is 1 / sqrt(1.05), about
        // 0.976. A recomputed cosine would therefore show in the perspective cases.
        Hit()->cosine = c.stored;
        SetHitNormal(context.get(), plane.get());
        EXPECT_DOUBLE_EQ(Hit()->cosine, c.cosine);
        EXPECT_EQ(Hit()->side, c.side);
        EXPECT_DOUBLE_EQ(context->normal.z, 1.0);
    }
}

TEST_F(SurfaceNormals, TrianglesBlendTheirCornerNormals)
{
    const V3 n[3] = {Unit({0, 0, 1}), Unit({1, 0, 1}), Unit({0, 1, 1})};
    // Corner weights as the inside test leaves them: w1 for the third
    // corner, w2 for the second, w3 for the first.
    double payload[12] = {};
    // The weights add up to 1, and all three differ, so mixing up two corners changes the blended
    // normal.
    payload[9] = 0.5, payload[10] = 0.3, payload[11] = 0.2;
    auto smooth = Make<SmoothTriangleRecord>(RK_SMOOTH_TRIANGLE + 3, {0, 0, 5});
    smooth->normals[0] = &n[0], smooth->normals[1] = &n[1], smooth->normals[2] = &n[2];
    smooth->testData = payload;
    SetHitNormal(context.get(), smooth.get());
    const V3 expected = Unit(Add(Add(Mul(0.2, n[0]), Mul(0.3, n[1])), Mul(0.5, n[2])));
    EXPECT_NEAR(context->normal.x, expected.x, 1e-15);
    EXPECT_NEAR(context->normal.y, expected.y, 1e-15);
    EXPECT_NEAR(context->normal.z, expected.z, 1e-15);

    // Triangle sets: two triangles over four points; the hit index counts
    // from the batch's first triangle.
    const V3 points[4] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 6}};
    // The first three numbers index into points. Triangle 1 uses points 1, 3 and 2 in that order,
    // so a corner's place in the triangle differs from its point number.
    const Triangle triangles[2] = {{{0, 1, 2}, 0, 0, 0, 0, 0}, {{1, 3, 2}, 0, 0, 0, 0, 0}};
    const V3 faces[2] = {{0, 0, -1}, Unit({-1, -1, 1})};
    // One normal per point rather than per triangle, so the smooth batch has to go through the
    // triangle's corner indices to reach them.
    const V3 pointNormals[4] = {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, Unit({1, 1, -1})};
    auto flat = Make<TriangleBatchRecord>(RK_TRIANGLE_BATCH, {0, 0, 0});
    flat->points = points, flat->triangles = triangles, flat->normals = faces;
    flat->sideFlag = 2;  // the batch's triangle count
    // Picks the second face, whose normal differs from the first; an index that was ignored would
    // give (0, 0, -1).
    Hit()->triangle = 1;
    SetHitNormal(context.get(), flat.get());
    EXPECT_DOUBLE_EQ(context->normal.x, faces[1].x);
    EXPECT_DOUBLE_EQ(context->normal.z, faces[1].z);

    auto vertex = Make<TriangleBatchRecord>(RK_SMOOTH_TRIANGLE_BATCH, {0, 0, 0});
    vertex->points = points, vertex->triangles = triangles, vertex->normals = pointNormals;
    vertex->sideFlag = 2;
    Hit()->s = 0.25, Hit()->t = 0.5;  // weights of corners 3 and 2 of triangle 1
    SetHitNormal(context.get(), vertex.get());
    // The first corner, point 1, takes what the two stored weights leave: 1 - 0.25 - 0.5 = 0.25.
    const V3 blend = Unit(
        Add(Add(Mul(0.25, pointNormals[1]), Mul(0.25, pointNormals[3])), Mul(0.5, pointNormals[2])));
    EXPECT_NEAR(context->normal.x, blend.x, 1e-15);
    EXPECT_NEAR(context->normal.y, blend.y, 1e-15);
    EXPECT_NEAR(context->normal.z, blend.z, 1e-15);
    EXPECT_EQ(Hit()->side, Dot(blend, context->ray.direction) > 0 ? 1 : -1);

    // An index outside the batch reads nothing and keeps the normal.
    Hit()->triangle = 2;
    // The flat batch has triangles 0 and 1 only. This call must follow the smooth one, because the
    // check compares with the blended normal which that call left in the context.
    SetHitNormal(context.get(), flat.get());
    EXPECT_NEAR(context->normal.x, blend.x, 1e-15);
}

TEST_F(SurfaceNormals, ShadingNormalFollowsTheBump)
{
    context->normal = {0, 0, -1};
    // Not the real N . D, which is about -0.976, so the checks can tell a copied cosine from a
    // recomputed one.
    Hit()->cosine = -0.8, Hit()->side = -1;
    // A marker value: without a bump the length must not be written.
    context->perturbedLength = 7.0;
    SetShadingNormal(context.get(), 0);
    EXPECT_DOUBLE_EQ(context->shadingNormal.z, -1.0);
    EXPECT_DOUBLE_EQ(context->shadingCosine, -0.8);
    EXPECT_EQ(context->shadingSide, -1);
    EXPECT_DOUBLE_EQ(context->perturbedLength, 7.0);  // left as it was

    // The bump is subtracted from the normal: (0, 0, -1) - (0.3, 0, -0.6) = (-0.3, 0, -0.4). Its
    // length is 0.5, and dividing by that gives (-0.6, 0, -0.8).
    context->bumpVector = {0.3, 0, -0.6};
    SetShadingNormal(context.get(), 1);
    EXPECT_NEAR(context->perturbedLength, std::sqrt(0.09 + 0.16), 1e-15);
    EXPECT_NEAR(Length(context->shadingNormal), 1.0, 1e-15);
    EXPECT_NEAR(context->shadingNormal.x, -0.6, 1e-15);
    EXPECT_DOUBLE_EQ(context->shadingCosine, Dot(context->shadingNormal, context->ray.direction));
    EXPECT_EQ(context->shadingSide, -1);

    // A bump equal to the normal leaves nothing to light with.
    context->bumpVector = context->normal;
    SetShadingNormal(context.get(), 1);
    EXPECT_EQ(context->perturbedLength, 0.0);
    EXPECT_EQ(Length(context->shadingNormal), 0.0);
    EXPECT_EQ(context->shadingCosine, 0.0);
    EXPECT_EQ(context->shadingSide, 0);
}

}  // namespace
