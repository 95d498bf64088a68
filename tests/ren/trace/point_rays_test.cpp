// Rays from a point: the nearest hit from an arbitrary origin for every
// surface kind (analytic cases, and a brute-force search along fans of rays
// for each quadric), the surface the ray leaves, the nearest of several
// records through the set-up's bounding-sphere hierarchy, and motion-blur
// copies. Records are filled by hand; clip tests and CSG members are
// hand-made too.
#include "model/description.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/inside_test.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/point_rays.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>

namespace {

// Two triangles in the plane z = 5: (0,0) (2,0) (0,2) and (2,0) (2,2) (0,2).
struct Triset {
    V3 points[4] = {{0, 0, 5}, {2, 0, 5}, {0, 2, 5}, {2, 2, 5}};
    Triangle triangles[2] = {{{0, 1, 2}, 0, 0, 0, 0, 0}, {{1, 3, 2}, 0, 0, 0, 0, 0}};
    TriangleBatchRecord record = MakeTriset({1, 1, 5}, 2.0, points, triangles, 2);  // bound (sqrt 2)^2
};

class PointRays : public TraceRays {
protected:
    // The records as the unbounded list, in order.
    void Use(std::initializer_list<RenderRecord *> records)
    {
        RenderRecord *head = nullptr, **link = &head;
        for (RenderRecord *r : records) {
            *link = r;
            link = &r->next;
        }
        *link = nullptr;
        context->unboundedRecords = head;
        context->sphereRoot = nullptr;
    }
    RenderRecord *Shoot(V3 origin, V3 direction, RenderRecord *skip = nullptr)
    {
        origin_ = origin;
        context->ray.direction = Unit(direction);
        return FindNearestHit(context.get(), skip, &origin_);
    }
    const HitRecord &Best() const { return *context->bestHit; }

