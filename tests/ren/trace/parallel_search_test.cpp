// Parallel rays against every surface kind and axis class: the records are
// filled by hand, their items made by the set-up's parallel item builder,
// and the hit of a ray along +z from (x, y, 0) must be the first sign
// change of the surface's implicit function. The grey preview's value of
// each hit, under both projections, must be the level times |cos| between
// the surface's gradient and the ray.
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/parallel_search.h"
#include "ren/trace/primary_search.h"
#include "ren/trace/quick_preview.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Takes every candidate the search offers, so the results depend on the surface alone and not on
// clipping or visibility.
int AcceptAll(RenderContext *, RenderRecord *) { return 1; }

constexpr int kLevel = 200;  // white at the light level 200

// The record is shared and not copied with the case because f may refer to it. Holding both
// together keeps the record alive as long as its function.
struct KindCase {
    std::string what;
    std::shared_ptr<RenderRecord> record;
    Surface f;
    double size = 0.0;  // triaxial kinds: the size factor g of the owner (Kc = g^2 aW)
};

// Keeps the concrete record type, so fields of the derived record can still be set before the
// pointer is stored as a RenderRecord. The shared pointer also remembers to delete the object as
// an R.
template <class R>
std::shared_ptr<R> Keep(const R &r)
{
    return std::make_shared<R>(r);
}

// |cos| between the gradient of f at p and the direction d.
double AbsCosine(const Surface &f, const V3 &p, const V3 &d)
{
    // Central differences need no derivative per surface kind. The step is small enough for the
    // tolerance of one grey level used by the callers.
    const double h = 1e-6;
    auto at = [&](double x, double y, double z) { return f(V3{x, y, z}); };
    const V3 g{(at(p.x + h, p.y, p.z) - at(p.x - h, p.y, p.z)) / (2 * h),
               (at(p.x, p.y + h, p.z) - at(p.x, p.y - h, p.z)) / (2 * h),
               (at(p.x, p.y, p.z + h) - at(p.x, p.y, p.z - h)) / (2 * h)};
    // Only the gradient's length is divided out, so d must have unit length, and p must not be a
    // point where the gradient vanishes, such as a cone's apex.
    return std::fabs(Dot(g, d)) / std::sqrt(Dot(g, g));
}

V3 Along(const V3 &o, const V3 &d, double t) { return {o.x + t * d.x, o.y + t * d.y, o.z + t * d.z}; }

