// Records of the quadric shapes built from small scenes: the main surface
// kind and payload, the caps each flag and mode leaves, one-sided caps, and
// the faces of sector cuts.
#include "render_scene_fixture.h"

#include "core/vector_ops.h"
#include "ren/render_record.h"
#include "ren/setup/inside_test.h"

#include <cmath>
#include <vector>

namespace {

// Checks the render records made for spheres, cylinders, cones, cut cones, ellipsoids and
// hyperboloids. Each test puts an object below the fixture's root, and Make turns the scene into a
// render tree and then into a vector that keeps the order of the record chain: the curved surface
// first, then caps, then the faces of a sector cut. The expected counts and indices rest on that
// order. A test that builds several scenes takes its object out with Remove before adding the
// next, since they share one root.
constexpr double kPi = 3.141592654;

class Quadrics : public RenderScene {
protected:
    // Returns an empty vector when the scene leaves no render tree, so callers check the size with
    // ASSERT before they index. The vector holds plain pointers and frees nothing.
    std::vector<RenderRecord *> Make(uint32_t flags = 0)
    {
        EXPECT_EQ(Build(), RENDER_DONE);
        std::vector<RenderRecord *> out;
        if (!ctx()->tree)
            return out;
        RenderRecord *first = nullptr, *last = nullptr;
        EXPECT_EQ(BuildRenderRecords(ctx(), ctx()->tree, &first, &last, flags), BUILD_DONE);
        for (RenderRecord *r = first; r; r = r->next)
            out.push_back(r);
        return out;
    }
    CylinderDsc Cyl(V3 origin, V3 a1, V3 a2, V3 axis, V3 e0, V3 e1) const
    {
        return CylinderDsc{origin, a1, a2, axis, e0, {1, 0, 0}, {0, 1, 0}, e1, {1, 0, 0}, {0, 1, 0}, 0, 0};
    }
    // Plane kinds form the range 110 to 116. The one a face gets depends on the direction of its
    // normal, for example 113 along z and 110 when no component is zero.
    static bool IsPlane(const RenderRecord *r) { return r->kind >= 110 && r->kind <= 116; }
};

TEST_F(Quadrics, SphereIsOneBoundedRecord)
{
    Sphere(root_, {0, 0, 10}, 2);
    const auto records = Make();
    ASSERT_EQ(records.size(), 1u);
    auto *s = static_cast<SphereRecord *>(records[0]);
    EXPECT_EQ(s->kind, RK_SPHERE);
    EXPECT_EQ(s->boundKind, BOUND_SPHERE);
    EXPECT_DOUBLE_EQ(s->boundRadius, 2.0);
    EXPECT_DOUBLE_EQ(s->inverseRadius, 0.5);
    // A whole sphere has no edge that ends it, so a hit needs no inside test.
    EXPECT_EQ(s->tests, nullptr);
    EXPECT_NE(ctx()->firstBucket.first, nullptr);
}

TEST_F(Quadrics, CappedCylinderAndItsCapFlags)
{
    // count includes the curved surface, so 3 means both caps and 1 means none. The same two cap
    // flags give 1 in grey mode, 3 for a lone solid in shaded mode, and 1 again once the builder
    // is told that it works inside an intersection.
    const struct {
        uint32_t objectFlags;
        int16_t mode;
        uint32_t builderFlags;
        size_t count;
    } cases[] = {
        {0, RENDER_SHADED, 0, 3},
        {OF_NO_CAP1 | OF_NO_CAP2, RENDER_GREY, 0, 1},
        {OF_NO_CAP1 | OF_NO_CAP2, RENDER_SHADED, 0, 3},  // a lone solid keeps its caps
        {OF_NO_CAP1 | OF_NO_CAP2, RENDER_SHADED, BUILD_IN_INTERSECTION, 1},
        {OF_NO_CAP1, RENDER_GREY, 0, 2},
        {OF_UNBOUNDED, RENDER_SHADED, 0, 1},
    };
    for (const auto &c : cases) {
        ctx()->settings.renderMode = c.mode;
        CylinderDsc d = Cyl({0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 9}, {0, 0, 11});
        ObjectNode *o = Prim(root_, ObjectType::Cylinder, &d, c.objectFlags);
        const auto records = Make(c.builderFlags);
        ASSERT_EQ(records.size(), c.count) << c.objectFlags << " " << c.mode;
        auto *main = static_cast<CylinderRecord *>(records[0]);
        EXPECT_EQ(main->kind, 133);
        EXPECT_EQ(main->boundKind, BOUND_CYLINDER);
        EXPECT_DOUBLE_EQ(main->radiusSq, 1.0);
        EXPECT_EQ(main->centre.z, 10.0);
        // A test has to end the surface at z = 9 and z = 11; an unbounded cylinder runs on and has
        // none.
        EXPECT_EQ(main->tests != nullptr, !(c.objectFlags & OF_UNBOUNDED));
        for (size_t i = 1; i < records.size(); ++i) {
            EXPECT_TRUE(IsPlane(records[i]));
            EXPECT_EQ(records[i]->boundKind, BOUND_FACE);
            EXPECT_DOUBLE_EQ(records[i]->boundRadius, 1.0);
            // Parallel caps cannot cross: they are one-sided in an ordinary branch.
            EXPECT_EQ(records[i]->recFlags & REC_ONE_SIDED, c.builderFlags ? 0 : REC_ONE_SIDED);
        }
        Remove(o);
    }
}

TEST_F(Quadrics, ConesKeepTheirBaseUnlessUnbounded)
{
    // Apex at z = 8 and a base of radius 1 at z = 10: the tangent is 1 / 2 = 0.5 and k is 1 + 0.5
    // * 0.5 = 1.25.
    ConeDsc cone{{0, 0, 8}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    ObjectNode *o = Prim(root_, ObjectType::Cone, &cone);
    auto records = Make();
    ASSERT_EQ(records.size(), 2u);
    auto *main = static_cast<ConeRecord *>(records[0]);
    EXPECT_EQ(main->kind, 153);
    EXPECT_NEAR(main->k, 1.25, 1e-9);
    EXPECT_NEAR(main->tangent, 0.5, 1e-9);
    EXPECT_EQ(main->centre.z, 8.0);
    EXPECT_NEAR(records[1]->boundRadius, 1.0, 1e-9);
    Remove(o);

    o = Prim(root_, ObjectType::Cone, &cone, OF_UNBOUNDED);
    records = Make();
    ASSERT_EQ(records.size(), 1u);
    // Even without a base the cone needs a test, because its quadratic surface has a mirrored half
    // beyond the apex. The ASSERT keeps a null pointer away from KindOf.
    ASSERT_NE(records[0]->tests, nullptr);
    EXPECT_EQ(KindOf(records[0]->tests), InsideTestKind::HalfSpace);
    Remove(o);

    // Here the flags do remove a lone solid's base in shaded mode, where the cylinder above keeps
    // its caps.
    o = Prim(root_, ObjectType::Cone, &cone, OF_NO_CAP1 | OF_NO_CAP2);
    EXPECT_EQ(Make().size(), 1u);
    Remove(o);
}

TEST_F(Quadrics, CutConeHasTwoCaps)
{
    // Both cap planes, z = 9 and z = 11, lie on the same side of the origin point at z = 8, so the
    // apex is not part of the solid.
    CylinderDsc cut = Cyl({0, 0, 8}, {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 1}, {0, 0, 9}, {0, 0, 11});
    ObjectNode *o = Prim(root_, ObjectType::CutCone, &cut);
    EXPECT_EQ(Make().size(), 3u);
    Remove(o);
    // Unbounded: the part beyond the near cap, with that cap only.
    o = Prim(root_, ObjectType::CutCone, &cut, OF_UNBOUNDED);
    const auto records = Make();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]->recFlags & REC_ONE_SIDED, REC_ONE_SIDED);
}