    V3 origin_{};
};

TEST_F(PointRays, AnalyticHitsFromArbitraryOrigins)
{
    SphereRecord sphere = MakeSphere({1, 2, 3}, 2);
    PlaneRecord plane = MakePlane({0, 1, 0}, {0, 2, 0});
    CylinderRecord cylinder = MakeCylinder({2, 0, 0}, {0, 0, 1}, 1);
    ConeRecord cone = MakeCone({0, 0, 2}, {0, 0, 1});
    TriaxialRecord ellipsoid = MakeEllipsoid({0, 1, 0}, 3, 2, 1);
    Triset triset;
    const double r2 = std::sqrt(2.0);
    const struct {
        const char *what;
        RenderRecord *record;
        V3 origin, direction;
        double distance;
        V3 point;
    } cases[] = {
        {"sphere ahead", &sphere, {1, 2, -5}, {0, 0, 1}, 6, {1, 2, 1}},
        {"sphere around the origin", &sphere, {1, 2, 3}, {1, 0, 0}, 2, {3, 2, 3}},
        {"sphere, oblique", &sphere, {-3, -2, 3}, {1, 1, 0}, 4 * r2 - 2, {1 - r2, 2 - r2, 3}},
        {"plane", &plane, {3, -1, 4}, {0, 1, 0}, 3, {3, 2, 4}},
        {"plane, oblique and from above", &plane, {3, 5, 4}, {1, -1, 0}, 3 * r2, {6, 2, 4}},
        {"cylinder", &cylinder, {-3, 0, 5}, {1, 0, 0}, 4, {1, 0, 5}},
        {"cylinder from inside", &cylinder, {2, 0, -7}, {0, 1, 0}, 1, {2, 1, -7}},
        {"cone", &cone, {-5, 0, 5}, {1, 0, 0}, 2, {-3, 0, 5}},
        {"cone, lower nappe", &cone, {0, -5, -1}, {0, 1, 0}, 2, {0, -3, -1}},
        {"ellipsoid along its long axis", &ellipsoid, {-10, 1, 0}, {1, 0, 0}, 7, {-3, 1, 0}},
        {"ellipsoid from above", &ellipsoid, {0, 1, 4}, {0, 0, -1}, 3, {0, 1, 1}},
        {"triset, first triangle", &triset.record, {0.5, 0.5, 1}, {0, 0, 1}, 4, {0.5, 0.5, 5}},
        {"triset, second triangle from behind", &triset.record, {1.5, 1.5, 9}, {0, 0, -1}, 4, {1.5, 1.5, 5}},
    };
    for (const auto &c : cases) {
        Use({c.record});
        EXPECT_EQ(Shoot(c.origin, c.direction), c.record) << c.what;
        EXPECT_NEAR(Best().distance, c.distance, 1e-9) << c.what;
        EXPECT_NEAR(Best().point.x, c.point.x, 1e-9) << c.what;
        EXPECT_NEAR(Best().point.y, c.point.y, 1e-9) << c.what;
        EXPECT_NEAR(Best().point.z, c.point.z, 1e-9) << c.what;
        EXPECT_GT(Best().rootCode, 0) << c.what;
    }
    // Misses: away from the sphere, parallel to the plane, along the
    // cylinder's axis, beside the triangles.
    const struct {
        RenderRecord *record;
        V3 origin, direction;
    } misses[] = {
        {&sphere, {1, 2, -5}, {0, 0, -1}}, {&plane, {0, 0, 0}, {1, 0, 1}},
        {&cylinder, {2.5, 0, 0}, {0, 0, 1}}, {&triset.record, {3, 0.5, 1}, {0, 0, 1}},
    };
    for (const auto &m : misses) {
        Use({m.record});
        EXPECT_EQ(Shoot(m.origin, m.direction), nullptr) << m.record->kind;
    }
}

TEST_F(PointRays, TrianglesReportIndexAndWeights)
{
    Triset triset;
    Use({&triset.record});
    ASSERT_EQ(Shoot({0.5, 0.25, 0}, {0, 0, 1}), &triset.record);
    EXPECT_EQ(Best().triangle, 0);
    EXPECT_NEAR(Best().s, 0.25, 1e-12);   // weight of (2, 0)
    EXPECT_NEAR(Best().t, 0.125, 1e-12);  // weight of (0, 2)
    ASSERT_EQ(Shoot({1.5, 1.75, 0}, {0, 0, 1}), &triset.record);
    EXPECT_EQ(Best().triangle, 1);
    // Outside the bounding sphere of the set nothing is tested.
    EXPECT_EQ(Shoot({5, 5, 0}, {0, 0, 1}), nullptr);
}

TEST_F(PointRays, EveryQuadricKindMatchesABruteForceSearch)
{
    EllipticCylinderRecord ec = MakeEllipticCylinder({0.3, -0.2, 1});
    CylinderRecord cyl = MakeCylinder({0.2, 0, 1}, {1, 0.3, 0.2}, 1.5);
    ConeRecord cone = MakeCone({0.1, 0.2, 3}, {1, 0.2, 0});
    EllipticConeRecord econe = MakeEllipticCone({0.2, 0, 2});
    AxialQuadricRecord hyp = MakeAxialQuadric(RK_HYPERBOLOID, {0, 0.1, 1}, {0.1, 1, 0}, 2, 1, 1);
    AxialQuadricRecord sph = MakeAxialQuadric(RK_SPHEROID, {0.3, 0, 1}, {0, 0.2, 1}, 3, 1, 4);
    TriaxialRecord ell = MakeEllipsoid({0.2, 0.1, 1}, 2, 1, 1.5);
    TriaxialRecord ghyp = MakeTiltedHyperboloid({0.2, 0.1, 1});

    const SurfaceCase kinds[] = {
        {"elliptic cylinder", &ec, EllipticCylinderSurface(ec)},
        {"cylinder", &cyl, CylinderSurface(cyl)},
        {"cone", &cone, ConeSurface(cone)},
        {"elliptic cone", &econe, EllipticConeSurface(econe)},
        {"hyperboloid", &hyp, AxialSurface(hyp, -1.0)},
        {"spheroid", &sph, AxialSurface(sph, 1.0)},
        {"ellipsoid", &ell, TriaxialSurface(ell, 1.0)},
        {"general hyperboloid", &ghyp, TriaxialSurface(ghyp, -1.0)},
    };
    // Two origins: outside most of the surfaces, and near their centres.
    const V3 origins[] = {{0.4, -0.3, -6}, {0.25, 0.05, 1.1}};
    for (const auto &k : kinds) {
        Use({k.record});
        int hits = 0;
        for (const V3 &o : origins)
            for (int i = -5; i <= 5; ++i)
                for (int j = -5; j <= 5; ++j) {
                    const V3 d = Unit({0.09 * i + 0.013, 0.09 * j + 0.007, 1.0});
                    const RenderRecord *found = Shoot(o, d);
                    const double expected = FirstCrossing(k.f, o, d, 30.0);
                    const std::string where = std::string(k.what) + " from z " + std::to_string(o.z) + " ray " +
                                              std::to_string(i) + "," + std::to_string(j);
                    if (expected < 0.0) {
                        EXPECT_EQ(found, nullptr) << where << " at " << Best().distance;
                        continue;
                    }
                    ASSERT_EQ(found, k.record) << where << " expected " << expected;
                    EXPECT_NEAR(Best().distance, expected, 1e-7) << where;
                    EXPECT_NEAR(k.f(Best().point), 0.0, 1e-6) << where;
                    ++hits;
                }
        EXPECT_GT(hits, 20) << k.what;
    }
}

TEST_F(PointRays, TheSurfaceTheRayLeavesIsOnlyMetOnItsFarSide)
{
    SphereRecord sphere = MakeSphere({1, 2, 3}, 2);
    CylinderRecord cylinder = MakeCylinder({2, 0, 0}, {0, 0, 1}, 1);
    ConeRecord cone = MakeCone({0, 0, 2}, {0, 0, 1});
    TriaxialRecord ellipsoid = MakeEllipsoid({0, 1, 0}, 3, 2, 1);
    PlaneRecord plane = MakePlane({0, 1, 0}, {0, 2, 0});
    // Origins on the surface, moved off it by rounding-sized amounts on
    // either side; -1 expects no hit.
    const struct {
        const char *what;
        RenderRecord *record;
        V3 origin, direction;
        double distance;
    } cases[] = {
        {"sphere, reflected outward", &sphere, {1, 2, 1}, {0, 0, -1}, -1},
        {"sphere, reflected outward from just inside", &sphere, {1, 2, 1 + 1e-12}, {0.2, 0, -1}, -1},
        {"sphere, grazing outward", &sphere, {1, 2, 1 - 1e-12}, {1, 0, -0.01}, -1},
        {"sphere, refracted inward", &sphere, {1, 2, 1}, {0, 0, 1}, 4},
        {"sphere, refracted inward from just outside", &sphere, {1, 2, 1 - 1e-12}, {0, 0, 1}, 4 + 1e-12},
        {"cylinder, outward", &cylinder, {1, 0, 3}, {-1, 0, 0.5}, -1},
        {"cylinder, inward", &cylinder, {1, 0, 3}, {1, 0, 0}, 2},
        {"cone, outward sideways", &cone, {-3, 0, 5}, {-1, 0, 0}, -1},
        {"cone, inward sideways", &cone, {-3, 0, 5}, {1, 0, 0}, 6},
        {"cone, out of one nappe into the other", &cone, {-3, 0, 5}, {1, 0, -1.2}, 6 / 2.2 * std::sqrt(2.44)},
        {"ellipsoid, outward", &ellipsoid, {-3, 1, 0}, {-1, 0.3, 0}, -1},
        {"ellipsoid, inward", &ellipsoid, {-3, 1, 0}, {1, 0, 0}, 6},
        {"plane, from just below", &plane, {0, 2 - 1e-13, 0}, {0, 1, 0}, -1},
    };
    for (const auto &c : cases) {
        Use({c.record});
        const RenderRecord *found = Shoot(c.origin, c.direction, c.record);
        if (c.distance < 0.0) {
            EXPECT_EQ(found, nullptr) << c.what << " at " << Best().distance;
        } else {
            ASSERT_EQ(found, c.record) << c.what;
            EXPECT_NEAR(Best().distance, c.distance, 1e-9) << c.what;
        }
    }
    // Without the skip record the plane right ahead is met.
    Use({&plane});
    EXPECT_EQ(Shoot({0, 2 - 1e-13, 0}, {0, 1, 0}), &plane);
}

TEST_F(PointRays, AFacetOfTheTrisetLeftIsNotMetAtCloseRange)
{
    // A fold: the second triangle stands up from the first one's edge x = 2.
    V3 points[5] = {{0, 0, 5}, {2, 0, 5}, {0, 2, 5}, {2, 2, 5}, {2, 0, 8}};
    Triangle triangles[2] = {{{0, 1, 2}, 0, 0, 0, 0, 0}, {{1, 3, 4}, 0, 0, 0, 0, 0}};
    TriangleBatchRecord record = MakeTriset({1, 1, 6}, 9, points, triangles, 2);
    Use({&record});
    // From a point of the first triangle toward the standing one: met at 1.5.
    ASSERT_EQ(Shoot({0.5, 0.5, 5}, {1, 0, 0.001}, &record), &record);
    EXPECT_EQ(Best().triangle, 1);
    EXPECT_NEAR(Best().distance, 1.5, 1e-5);
    // Close to the fold the other facet lies nearer than 0.01: not met.
    EXPECT_EQ(Shoot({1.995, 0.5, 5}, {1, 0, 0.001}, &record), nullptr);
    // Without a skip record it is.
    EXPECT_EQ(Shoot({1.995, 0.5, 5}, {1, 0, 0.001}), &record);
}

TEST_F(PointRays, NearestOfSeveralThroughTheHierarchy)
{
    // Spheres along +x at 3, 6, 9, 12 and 15, of radius 1, and a plane
    // beyond; the set-up groups the spheres, the plane stays unbounded.
    SphereRecord spheres[5] = {MakeSphere({3, 0, 0}, 1), MakeSphere({6, 0, 0}, 1), MakeSphere({9, 0, 0}, 1),
                               MakeSphere({12, 0, 0}, 1), MakeSphere({15, 0, 0}, 1)};
    PlaneRecord wall = MakePlane({1, 0, 0}, {20, 0, 0});
    wall.boundRadius = 0.0;
    for (int i = 0; i < 5; ++i) {
        spheres[i].boundRadius = 1.0;  // the set-up squares it
        spheres[i].next = i < 4 ? static_cast<RenderRecord *>(&spheres[i + 1]) : &wall;
    }
    wall.next = nullptr;
    context->boundedRecords = &spheres[0];
    context->recordCount = 1;
    context->fanOut = 2;  // a deeper tree than the default
    SplitRecordList(context.get());
    ASSERT_EQ(BuildBoundHierarchy(context.get()), 0);
    ASSERT_NE(context->sphereRoot, nullptr);
    ASSERT_EQ(context->unboundedRecords, &wall);

    const struct {
        V3 origin, direction;
        RenderRecord *record;
        double distance;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, &spheres[0], 2},
        {{7.5, 0, 0}, {1, 0, 0}, &spheres[2], 0.5},      // inside the root sphere
        {{7.5, 0, 0}, {-1, 0, 0}, &spheres[1], 0.5},     // backwards
        {{6, 0, 0}, {1, 0, 0}, &spheres[1], 1},          // from the centre of one
        {{16.5, 0, 0}, {1, 0, 0}, &wall, 3.5},           // every sphere lies behind
        {{10.5, 5, 0}, {0, -1, 0}, &wall, -1},           // between the spheres, parallel to the wall
        {{25, 0, 0}, {-1, 0, 0}, &wall, 5},              // the wall hides the spheres
        {{12, 0, -5}, {0, 0, 1}, &spheres[3], 4},
    };
    for (const auto &c : cases) {
        RenderRecord *found = Shoot(c.origin, c.direction);
        if (c.distance < 0.0) {
            EXPECT_EQ(found, nullptr) << c.origin.x;
            continue;
        }
        EXPECT_EQ(found, c.record) << c.origin.x << " " << c.direction.x;
        EXPECT_NEAR(Best().distance, c.distance, 1e-12) << c.origin.x << " " << c.direction.x;
    }
    // Leaving the first sphere outward along the row: the next one is hit.
    ASSERT_EQ(Shoot({4, 0, 0}, {1, 0, 0}, &spheres[0]), &spheres[1]);
    EXPECT_NEAR(Best().distance, 1, 1e-12);
}

