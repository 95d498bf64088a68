// The ray frame and the projected triangle test: hand-made cases on the
// edges of the test, then triangles in camera space projected with the
// frame and checked against an independent solve.
#include "model/description.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_record.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/ray_frame.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

V3 Cross(const V3 &a, const V3 &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

class RayFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        context->scratchHit = &context->hits[0];
        context->bestHit = &context->hits[1];
    }
    V3 Project(const V3 &p) const
    {
        return {Dot(context->rayFrameX, p), Dot(context->rayFrameY, p), Dot(context->ray.direction, p)};
    }
    std::unique_ptr<RenderContext> context;
};

TEST_F(RayFrame, RowsArePerpendicularUnitVectorsWithYEqualToDCrossX)
{
    const V3 directions[] = {{0, 0, 1}, {0, 1, 0}, {0, -1, 0}, Unit({1, 2, 3}), Unit({-0.3, 0.9, 0.1}),
                             Unit({1, 0, 0}), Unit({0.001, -1, 0})};
    for (const V3 &d : directions) {
        context->ray.direction = d;
        context->rayFrameValid = 0;
        SetupRayFrame(context.get());
        EXPECT_EQ(context->rayFrameValid, 1);
        const V3 &x = context->rayFrameX, &y = context->rayFrameY;
        EXPECT_NEAR(Dot(x, x), 1.0, 1e-12);
        EXPECT_NEAR(Dot(y, y), 1.0, 1e-12);
        EXPECT_NEAR(Dot(x, d), 0.0, 1e-12);
        EXPECT_NEAR(Dot(y, d), 0.0, 1e-12);
        EXPECT_NEAR(Dot(x, y), 0.0, 1e-12);
        if (d.x == 0.0 && d.z == 0.0)
            continue;  // along the y axis the frame is fixed: x and z
        const V3 c = Cross(d, x);
        EXPECT_NEAR(c.x, y.x, 1e-12);
        EXPECT_NEAR(c.y, y.y, 1e-12);
        EXPECT_NEAR(c.z, y.z, 1e-12);
    }
}

struct TriangleCase {
    const char *what;
    V3 t0, t1, t2;
    double minDistance;
    int hit;
    double a, b, distance;
};

class ProjectedTriangle : public RayFrame, public ::testing::WithParamInterface<TriangleCase> {};

TEST_P(ProjectedTriangle, HitsWhenTheTriangleSurroundsTheRay)
{
    const TriangleCase c = GetParam();
    context->triangleMinDistance = c.minDistance;
    double a = -1, b = -1;
    EXPECT_EQ(IntersectProjectedTriangle(context.get(), c.t0, c.t1, c.t2, &a, &b), c.hit) << c.what;
    if (c.hit) {
        EXPECT_NEAR(a, c.a, 1e-12) << c.what;
        EXPECT_NEAR(b, c.b, 1e-12) << c.what;
        EXPECT_NEAR(context->scratchHit->distance, c.distance, 1e-12) << c.what;
    }
}