TEST_F(Quadrics, EllipsoidFamilyKinds)
{
    // Two equal semi-axes give kind 192, three different ones 200. The bounding radius is the
    // longest semi-axis, whether it comes second or third.
    const struct {
        V3 a1, a2, a3;
        int kind;
        double radius;
    } cases[] = {
        {{1, 0, 0}, {0, 2, 0}, {0, 0, 1}, 192, 2},
        {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, 200, 3},
    };
    for (const auto &c : cases) {
        EllipsoidDsc d{{0, 0, 10}, c.a1, c.a2, c.a3, 0, 0};
        ObjectNode *o = Prim(root_, ObjectType::Ellipsoid, &d);
        const auto records = Make();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->kind, c.kind);
        EXPECT_EQ(records[0]->boundKind, BOUND_SOLID);
        EXPECT_DOUBLE_EQ(records[0]->boundRadius, c.radius);
        Remove(o);
    }
}

TEST_F(Quadrics, HyperboloidsWithCaps)
{
    CylinderDsc hyp = Cyl({0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 9}, {0, 0, 11});
    ObjectNode *o = Prim(root_, ObjectType::Hyperboloid, &hyp);
    auto records = Make();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->kind, 173);
    Remove(o);
    // Halving one cross axis turns the circular section into an ellipse, which moves the surface
    // from kind 173 to the general kind; the caps stay.
    hyp.axis2 = V3{0, 0.5, 0};
    o = Prim(root_, ObjectType::Hyperboloid, &hyp);
    records = Make();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]->kind, RK_GENERAL_HYPERBOLOID);
    Remove(o);
}

TEST_F(Quadrics, SectorCutsAddSliceFaces)
{
    // The two ends of a half turn lie in one plane, hence a single face; kPi is rounded up by
    // about 4e-10 and the case still expects one. A sector wider than a half turn is not convex:
    // the plane of either face has parts of the solid on both sides, so neither face can be
    // one-sided.
    const struct {
        double a0, a1;
        size_t faces;
        bool oneSided;
    } cases[] = {
        {0, kPi, 1, true},           // half turn: one face through the apex
        {0, kPi / 2, 2, true},       // narrow sector
        {0, 3 * kPi / 2, 2, false},  // wide sector: no reference direction
    };
    for (const auto &c : cases) {
        ConeDsc cone{{0, 0, 8}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, c.a0, c.a1};
        ObjectNode *o = Prim(root_, ObjectType::Cone, &cone, OF_SECTOR);
        const auto records = Make();
        ASSERT_EQ(records.size(), 2 + c.faces) << c.a1;
        // Records 0 and 1 are the curved surface and the base, so the slice faces start at 2.
        for (size_t i = 2; i < records.size(); ++i)
            EXPECT_EQ((records[i]->recFlags & REC_ONE_SIDED) != 0, c.oneSided) << c.a1;
        Remove(o);
    }
    // A quarter of a unit ball has no base, so its two faces follow the surface directly, each a
    // half disc of radius 1.
    EllipsoidDsc d{{0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, kPi / 2};
    Prim(root_, ObjectType::Ellipsoid, &d, OF_SECTOR);
    const auto records = Make();
    ASSERT_EQ(records.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(IsPlane(records[i]));
        EXPECT_DOUBLE_EQ(records[i]->boundRadius, 1.0);
    }
}

}  // namespace