class ParallelRays : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        context->settings.memoryBudget = 4000000;
        context->settings.renderMode = RENDER_GREY;
        // The item builders take their memory from this pool, so it must be ready before the first
        // set-up call.
        PoolReset(&context->mainPool);
        context->scratchHit = &context->hits[0];
        context->bestHit = &context->hits[1];
        context->acceptHit = AcceptAll;
        context->lightLevel = kLevel;
        // Full white adds no factor of its own, so the expected grey is simply kLevel times the
        // cosine.
        owner.colour[0] = owner.colour[1] = owner.colour[2] = 255;
        // The node reads its sizes through this pointer, so a later write to sizes[2] reaches the
        // owner without another set-up.
        attributes.values = sizes;
        owner.attr = &attributes;
    }
    void TearDown() override { PoolFreeAll(context.get(), &context->mainPool); }

    // Rays along +z from a grid of positions: distance and grey value.
    void CheckParallel(const KindCase &k)
    {
        RenderRecord *record = k.record.get();
        record->owner = &owner;
        context->settings.flags = RS_PARALLEL;
        RenderItem *item = nullptr;
        ASSERT_EQ(SetupParallelItem(context.get(), record, &item), 1) << k.what;
        ASSERT_NE(item, nullptr) << k.what;
        // This must follow SetupParallelItem, which reads the plain radius; the search then works
        // with the square, 2.25 for a radius of 1.5. The record is changed for good, so a case
        // cannot be checked twice.
        if (record->kind == RK_SPHERE)
            record->boundRadius *= record->boundRadius;  // as the set-up leaves it
        int hits = 0;
        const V3 d{0, 0, 1};
        for (int i = -6; i <= 6; ++i)
            for (int j = -6; j <= 6; ++j) {
                // The small uneven offsets keep rays off centres, axes and symmetry planes. The
                // grid spans about -2.2 to 2.2 in x and y, enough to pass beside the bounded
                // surfaces too.
                const V3 o{0.37 * i + 0.013, 0.37 * j + 0.007, 0.0};
                context->parallelOrigin = o;
                // Reset for every ray: the swap below leaves the previous ray's hit here, and its
                // distance would otherwise limit the next search.
                context->bestHit->distance = 2147483647.0;
                context->primaryMinDistance = 0.0;
                const int code = IntersectParallel(context.get(), item);
                // The reference result, found from the sign of f alone up to distance 16; a
                // negative value means no crossing.
                const double expected = FirstCrossing(k.f, o, d, 16.0);
                const std::string where = k.what + " at " + std::to_string(i) + "," + std::to_string(j);
                if (expected < 0.0) {
                    EXPECT_EQ(code, 0) << where << " hit at " << context->scratchHit->distance;
                    continue;
                }
                // Fatal on a miss, because everything below reads the hit record the search should
                // have filled.
                ASSERT_GT(code, 0) << where << " expected " << expected;
                EXPECT_NEAR(context->scratchHit->distance, expected, 1e-7) << where;
                ++hits;
                // The search leaves its result in the scratch record. The swap makes it the best
                // hit before the shading call, as accepting a hit would.
                std::swap(context->scratchHit, context->bestHit);
                const int grey = QuickShadeParallel(context.get(), item);
                // Uses the reference distance and not the one the search found, so an error of the
                // search cannot hide in the expected value.
                const double cosine = AbsCosine(k.f, Along(o, d, expected), d);
                if (cosine > 0.05) {  // grazing hits lose the digits of the root term
                    // A cosine of 0.5 gives 100, and 99 to 101 pass. The slack of one covers
                    // values that truncation puts on either side of a whole number.
                    EXPECT_NEAR(grey, std::trunc(kLevel * cosine), 1.0) << where << " cos " << cosine;
                }
            }
        // Without this a case whose rays all missed would pass without having checked anything.
        EXPECT_GT(hits, 0) << k.what;
    }

    // Rays from the eye at the origin: the grey value of every hit.
    void CheckPerspectiveGrey(const KindCase &k)
    {
        RenderRecord *record = k.record.get();
        record->owner = &owner;
        // Set before the item is built, and for every case, so that no size is left over from the
        // previous one.
        sizes[2] = k.size;
        context->settings.flags = 0;
        RenderItem *item = nullptr;
        if (record->kind == RK_SPHERE)
            record->boundRadius = 1.0 / static_cast<SphereRecord *>(record)->inverseRadius;
        ASSERT_EQ(SetupRayItem(context.get(), record, &item), 1) << k.what;
        if (!item)
            return;  // a plane through the eye
        int hits = 0;
        for (int i = -6; i <= 6; i += 2)
            for (int j = -6; j <= 6; ++j) {
                // The eye is at the origin, so the point at distance t is t * d. This agrees with
                // the reference and with AbsCosine only if d has unit length.
                const V3 d = Unit({0.07 * i + 0.013, 0.07 * j + 0.007, 1.0});
                context->ray.direction = d;
                context->bestHit->distance = 2147483647.0;
                context->primaryMinDistance = 0.0;
                const int code = IntersectItem(context.get(), item);
                const double expected = FirstCrossing(k.f, V3{0, 0, 0}, d, 16.0);
                // Only grey values are checked in this pass, so a ray counts when both the
                // reference and the search report a hit. Distances are compared in the parallel
                // check.
                if (expected < 0.0 || code == 0)
                    continue;
                ++hits;
                std::swap(context->scratchHit, context->bestHit);
                const int grey = QuickShadePerspective(context.get(), item);
                const double cosine = AbsCosine(k.f, Along(V3{0, 0, 0}, d, expected), d);
                if (cosine > 0.05) {
                    EXPECT_NEAR(grey, std::trunc(kLevel * cosine), 1.0)
                        << k.what << " ray " << i << "," << j << " cos " << cosine;
                }
            }
        EXPECT_GT(hits, 0) << k.what;
    }

    std::unique_ptr<RenderContext> context;
    RenderNode owner{};
    NodeAttributes attributes{};
    double sizes[3] = {};
};

