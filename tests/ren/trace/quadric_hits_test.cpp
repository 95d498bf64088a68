// Every quadric kind against a brute-force search along the ray: the
// records are filled by hand, their items made by the set-up's own item
// builder, and the nearest root in front of the eye must be the first
// sign change of the surface's implicit function.
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/intersect_surfaces.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

// Accepting every candidate leaves the choice of root to the intersection code and its minimum
// distance alone.
int AcceptAll(RenderContext *, RenderRecord *) { return 1; }

using Intersect = int (*)(RenderContext *, RenderItem *, bool);

class QuadricHits : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        context->settings.memoryBudget = 1000000;
        context->settings.renderMode = RENDER_LIGHTS_SHADOWS;
        PoolReset(&context->mainPool);
        context->scratchHit = &context->hits[0];
        context->bestHit = &context->hits[1];
        context->acceptHit = AcceptAll;
    }
    // The pool is emptied while the context that holds it still exists; the fixture's members are
    // destroyed only after TearDown.
    void TearDown() override { PoolFreeAll(context.get(), &context->mainPool); }

    // Shoots a fan of rays at the record and compares with the brute force.
    void Check(const char *what, RenderRecord *record, Intersect intersect, const Surface &f)
    {
        // The item is built anew on each call, so a test may change a record and check it again.
        RenderItem *item = nullptr;
        ASSERT_EQ(SetupRayItem(context.get(), record, &item), 1) << what;
        ASSERT_NE(item, nullptr) << what;
        int hits = 0, misses = 0;
        for (int i = -6; i <= 6; ++i)
            for (int j = -6; j <= 6; ++j) {
                // The offsets keep the middle ray off the z axis: i = j = 0 gives (0.013, 0.007,
                // 1) before scaling. The unit length makes the distances of both searches
                // comparable.
                const V3 d = Unit({0.07 * i + 0.013, 0.07 * j + 0.007, 1.0});
                for (bool useMin : {true, false}) {
                    context->ray.direction = d;
                    // Each shot starts with nothing found, so an earlier ray's distance cannot
                    // influence this one.
                    context->bestHit->distance = 2147483647.0;
                    context->primaryMinDistance = 0.0;
                    const int code = intersect(context.get(), item, useMin);
                    const double expected = FirstCrossing(f, V3{0, 0, 0}, d, 40.0);
                    const std::string where = std::string(what) + " ray " + std::to_string(i) + "," +
                                              std::to_string(j) + (useMin ? "" : " no minimum");
                    // The brute force looks only ahead of the eye, so it has no counterpart for a
                    // negative distance.
                    if (!useMin && code > 0 && context->scratchHit->distance < 0.0)
                        continue;  // without the minimum a root behind the eye counts
                    if (expected < 0.0) {
                        EXPECT_EQ(code, 0) << where;
                        ++misses;
                    } else {
                        // A missing hit ends the whole check of this record, since the scratch
                        // distance compared next would be left from another ray.
                        ASSERT_GT(code, 0) << where << " expected " << expected;
                        EXPECT_NEAR(context->scratchHit->distance, expected, 1e-7) << where;
                        ++hits;
                    }
                }
            }
        EXPECT_GT(hits, 0) << what;
    }
    std::unique_ptr<RenderContext> context;
};

TEST_F(QuadricHits, EllipticCylinder)
{
    EllipticCylinderRecord r{};
    r.kind = RK_ELLIPTIC_CYLINDER;
    r.centre = {0.3, -0.2, 6};
    r.major = {1, 0, 0};
    r.minor = {0, 0, 1};
    // These are squares: the half axes are 2 along x and 1 along z.
    r.majorSq = 4;
    r.minorSq = 1;
    Check("elliptic cylinder", &r, IntersectEllipticCylinderItem, EllipticCylinderSurface(r));
}

TEST_F(QuadricHits, CircularCylinderAndCone)
{
    CylinderRecord c{};
    c.kind = RK_CYLINDER;
    c.centre = {0.2, 0, 6};
    c.axis = Unit({1, 0.3, 0.2});
    // The radius 1.5 is stored in two forms, its inverse and its square 2.25, and both must be
    // changed together.
    c.inverseRadius = 1.0 / 1.5;
    c.radiusSq = 2.25;
    Check("cylinder", &c, IntersectCylinderItem, CylinderSurface(c));

    ConeRecord k{};
    k.kind = RK_CONE;
    k.centre = {0.1, 0.2, 8};
    k.axis = Unit({0.1, 0, 1});
    k.tangent = 0.5;
    // This follows from the tangent: 1 + 0.5 * 0.5 = 1.25.
    k.k = 1.25;
    Check("cone seen into its opening", &k, IntersectConeItem, ConeSurface(k));
    k.axis = Unit({1, 0.2, 0});  // seen from the side: A takes both signs over the fan
    Check("cone from the side", &k, IntersectConeItem, ConeSurface(k));
}

