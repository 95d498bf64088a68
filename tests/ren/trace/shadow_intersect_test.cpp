// Shadow-ray intersection: whether a caster blocks the ray from a light
// sample to a lit point, for every render kind, through both the light
// item of the buffered test (terms made once per sample) and the record
// of the unbuffered test (terms made per ray). Casters are hand-made
// records without clip tests; every caster here is opaque.
#include "model/description.h"
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/inside_test.h"
#include "ren/setup/light_buffers.h"
#include "ren/trace/origin_terms.h"
#include "ren/trace/shadow_intersect.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

// A light item with room for its terms behind it, as the set-up lays it out.
struct ItemBlock {
    LightItem item;
    double terms[kMaxOriginTerms];
};
uint32_t gSectorMap[8];

class ShadowRays : public TraceRays {
protected:
    void SetUp() override
    {
        TraceRays::SetUp();
        context->activeLight = &light;
    }

    // The shadow ray from the sample to the point, as the shadow test sets
    // it: unit direction, the distance shortened by 0.99999.
    void Aim(V3 sample, V3 point)
    {
        light.samplePosition = sample;
        const V3 e = Sub(point, sample);
        context->ray.direction = Unit(e);
        context->lightDistance = std::sqrt(Dot(e, e)) * 0.99999;
        context->rayFrameValid = 0;
    }
    // The light item of the record for the current sample; with a sector
    // map when the sample lies outside the record's bounding sphere of
    // radius R (0: no bound).
    void MakeItem(RenderRecord *record, double R, ItemBlock *block)
    {
        *block = ItemBlock{};
        block->item.item.record = record;
        block->item.offset = Sub(record->centre, light.samplePosition);
        OriginTerms(record, block->item.offset, block->terms);
        const double vv = Dot(block->item.offset, block->item.offset);
        if (R > 0.0 && vv > R * R) {
            block->item.tangent = std::sqrt(vv - R * R);
            block->item.sectorMap = gSectorMap;
        }
    }
    // 0 blocked, 1 lit, after checking that both paths agree.
    int Lit(RenderRecord *record, double R, const std::string &what)
    {
        const int byRecord = ShadowRecordHit(context.get(), record) ? 1 : 0;
        ItemBlock block;
        MakeItem(record, R, &block);
        context->rayFrameValid = 0;
        const int byItem = ShadowItemHit(context.get(), &block.item) ? 1 : 0;
        EXPECT_EQ(byRecord, byItem) << what;
        // The set-up's own light item, for the kinds it makes one of.
        LightItem *made = nullptr;
        EXPECT_EQ(LightItemForRecord(context.get(), &light.samplePosition, record, &made), 1) << what;
        if (made && (record->kind == RK_SPHERE || IsFlatKind(record->kind) || record->kind == RK_TRIANGLE_BATCH)) {
            context->rayFrameValid = 0;
            EXPECT_EQ(ShadowItemHit(context.get(), made) ? 1 : 0, byRecord) << what << ", set-up item";
        }
        return byRecord;
    }

    LightRecord light{};
};

TEST_F(ShadowRays, CasterBetweenLightAndPointBlocksOneBehindTheLightDoesNot)
{
    // Each caster lies around (0, 0, 5); the light sits on the z axis.
    SphereRecord sphere = MakeSphere({0, 0, 5}, 1);
    PlaneRecord plane = MakePlane({0, 0.3, 1}, {0, 0, 5});
    CylinderRecord cylinder = MakeCylinder({0, 0, 5}, {1, 0, 0}, 1);
    ConeRecord cone{};  // apex at (-0.5, 0, 5), 45 degrees around x
    cone.kind = RK_CONE;
    cone.centre = {-0.5, 0, 5};
    cone.axis = {1, 0, 0};
    cone.k = 2.0;
    TriaxialRecord ellipsoid{};  // semi-axes 3, 2, 1
    ellipsoid.kind = RK_ELLIPSOID;
    ellipsoid.centre = {0, 0, 5};
    ellipsoid.axes[0] = {1, 0, 0}, ellipsoid.axes[1] = {0, 1, 0}, ellipsoid.axes[2] = {0, 0, 1};
    ellipsoid.s[3] = 4, ellipsoid.s[4] = 9, ellipsoid.s[2] = 36, ellipsoid.constant = 36;
    V3 points[3] = {{-1, -1, 5}, {2, -1, 5}, {-1, 2, 5}};
    Triangle triangle[1] = {{{0, 1, 2}, 0, 0, 0, 0, 0}};
    TriangleBatchRecord triset = MakeTriset({0, 0, 5}, 5, points, triangle, 1);

    const struct {
        const char *what;
        RenderRecord *record;
        double R;     // bounding radius of the light item, 0 for none
        bool endless; // also met beside the others
    } casters[] = {
        {"sphere", &sphere, 1, false},    {"plane", &plane, 0, true},
        {"cylinder", &cylinder, 0, false}, {"cone", &cone, 0, false},
        {"ellipsoid", &ellipsoid, 3, false}, {"triset", &triset, std::sqrt(5.0), false},
    };
    const struct {
        const char *what;
        V3 sample, point;
        int lit;  // -1: blocked by an endless caster only
    } rays[] = {
        {"between", {0, 0.1, 12}, {0.1, 0, -3}, 0},
        {"between, from below", {0.2, 0, -4}, {0, 0.1, 14}, 0},
        {"behind the light", {0, 0.1, 12}, {0.1, 0, 20}, 1},
        {"beyond the point", {0, 0.1, 12}, {0.1, 0, 7}, 1},
        {"beside", {0, 6, 12}, {0, 6, -3}, -1},
    };
    for (const auto &c : casters)
        for (const auto &r : rays) {
            Aim(r.sample, r.point);
            const std::string what = std::string(c.what) + ", " + r.what;
            EXPECT_EQ(Lit(c.record, c.R, what), r.lit >= 0 ? r.lit : c.endless ? 0 : 1) << what;
        }
}