// The function refers to the record and does not copy it, so the record has to outlive it; in a
// KindCase the two are stored side by side.
Surface PlaneSurface(const PlaneRecord &p)
{
    return [&p](const V3 &q) { return Dot(p.normal, q) - p.distance; };
}

// Builds new records on each call. Both checks change the records they are given, so each test
// needs its own set.
std::vector<KindCase> Cases()
{
    std::vector<KindCase> cases;
    {
        auto s = Keep(MakeSphere({0.3, -0.2, 6}, 1.5));
        s->boundRadius = 1.5;  // the item set-up reads the radius itself
        // The centre is copied into the function, and 2.25 is the squared radius 1.5 * 1.5. The
        // function is negative inside the ball.
        const V3 c = s->centre;
        cases.push_back({"sphere", s, [c](const V3 &p) {
                             const V3 q = Sub(p, c);
                             return Dot(q, q) - 2.25;
                         }});
    }
    const struct {
        uint8_t kind;
        V3 n;
    } planes[] = {{110, {0.3, 0.2, 1}}, {113, {0, 0, 1}}, {115, {0.4, 0, 1}}, {116, {0, 0.4, 1}}};
    // The kind has to match the zero components of the normal: 110 has none, 113 only z, 115 no y
    // and 116 no x. Each normal has a z part, so every ray meets the plane.
    for (const auto &p : planes) {
        auto r = Keep(MakePlane(p.n, {0.1, 0.2, 5}));
        r->kind = p.kind;
        cases.push_back({"plane " + std::to_string(p.kind), r, PlaneSurface(*r)});
    }
    // One axis for each axis class: general, x, y, (z), in xy, xz, yz.
    const V3 axes[7] = {{1, 0.3, 0.2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0.5, 0}, {1, 0, 0.3}, {0, 1, 0.3}};
    // The index picks the axis and is also added to the base kind, so the order of axes must stay
    // the order of the kinds.
    for (int a = 0; a < 7; ++a) {
        // A cylinder along z is never crossed by rays along z; the test of surfaces without an
        // item covers it.
        if (a != 3) {
            auto c = Keep(MakeCylinder({0.2, 0, 6}, axes[a], 1.5));
            c->kind = static_cast<uint8_t>(RK_CYLINDER + a);
            cases.push_back({"cylinder " + std::to_string(c->kind), c, CylinderSurface(*c)});
        }
        // Class 0 gets another axis for the cone, nearer to the rays but still with three nonzero
        // components, so the general kind still fits.
        auto k = Keep(MakeCone({0.1, 0.2, 8}, a == 0 ? V3{0.1, 0.2, 1} : axes[a]));
        k->kind = static_cast<uint8_t>(RK_CONE + a);
        // The two values belong together, 1.25 = 1 + 0.5 * 0.5, and should be changed together.
        k->k = 1.25;
        k->tangent = 0.5;
        cases.push_back({"cone " + std::to_string(k->kind), k, ConeSurface(*k)});
        // Hyperboloid and spheroid come from the same builder and function; the constant passed to
        // AxialSurface, -1 or 1, tells the two apart.
        auto h = Keep(MakeAxialQuadric(static_cast<uint8_t>(RK_HYPERBOLOID + a), {0, 0.1, 6}, axes[a], 2, 1, 1));
        cases.push_back({"hyperboloid " + std::to_string(h->kind), h, AxialSurface(*h, -1.0)});
        auto e = Keep(MakeAxialQuadric(static_cast<uint8_t>(RK_SPHEROID + a), {0.3, 0, 6}, axes[a], 3, 1, 4));
        cases.push_back({"spheroid " + std::to_string(e->kind), e, AxialSurface(*e, 1.0)});
    }
    {
        auto ec = Keep(MakeEllipticCylinder({0.3, -0.2, 6}));
        cases.push_back({"elliptic cylinder", ec, EllipticCylinderSurface(*ec)});
        auto econe = Keep(MakeEllipticCone({0.2, 0, 7}));
        cases.push_back({"elliptic cone", econe, EllipticConeSurface(*econe)});
        auto el = Keep(MakeEllipsoid({0.2, 0.1, 6}, 1, 0.5, 2));
        cases.push_back({"ellipsoid", el, TriaxialSurface(*el, 1.0), 2.0});
        auto gh = Keep(MakeTiltedHyperboloid({0.2, 0.1, 6}));
        gh->s[0] = gh->s[3] - gh->s[2];   // the leading coefficients of the record
        gh->s[1] = -gh->s[4] - gh->s[2];
        cases.push_back({"general hyperboloid", gh, TriaxialSurface(*gh, -1.0), 1.0});
    }
    return cases;
}