TEST_F(PointRays, MotionBlurCopiesBelongToTheirSubSample)
{
    SphereRecord near = MakeSphere({0, 0, 5}, 1);
    SphereRecord far = MakeSphere({0, 0, 10}, 1);
    near.blurCopy = 3;  // copy number 2
    Use({&near, &far});
    for (int16_t sub : {0, 1, 3}) {
        context->subSample = sub;
        EXPECT_EQ(Shoot({0, 0, 0}, {0, 0, 1}), &far) << sub;
    }
    context->subSample = 2;
    EXPECT_EQ(Shoot({0, 0, 0}, {0, 0, 1}), &near);
}

TEST_F(PointRays, RaysTangentToASphereMeetItOnlyFromAPoint)
{
    SphereRecord sphere = MakeSphere({0, 1, 5}, 1);
    Use({&sphere});
    ASSERT_EQ(Shoot({0, 0, 1}, {0, 0, 1}), &sphere);
    EXPECT_NEAR(Best().distance, 4, 1e-12);
    EXPECT_NEAR(Best().point.y, 0, 1e-12);
}

// Hand-made inside tests: the half-space N.p > e, and one that holds nowhere.
struct Clips {
    std::deque<InsideTest> tests;
    std::deque<std::vector<double>> payloads;
    InsideTest *HalfSpace(V3 n, double e)
    {
        InsideTest &t = tests.emplace_back();
        t.kind = static_cast<uint8_t>(InsideTestKind::HalfSpace);
        t.payload = payloads.emplace_back(std::vector<double>{n.x, n.y, n.z, e}).data();
        return &t;
    }
    InsideTest *Never()
    {
        InsideTest &t = tests.emplace_back();
        t.kind = static_cast<uint8_t>(InsideTestKind::Never);
        return &t;
    }
};