TEST_F(ShadowRays, DistanceWindowAndDegenerateRays)
{
    SphereRecord sphere = MakeSphere({0, 0, 5}, 1);
    PlaneRecord plane{};
    plane.kind = RK_PLANE + 3;  // normal along z
    plane.normal = {0, 0, 1};
    plane.centre = {0, 0, 6};
    plane.distance = 6;
    // From (0, 0, 10) down the axis the sphere's near root lies at 4, the
    // plane at 4 too. A root exactly at the light distance: the nearer root
    // of a pair is tested, a plane's root is not.
    light.samplePosition = {0, 0, 10};
    context->ray.direction = {0, 0, -1};
    context->lightDistance = 4.0;
    EXPECT_EQ(ShadowRecordHit(context.get(), &sphere), 0);
    EXPECT_EQ(ShadowRecordHit(context.get(), &plane), 1);
    context->lightDistance = 3.999;
    EXPECT_EQ(ShadowRecordHit(context.get(), &sphere), 1);
    context->lightDistance = 4.001;
    EXPECT_EQ(ShadowRecordHit(context.get(), &plane), 0);

    // The light inside the sphere: only the far wall blocks, and only when
    // it lies before the point.
    Aim({0, 0, 5.5}, {0, 0, 3.5});
    EXPECT_EQ(Lit(&sphere, 1, "inside, wall before the point"), 0);
    Aim({0, 0, 5.5}, {0, 0, 4.5});
    EXPECT_EQ(Lit(&sphere, 1, "inside, point inside too"), 1);

    // Along a cylinder's axis A = 0: never blocks, even inside it.
    CylinderRecord cylinder{};
    cylinder.kind = RK_CYLINDER + 3;
    cylinder.centre = {0, 0, 5};
    cylinder.axis = {0, 0, 1};
    cylinder.inverseRadius = 1.0;
    cylinder.radiusSq = 1.0;
    Aim({0.2, 0, 12}, {0.2, 0, -3});
    EXPECT_EQ(Lit(&cylinder, 0, "along the axis"), 1);

    // A ray parallel to a plane passes.
    Aim({-5, 0, 6.5}, {5, 0, 6.5});
    EXPECT_EQ(Lit(&plane, 0, "parallel"), 1);
}

TEST_F(ShadowRays, MotionBlurCopiesBlockOnlyTheirSubSample)
{
    SphereRecord sphere = MakeSphere({0, 0, 5}, 1);
    sphere.blurCopy = 3;  // copy number 2
    Aim({0, 0, 12}, {0, 0, -3});
    for (int16_t sub : {0, 1, 3}) {
        context->subSample = sub;
        EXPECT_EQ(Lit(&sphere, 1, "other sub-sample"), 1) << sub;
    }
    context->subSample = 2;
    EXPECT_EQ(Lit(&sphere, 1, "its sub-sample"), 0);
}

TEST_F(ShadowRays, FarItemsOutsideTheirBoundingConePassAtOnce)
{
    // A far item whose bounding sphere lies off the ray is passed without
    // a look at its triangles; the record path misses the bound as well.
    V3 points[3] = {{10, 10, 5}, {12, 10, 5}, {10, 12, 5}};
    Triangle triangle[1] = {{{0, 1, 2}, 0, 0, 0, 0, 0}};
    TriangleBatchRecord triset = MakeTriset({11, 11, 5}, 2, points, triangle, 1);
    Aim({10.5, 10.5, 12}, {10.5, 10.5, -3});
    EXPECT_EQ(Lit(&triset, std::sqrt(2.0), "through the triangle"), 0);
    Aim({0, 0, 12}, {0, 0, -3});
    EXPECT_EQ(Lit(&triset, std::sqrt(2.0), "far off"), 1);
    EXPECT_EQ(MissesBoundSphereFromLight(context.get(), &triset), 1);
}