TEST_F(ParallelRays, EverySurfaceKindIsMetWhereItsFunctionChangesSign)
{
    for (const KindCase &k : Cases())
        CheckParallel(k);
}

TEST_F(ParallelRays, GreyValuesUnderPerspectiveAreTheLevelTimesTheCosine)
{
    for (const KindCase &k : Cases())
        CheckPerspectiveGrey(k);
}

TEST_F(ParallelRays, SurfacesTheRaysRunAlongGetNoItem)
{
    // A plane whose normal lies in the xy plane and a cylinder along z.
    auto plane = MakePlane({1, 0.5, 0}, {0, 0, 5});
    // The normal has no z component, so a ray along z keeps a constant distance to the plane and
    // never crosses it.
    plane.kind = 114;
    auto cylinder = MakeCylinder({0, 0, 5}, {0, 0, 1}, 1.0);
    cylinder.kind = 133;
    context->settings.flags = RS_PARALLEL;
    // The casts give both elements one type, which a braced list in a range-for needs.
    for (RenderRecord *record : {static_cast<RenderRecord *>(&plane), static_cast<RenderRecord *>(&cylinder)}) {
        RenderItem *made = nullptr;
        // The answer 1 with a null item means "nothing to search", which callers must tell apart
        // from a failed set-up.
        EXPECT_EQ(SetupParallelItem(context.get(), record, &made), 1);
        EXPECT_EQ(made, nullptr) << int{record->kind};
    }
}

TEST_F(ParallelRays, ATriangleSetIsMetAtTheRayPosition)
{
    // The corners lie at three depths, so a wrong blend of them shows in the distance. The plane's
    // normal is (-2, -3, 4), which puts the point at x = y = 0 at z = 5 + 5/4 = 6.25.
    V3 points[3] = {{-1, -1, 5}, {1, -1, 6}, {0, 1, 7}};
    Triangle triangles[1] = {};
    triangles[0].v[0] = 0, triangles[0].v[1] = 1, triangles[0].v[2] = 2;
    auto set = MakeTriset({0, 0, 6}, 4.0, points, triangles, 1);
    context->settings.flags = RS_PARALLEL;
    RenderItem *item = nullptr;
    ASSERT_EQ(SetupParallelItem(context.get(), &set, &item), 1);
    ASSERT_NE(item, nullptr);
    // At y = -0.9 the right edge is at x = 0.95, so 0.9 is just inside. At y = 0.9 it is at 0.05,
    // so 0.9 is outside. At y = 0 the left edge is at -0.5, so -1.2 is outside.
    const struct {
        double x, y;
        bool hit;
    } rays[] = {{0.0, 0.0, true}, {0.9, -0.9, true}, {0.9, 0.9, false}, {-1.2, 0.0, false}};
    for (const auto &r : rays) {
        context->parallelOrigin = {r.x, r.y, 0};
        context->bestHit->distance = 2147483647.0;
        const int code = IntersectParallel(context.get(), item);
        EXPECT_EQ(code != 0, r.hit) << r.x << "," << r.y;
        if (code) {
            // On the plane through the three corners.
            const V3 e1 = Sub(points[1], points[0]), e2 = Sub(points[2], points[0]);
            const V3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
            // The ray starts at z = 0 and runs along +z, so the depth of the plane at (x, y) is
            // also the expected distance.
            const double z = points[0].z - (n.x * (r.x - points[0].x) + n.y * (r.y - points[0].y)) / n.z;
            EXPECT_NEAR(context->scratchHit->distance, z, 1e-9);
        }
    }
}

}  // namespace