TEST_F(PointRays, ClippedNearRootsGiveWayToTheFarOne)
{
    Clips clips;
    // A sphere and a cone opened toward the ray: only the part beyond
    // z = 4.5 (sphere) or z = 5 (cone) exists.
    SphereRecord sphere = MakeSphere({0, 0, 5}, 1);
    sphere.tests = clips.HalfSpace({0, 0, 1}, 4.5);
    ConeRecord cone = MakeCone({-0.5, 0, 5}, {1, 0, 0});  // the ray at x' = 0.6 meets it at z = 5 -+ 0.6
    cone.tests = clips.HalfSpace({0, 0, 1}, 5);
    SphereRecord behind = MakeSphere({0.1, 0, 20}, 1);  // met at z = 19
    const struct {
        const char *what;
        RenderRecord *record;
        uint8_t bothRoots;
        RenderRecord *found;
        double distance;
        int rootCode;
    } cases[] = {
        {"sphere, far root wanted", &sphere, 1, &sphere, 8 + std::sqrt(0.99), 2},
        {"sphere, far root not wanted", &sphere, 0, &behind, 22, 1},
        {"cone, far root always tried", &cone, 0, &cone, 8.6, 2},
    };
    for (const auto &c : cases) {
        c.record->bothRoots = c.bothRoots;
        Use({c.record, &behind});
        ASSERT_EQ(Shoot({0.1, 0, -3}, {0, 0, 1}), c.found) << c.what;
        EXPECT_NEAR(Best().distance, c.distance, 1e-9) << c.what;
        EXPECT_EQ(Best().rootCode, c.rootCode) << c.what;
    }
    // Clipped away entirely: the ray passes on.
    sphere.tests = clips.Never();
    Use({&sphere});
    EXPECT_EQ(Shoot({0, 0, -3}, {0, 0, 1}), nullptr);
}

TEST_F(PointRays, ACsgMemberHoldingTheHitBecomesTheOwner)
{
    Clips clips;
    RenderNode plain{}, member{}, empty{};
    member.kind = static_cast<uint8_t>(NodeKind::Sphere);
    member.test = clips.HalfSpace({0, 0, -1}, -4.5);  // z < 4.5: holds the near wall
    empty.kind = static_cast<uint8_t>(NodeKind::Sphere);
    empty.test = clips.Never();
    SphereRecord sphere = MakeSphere({0, 0, 5}, 1);
    sphere.owner = &plain;
    sphere.csgGroup = &member;
    Use({&sphere});
    ASSERT_EQ(Shoot({0, 0, 0}, {0, 0, 1}), &sphere);
    EXPECT_NEAR(Best().distance, 4, 1e-12);
    EXPECT_EQ(sphere.owner, &member);
    // From inside, the far wall at z = 6 lies outside the member: no hit.
    EXPECT_EQ(Shoot({0, 0, 5}, {0, 0, 1}), nullptr);
    sphere.csgGroup = &empty;
    EXPECT_EQ(Shoot({0, 0, 0}, {0, 0, 1}), nullptr);
}

}  // namespace