TEST_F(ShadowRays, ClippedRootsDoNotBlock)
{
    // The sphere exists only below z = 5 (N.p > e with N = -z, e = -5): seen
    // from above, its near root is clipped and its far root blocks.
    double below[4] = {0, 0, -1, -5};
    InsideTest lowerHalf{};
    lowerHalf.kind = static_cast<uint8_t>(InsideTestKind::HalfSpace);
    lowerHalf.payload = below;
    InsideTest never{};
    never.kind = static_cast<uint8_t>(InsideTestKind::Never);
    SphereRecord sphere = MakeSphere({0, 0, 5}, 1);
    sphere.tests = &lowerHalf;
    Aim({0, 0.1, 12}, {0.1, 0, -3});
    EXPECT_EQ(Lit(&sphere, 1, "lower half"), 0);
    EXPECT_NEAR(context->bestHit->point.z, 4, 1e-2);  // the far root's point
    // Between the light and the point the lower half is not reached.
    Aim({0, 0.1, 12}, {0.1, 0, 4.5});
    EXPECT_EQ(Lit(&sphere, 1, "lower half beyond the point"), 1);
    sphere.tests = &never;
    Aim({0, 0.1, 12}, {0.1, 0, -3});
    EXPECT_EQ(Lit(&sphere, 1, "clipped away"), 1);

    // A CSG member: the member holding the hit becomes the owner; without
    // one the occluder is not there.
    RenderNode plain{}, member{};
    member.kind = static_cast<uint8_t>(NodeKind::Sphere);
    member.test = &lowerHalf;
    sphere.tests = nullptr;
    sphere.owner = &plain;
    sphere.csgGroup = &member;
    EXPECT_EQ(ShadowRecordHit(context.get(), &sphere), 0);
    EXPECT_EQ(sphere.owner, &member);
    member.test = &never;
    EXPECT_EQ(ShadowRecordHit(context.get(), &sphere), 1);
}

// Whether the surface function changes sign on (0, L) along the ray.
bool CrossesBefore(const Surface &f, const V3 &o, const V3 &d, double L)
{
    auto at = [&](double t) { return f(V3{o.x + t * d.x, o.y + t * d.y, o.z + t * d.z}); };
    double f0 = at(1e-9);
    for (double t = 0.0005; t < L; t += 0.0005) {
        const double f1 = at(t);
        if ((f0 < 0) != (f1 < 0))
            return true;
        f0 = f1;
    }
    return (f0 < 0) != (at(L) < 0);
}

TEST_F(ShadowRays, EveryQuadricKindAgreesWithABruteForceSearch)
{
    EllipticCylinderRecord ec = MakeEllipticCylinder({0.3, -0.2, 1});
    ConeRecord cone{};
    cone.kind = RK_CONE;
    cone.centre = {0.1, 0.2, 1};
    cone.axis = Unit({1, 0.2, 0});
    cone.k = 2.0;
    EllipticConeRecord econe = MakeEllipticCone({0.2, 0, 1});
    AxialQuadricRecord hyp = MakeAxialQuadric(RK_HYPERBOLOID, {0, 0.1, 1}, {0.1, 1, 0}, 2, 1, 1);
    AxialQuadricRecord sph = MakeAxialQuadric(RK_SPHEROID, {0.3, 0, 1}, {0, 0.2, 1}, 3, 1, 4);
    TriaxialRecord ghyp = MakeTiltedHyperboloid({0.2, 0.1, 1});

    const SurfaceCase kinds[] = {
        {"elliptic cylinder", &ec, EllipticCylinderSurface(ec)},
        {"cone", &cone, ConeSurface(cone)},
        {"elliptic cone", &econe, EllipticConeSurface(econe)},
        {"hyperboloid", &hyp, AxialSurface(hyp, -1.0)},
        {"spheroid", &sph, AxialSurface(sph, 1.0)},
        {"general hyperboloid", &ghyp, TriaxialSurface(ghyp, -1.0)},
    };
    const V3 sample{0.4, -0.3, 7};
    for (const auto &k : kinds) {
        int blocked = 0, lit = 0;
        for (int i = -4; i <= 4; ++i)
            for (int j = -4; j <= 4; ++j) {
                const V3 point{0.6 * i + 0.05, 0.6 * j + 0.03, -2};
                Aim(sample, point);
                const bool crosses = CrossesBefore(k.f, sample, context->ray.direction, context->lightDistance);
                const std::string where = std::string(k.what) + " to " + std::to_string(i) + "," + std::to_string(j);
                EXPECT_EQ(Lit(k.record, 0, where), crosses ? 0 : 1) << where;
                ++(crosses ? blocked : lit);
            }
        EXPECT_GT(blocked, 0) << k.what;
    }
}

}  // namespace