const TriangleCase kTriangles[] = {
    {"around the ray", {-1, -1, 5}, {2, -1, 5}, {-1, 2, 5}, 0.0, 1, 1.0 / 3, 1.0 / 3, 5.0},
    {"sloped", {-1, -1, 4}, {2, -1, 7}, {-1, 2, 10}, 0.0, 1, 1.0 / 3, 1.0 / 3, 7.0},
    {"steep first edge", {-1, -1, 5}, {2, -1, 5}, {-0.5, 2, 5}, 0.0, 1, 5.0 / 18, 1.0 / 3, 5.0},
    {"steep second edge", {-1, -1, 5}, {-0.5, 2, 5}, {2, -1, 5}, 0.0, 1, 1.0 / 3, 5.0 / 18, 5.0},
    {"to the right", {1, -1, 5}, {2, -1, 5}, {1, 2, 5}, 0.0, 0, 0, 0, 0},
    {"above", {-1, 1, 5}, {2, 1, 5}, {-1, 2, 5}, 0.0, 0, 0, 0, 0},
    {"beyond the long edge", {-1, -1, 5}, {0.5, -1, 5}, {-1, 0.5, 5}, 0.0, 0, 0, 0, 0},
    {"on a corner", {0, 0, 3}, {1, 0, 3}, {0, 1, 3}, 0.0, 1, 0, 0, 3.0},
    {"on an edge", {-1, 0, 3}, {1, 0, 3}, {0, 1, 3}, 0.0, 1, 0.5, 0, 3.0},
    {"seen edge on", {-1, 0, 3}, {1, 0, 4}, {2, 0, 5}, 0.0, 0, 0, 0, 0},
    {"all corners on the ray", {0, 0, 3}, {0, 0, 4}, {0, 0, 5}, 0.0, 0, 0, 0, 0},
    {"at the minimum", {-1, -1, 0.001}, {2, -1, 0.001}, {-1, 2, 0.001}, 0.001, 0, 0, 0, 0},
    {"past the minimum", {-1, -1, 0.002}, {2, -1, 0.002}, {-1, 2, 0.002}, 0.001, 1, 1.0 / 3, 1.0 / 3, 0.002},
    {"behind the eye", {-1, -1, -5}, {2, -1, -5}, {-1, 2, -5}, 0.0, 0, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, ProjectedTriangle, ::testing::ValuesIn(kTriangles));

// Triangles in camera space seen along many rays: the projected test must
// agree with barycentric weights solved by Cramer's rule in 3-D, away from
// the edges, and give the distance to the triangle's plane.
TEST_F(RayFrame, ProjectedTrianglesAgreeWithASolveInCameraSpace)
{
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    int hits = 0, misses = 0;
    for (int n = 0; n < 6000; ++n) {
        const V3 p0{next() * 4 - 2, next() * 4 - 2, 3 + next() * 5};
        const V3 p1{next() * 4 - 2, next() * 4 - 2, 3 + next() * 5};
        const V3 p2{next() * 4 - 2, next() * 4 - 2, 3 + next() * 5};
        const V3 d = Unit({next() - 0.5, next() - 0.5, 1.0});
        // Solve t d = p0 + a (p1 - p0) + b (p2 - p0).
        const V3 e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, e2{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
        const V3 h = Cross(d, e2);
        const double det = Dot(e1, h);
        if (std::fabs(det) < 1e-6)
            continue;
        const V3 s{-p0.x, -p0.y, -p0.z};
        const double a = Dot(s, h) / det;
        const V3 q = Cross(s, e1);
        const double b = Dot(d, q) / det;
        const double t = Dot(e2, q) / det;
        const double margin = 1e-6;
        const bool inside = a > margin && b > margin && a + b < 1 - margin;
        const bool outside = a < -margin || b < -margin || a + b > 1 + margin;
        if (!inside && !outside)
            continue;
        context->ray.direction = d;
        SetupRayFrame(context.get());
        double ga = 0, gb = 0;
        const int hit = IntersectProjectedTriangle(context.get(), Project(p0), Project(p1), Project(p2), &ga, &gb);
        if (inside) {
            ASSERT_EQ(hit, 1) << n;
            EXPECT_NEAR(ga, a, 1e-9) << n;
            EXPECT_NEAR(gb, b, 1e-9) << n;
            EXPECT_NEAR(context->scratchHit->distance, t, 1e-9) << n;
            ++hits;
        } else {
            EXPECT_EQ(hit, 0) << n;
            ++misses;
        }
    }
    EXPECT_GT(hits, 100);
    EXPECT_GT(misses, 100);
}

double g_rejected = -1.0;
int AcceptUnlessRejected(RenderContext *context, RenderRecord *)
{
    return std::fabs(context->scratchHit->distance - g_rejected) < 1e-9 ? 0 : 1;
}

// Three triangles seen along a slanted ray: around it at depth 5, beside
// it at depth 4, around it at depth 3, in that order.
TEST_F(RayFrame, ATriangleSetHandsBackItsNearestAcceptedTriangle)
{
    const V3 d = Unit({0.1, -0.2, 1});
    auto along = [&](double t, double dx, double dy) { return V3{t * d.x + dx, t * d.y + dy, t * d.z}; };
    const V3 points[] = {
        along(5, -1, -1), along(5, 2, -1), along(5, -1, 2),       // around
        along(4, 3, 3),   along(4, 4, 3),  along(4, 3, 4),        // beside
        along(3, -1, -1), along(3, 1, -1), along(3, -1, 1),       // around, nearer
    };
    const Triangle triangles[] = {{{0, 1, 2}, 0, 0, 0, 0, 0}, {{3, 4, 5}, 0, 0, 0, 0, 0}, {{6, 7, 8}, 0, 0, 0, 0, 0}};
    TriangleBatchRecord record{};
    record.kind = RK_TRIANGLE_BATCH;
    record.points = points;
    record.triangles = triangles;
    record.sideFlag = 3;
    // The item's bound term: the eye inside the bound passes every ray on.
    struct {
        RenderItem item;
        double bound;
    } held{{nullptr, &record, 0.0}, -1.0};
    RenderItem &item = held.item;
    context->acceptHit = AcceptUnlessRejected;

    const struct {
        double best, rejected;
        int code, triangle;
        double distance;
    } cases[] = {
        {2147483647.0, -1, 1, 2, 3.0},
        {2147483647.0, 3.0, 1, 0, 5.0},  // the nearer one refused: the farther stays the winner
        {4.0, -1, 1, 2, 3.0},
        {4.0, 3.0, 0, 0, 0},
        {2.0, -1, 0, 0, 0},
    };
    for (const auto &c : cases) {
        HitRecord *best = context->bestHit;
        best->distance = c.best;
        context->rayFrameValid = 0;
        context->ray.direction = d;
        g_rejected = c.rejected;
        EXPECT_EQ(IntersectTrisetItem(context.get(), &item), c.code) << c.best << " " << c.rejected;
        EXPECT_EQ(context->rayFrameValid, 1);
        if (!c.code) {
            // Nothing won: the references were never exchanged.
            EXPECT_EQ(context->bestHit, best);
            EXPECT_EQ(best->distance, c.best);
        } else {
            EXPECT_EQ(context->scratchHit->triangle, c.triangle);
            EXPECT_NEAR(context->scratchHit->distance, c.distance, 1e-9);
            const double s = context->scratchHit->s, t = context->scratchHit->t;
            const Triangle &tri = triangles[c.triangle];
            // The weights rebuild the point on the ray.
            const V3 &p0 = points[tri.v[0]], &p1 = points[tri.v[1]], &p2 = points[tri.v[2]];
            const V3 hit{p0.x + s * (p1.x - p0.x) + t * (p2.x - p0.x), p0.y + s * (p1.y - p0.y) + t * (p2.y - p0.y),
                         p0.z + s * (p1.z - p0.z) + t * (p2.z - p0.z)};
            EXPECT_NEAR(hit.x, c.distance * d.x, 1e-9);
            EXPECT_NEAR(hit.y, c.distance * d.y, 1e-9);
            EXPECT_NEAR(hit.z, c.distance * d.z, 1e-9);
        }
    }
}

}  // namespace

// A batch's item keeps its bounding sphere: rays whose line passes outside
// it are passed over before any triangle (or the ray frame) is looked at,
// rays a hair inside still meet the triangle that reaches the sphere.
TEST_F(RayFrame, ATriangleSetPassesOverRaysOutsideItsBound)
{
    context->settings.memoryBudget = 1000000;
    context->settings.renderMode = RENDER_LIGHTS_SHADOWS;
    PoolReset(&context->mainPool);
    context->acceptHit = AcceptUnlessRejected;
    g_rejected = -1;
    // One triangle at depth 10 with a corner at (1, 0): its bound reaches
    // just that far from the centre.
    const V3 points[] = {{1, 0, 10}, {-0.5, 0.8, 10}, {-0.5, -0.8, 10}};
    const Triangle triangles[] = {{{0, 1, 2}, 0, 0, 0, 0, 0}};
    TriangleBatchRecord record{};
    record.kind = RK_TRIANGLE_BATCH;
    record.points = points;
    record.triangles = triangles;
    record.sideFlag = 1;
    record.boundRadius = BoundOfPoints(&record.centre, points, 3);
    RenderItem *item = nullptr;
    ASSERT_EQ(SetupRayItem(context.get(), &record, &item), 1);
    ASSERT_NE(item, nullptr);
    const double R = record.boundRadius, cx = record.centre.x;
    const struct {
        double x;
        int code, frame;
    } cases[] = {
        {cx + R * 0.5, 1, 1},  // through the triangle
        {0.999999, 1, 1},      // a hair inside its far corner
        {cx + R * 1.003, 0, 1}, // beside the corner, its line within the bound
        {cx + R * 1.2, 0, 0},   // beside the bound: passed over at once
        {cx - R * 1.2, 0, 0},
    };
    for (const auto &c : cases) {
        context->bestHit->distance = 2147483647.0;
        context->rayFrameValid = 0;
        context->ray.direction = Unit({c.x, 0.0, 10.0});
        EXPECT_EQ(IntersectTrisetItem(context.get(), item), c.code) << c.x;
        EXPECT_EQ(context->rayFrameValid, c.frame) << c.x;
    }
    PoolFreeAll(context.get(), &context->mainPool);
}