TEST_F(QuadricHits, EllipticCone)
{
    EllipticConeRecord r{};
    r.kind = RK_ELLIPTIC_CONE;
    r.centre = {0.2, 0, 7};
    r.axis = {1, 0, 0};
    r.major = {0, 0, 1};
    r.minor = {0, 1, 0};
    const double b2 = 2, d2 = 3;
    // All five entries come from the same two numbers and must stay consistent. Here they are 6,
    // 8, -1, 2 and 3; the third is negative because b2 is less than d2.
    const double s[5] = {b2 * d2, b2 + b2 * d2, b2 - d2, b2, d2};
    std::copy(s, s + 5, r.s);
    Check("elliptic cone", &r, IntersectEllipticConeItem, EllipticConeSurface(r));
}

TEST_F(QuadricHits, HyperboloidAndSpheroid)
{
    AxialQuadricRecord h{};
    h.kind = RK_HYPERBOLOID;
    h.centre = {0, 0.1, 6};
    h.axis = Unit({0.1, 1, 0});
    h.s[0] = 2;  // k
    h.s[1] = 1;  // s
    h.s[2] = 1;  // R^2
    // With a along the axis and r the distance from it, q.q is r^2 + a^2, so these values give r^2
    // - a^2 - 1. The waist has radius 1, and at a = 1 the radius has grown to the square root of
    // 2.
    Check("hyperboloid", &h, IntersectAxialQuadricItem, [&](const V3 &p) {
        const V3 q = Sub(p, h.centre);
        const double a = Dot(q, h.axis);
        return h.s[1] * Dot(q, q) - h.s[0] * a * a - h.s[1] * h.s[2];
    });

    AxialQuadricRecord e{};
    e.kind = RK_SPHEROID;
    e.centre = {0.3, 0, 6};
    e.axis = Unit({0, 0.2, 1});
    e.s[0] = 3;
    e.s[1] = 1;
    e.s[2] = 4;
    Check("spheroid", &e, IntersectAxialQuadricItem, AxialSurface(e, 1.0));
    // The eye inside the spheroid: only the far wall lies ahead.
    e.centre = {0, 0, 0.5};
    // Every line through an inner point meets the surface once ahead and once behind, so this is a
    // case for the skip of negative distances in Check.
    Check("spheroid around the eye", &e, IntersectAxialQuadricItem, AxialSurface(e, 1.0));
}

TEST_F(QuadricHits, EllipsoidAndGeneralHyperboloid)
{
    double values[3] = {0, 0, 1.0};  // the size factor g: Kc = g^2 aW
    NodeAttributes attr{};
    attr.values = values;
    RenderNode node{};
    // The size factor is not in the record's own numbers; it is reached through the owner node.
    // The implicit function below reads the same array, so both sides use one value.
    node.attr = &attr;
    for (uint8_t kind : {RK_ELLIPSOID, RK_GENERAL_HYPERBOLOID}) {
        TriaxialRecord r{};
        r.kind = kind;
        r.owner = &node;
        r.centre = {0.2, 0.1, 6};
        r.axes[0] = Unit({0, 1, 0.1});
        r.axes[1] = Unit({1, 0, 0});
        // Swapping y and z of the first axis with one sign changed gives a unit vector
        // perpendicular to both others, as the formula in u, v and w requires.
        r.axes[2] = {0, -r.axes[0].z, r.axes[0].y};
        const bool hyperboloid = kind == RK_GENERAL_HYPERBOLOID;
        // The ellipsoid becomes u^2 + 0.25 v^2 + 4 w^2 = 4, with half axes 2, 4 and 1. The
        // hyperboloid becomes 0.5 v^2 + w^2 = 1 + u^2, a single sheet that opens along u.
        r.s[3] = 1;                       // aU
        r.s[4] = hyperboloid ? 0.5 : 0.25;  // aV (subtracted for the hyperboloid)
        r.s[2] = hyperboloid ? -1 : 4;    // aW
        Check(hyperboloid ? "general hyperboloid" : "ellipsoid", &r, IntersectTriaxialItem, [&](const V3 &p) {
            const V3 q = Sub(p, r.centre);
            const double u = Dot(q, r.axes[0]), v = Dot(q, r.axes[1]), w = Dot(q, r.axes[2]);
            const double g = values[2];
            return r.s[3] * u * u + (hyperboloid ? -r.s[4] : r.s[4]) * v * v + r.s[2] * w * w - g * g * r.s[2];
        });
    }
}

}  // namespace
