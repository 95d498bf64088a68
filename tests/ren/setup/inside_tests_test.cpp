// Inside tests: the chain each prepared solid gets, and the payloads the
// constructors fill (the rules they must satisfy are checked by evaluating
// the payload formulas at a few points).
#include "render_scene_fixture.h"

#include "ren/setup/inside_test.h"

#include <cmath>

namespace {

class InsideTests : public RenderScene {
protected:
    // Builds the scene around one object and takes the root node's test. The object is removed
    // afterwards so that the next call in the same test sees its own object alone. The checks are
    // EXPECTs because an ASSERT cannot be used in a function that returns a value.
    InsideTest *Test(ObjectNode *o)
    {
        EXPECT_EQ(Build(), RENDER_DONE);
        EXPECT_NE(ctx()->tree, nullptr);
        InsideTest *t = ctx()->tree ? ctx()->tree->test : nullptr;
        Remove(o);
        return t;
    }
    CylinderDsc Cyl(V3 origin, V3 a1, V3 a2, V3 axis, V3 e0, V3 e0u, V3 e0v, V3 e1) const
    {
        // The two angles are left at 0; a test that wants a sector sets angle1 on the result and
        // passes OF_SECTOR.
        return CylinderDsc{origin, a1, a2, axis, e0, e0u, e0v, e1, {1, 0, 0}, {0, 1, 0}, 0, 0};
    }
};

// The members of a kind-1 group, or the test itself.
std::vector<InsideTestKind> Kinds(InsideTest *t)
{
    std::vector<InsideTestKind> kinds;
    // Only a group standing alone is opened. One that is followed by other tests stays in the list
    // as a single All entry, and a null test gives an empty list.
    if (t && KindOf(t) == InsideTestKind::All && !t->next)
        t = static_cast<InsideTest *>(t->payload);
    for (; t; t = t->next)
        kinds.push_back(KindOf(t));
    return kinds;
}

TEST_F(InsideTests, CylinderCapsSquareToTheAxisGiveOneCappedTest)
{
    CylinderDsc straight = Cyl({0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 9}, {1, 0, 0}, {0, 1, 0}, {0, 0, 11});
    InsideTest *t = Test(Prim(root_, ObjectType::Cylinder, &straight));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Kinds(t), std::vector<InsideTestKind>{InsideTestKind::CappedCylinder});
    // The slot holds the distance between the caps, from z = 9 to z = 11.
    EXPECT_NEAR(Payload(t)[7], 2.0, 1e-9);
    EXPECT_NE(t->outlineMask, nullptr) << "an outlined node's test looks at its mask first";

    // Leaning one cap vector by 0.1 takes that cap's plane out of square. The capped form no
    // longer fits, so the caps become a wedge next to a plain cylinder test.
    CylinderDsc tilted = Cyl({0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 9}, {1, 0, 0.1}, {0, 1, 0}, {0, 0, 11});
    t = Test(Prim(root_, ObjectType::Cylinder, &tilted));
    EXPECT_EQ(Kinds(t), (std::vector<InsideTestKind>{InsideTestKind::Cylinder, InsideTestKind::Wedge}));
}

TEST_F(InsideTests, SurfacesWithoutAnInsideGetNoTestsExceptEllipticCones)
{
    InsideTest *t = Test(Sphere(root_, {0, 0, 10}, 1, OF_NO_INSIDE));
    EXPECT_EQ(t, nullptr);
    // The base vectors have lengths 1 and 0.5, which makes the cone elliptic. It keeps its test
    // even though the object is flagged as having no inside.
    ConeDsc cone{{0, 0, 8}, {1, 0, 0}, {0, 0.5, 0}, {0, 0, 2}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    t = Test(Prim(root_, ObjectType::Cone, &cone, OF_NO_INSIDE));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Kinds(t), std::vector<InsideTestKind>{InsideTestKind::EllipticConeCapped});
}

TEST_F(InsideTests, ASymmetricCutConeThroughItsApexUsesTheSquaredBound)
{
    // The caps lie one unit below and one unit above the apex at z = 10. With equal distances on
    // both sides, one comparison against the squared distance replaces two bounds.
    CylinderDsc through = Cyl({0, 0, 10}, {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 1}, {0, 0, 9}, {1, 0, 0}, {0, 1, 0}, {0, 0, 11});
    InsideTest *t = Test(Prim(root_, ObjectType::CutCone, &through));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Kinds(t), std::vector<InsideTestKind>{InsideTestKind::ConeSquaredBound});
    EXPECT_NEAR(Payload(t)[7], Payload(t)[6] * Payload(t)[6], 1e-9);
}

TEST_F(InsideTests, ATiltedNearCapOfACutConeIsFoundWithTheUnitAxis)
{
    // The near cap tilted by about 2.5 degrees: the scaled axis (longer than
    // 1) would hide the tilt; the unit axis shows it.
    CylinderDsc cut = Cyl({0, 0, 8}, {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 1}, {0, 0, 9}, {1, 0, 0.044}, {0, 1, 0},
                          {0, 0, 11});
    InsideTest *t = Test(Prim(root_, ObjectType::CutCone, &cut));
    EXPECT_EQ(Kinds(t), (std::vector<InsideTestKind>{InsideTestKind::DoubleCone, InsideTestKind::Wedge}));
    // The copy differs in a single cap vector, so the change from a double cone with a wedge to
    // one bounded cone is due to the tilt alone.
    CylinderDsc straight = cut;
    straight.end0U = V3{1, 0, 0};
    t = Test(Prim(root_, ObjectType::CutCone, &straight));
    EXPECT_EQ(Kinds(t), std::vector<InsideTestKind>{InsideTestKind::ConeBetween});
}

TEST_F(InsideTests, CubesAreBoxesWithInwardNormals)
{
    InsideTest *t = Test(Cube(root_, {-1, -1, 9}, 2));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(KindOf(t), InsideTestKind::Box);
    // The payload holds a point in slots 0 to 2, three normals in 3 to 11 and the extent along
    // each normal in 12 to 14. A point is inside when its projection on each normal lies between 0
    // and that extent, both ends included.
    const double *p = Payload(t);
    const V3 o{p[0], p[1], p[2]};
    auto inside = [&](V3 q) {
        for (int i = 0; i < 3; ++i) {
            const V3 n{p[3 + 3 * i], p[4 + 3 * i], p[5 + 3 * i]};
            const double s = n.x * (q.x - o.x) + n.y * (q.y - o.y) + n.z * (q.z - o.z);
            if (s < 0 || s > p[12 + i])
                return false;
        }
        return true;
    };
    EXPECT_TRUE(inside({0, 0, 10}));
    EXPECT_TRUE(inside({1, 1, 11})) << "a box includes its faces";
    // Half a unit above the top face exceeds the extent along z; the next point lies 0.2 outside
    // the face at x = -1.
    EXPECT_FALSE(inside({0, 0, 11.5}));
    EXPECT_FALSE(inside({-1.2, 0, 10}));
}

TEST_F(InsideTests, SphereSegmentsAddTheirCutAndCaps)
{
    CylinderDsc seg = Cyl({0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 9.5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 10.5});
    // A quarter turn adds the group of cutting planes, and the ends at 9.5 and 10.5 add the slab.
    // The sphere comes first, so Kinds leaves the group closed.
    seg.angle1 = 3.141592654 / 2;
    InsideTest *t = Test(Prim(root_, ObjectType::EllipsoidSegment, &seg, OF_SECTOR));
    EXPECT_EQ(Kinds(t), (std::vector<InsideTestKind>{InsideTestKind::Sphere, InsideTestKind::All,
                                                    InsideTestKind::Slab}));
}

TEST_F(InsideTests, PolygonTestsWorkOffTheDominantAxis)
{
    const V3 z{0, 0, 1}, tie{1, 0, 1}, x{1, 0.5, 0.2};
    EXPECT_EQ(DominantAxis(&z), 2);
    // With x and z equally large, the tie goes to z.
    EXPECT_EQ(DominantAxis(&tie), 2);
    EXPECT_EQ(DominantAxis(&x), 0);
    // One corner is lifted to z = 5.5. The test works in x and y, so the lift does not matter.
    const V3 square[4] = {{0, 0, 5}, {2, 0, 5}, {2, 2, 5.5}, {0, 2, 5}};
    InsideTest *t = InsideTestPolygon(ctx(), square, 4, &z);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(KindOf(t), InsideTestKind::PolygonXY);
    // The count kept is the number of vertices less one.
    EXPECT_EQ(t->count, 3);
    const double *v = Payload(t);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[4], 0.0);   // edge 1 -> 2 along y: slope dx/dy 0
    EXPECT_EQ(v[7], 2.0);   // vertex 2 keeps its x, y
    EXPECT_EQ(v[11], 0.0);  // edge 3 -> 0 along y
    EXPECT_EQ(v[2], 0.0) << "an edge along x leaves its slot unset";
}

TEST_F(InsideTests, WedgesOfParallelPlanesAreSlabsAndHalfSpacesAreStrict)
{
    const V3 a{0, 0, 0}, b{0, 0, 2}, n{0, 0, 1}, m{0, 0.1, 1};
    InsideTest *slab = InsideTestWedge(ctx(), &a, &n, &b, &n);
    // Equal normals leave two bounds along one direction, 0 and 2, so a slab is enough. Tilting
    // one normal by 0.1 brings back the general wedge.
    ASSERT_NE(slab, nullptr);
    EXPECT_EQ(KindOf(slab), InsideTestKind::Slab);
    EXPECT_EQ(Payload(slab)[3], 0.0);
    EXPECT_EQ(Payload(slab)[4], 2.0);
    InsideTest *wedge = InsideTestWedge(ctx(), &a, &n, &b, &m);
    EXPECT_EQ(KindOf(wedge), InsideTestKind::Wedge);
    const V3 down{0, 0, -1};
    // A negative thickness turns the stored direction round, so the two bounds still lie a
    // positive 2 apart.
    InsideTest *negative = InsideTestSlab(ctx(), &b, &n, -2.0);
    EXPECT_EQ(Payload(negative)[2], down.z);
    EXPECT_EQ(Payload(negative)[4] - Payload(negative)[3], 2.0);
}

TEST_F(InsideTests, TrianglesLeaveBarycentricWeights)
{
    const V3 p0{0, 0, 1}, p1{4, 0, 1}, p2{0, 2, 1}, n{0, 0, 1};
    InsideTest *t = InsideTestTriangle(ctx(), &p0, &p1, &p2, &n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(KindOf(t), InsideTestKind::TriangleXY);
    const double *f = Payload(t);
    // Three coefficients make one weight, and the weights are stored in reverse vertex order:
    // index 0 belongs to P2, index 2 to P0. At (1, 0.5) they are 0.25, 0.25 and 0.5, which add up
    // to 1.
    auto value = [&](int i, double x, double y) { return f[3 * i] * x + f[3 * i + 1] * y - f[3 * i + 2]; };
    EXPECT_NEAR(value(0, 0, 2), 1.0, 1e-12);  // P2's weight at P2
    EXPECT_NEAR(value(0, 4, 0), 0.0, 1e-12);
    EXPECT_NEAR(value(1, 4, 0), 1.0, 1e-12);  // P1's weight at P1
    EXPECT_NEAR(value(2, 0, 0), 1.0, 1e-12);  // P0's weight at P0
    EXPECT_NEAR(value(0, 1, 0.5) + value(1, 1, 0.5) + value(2, 1, 0.5), 1.0, 1e-12);
}

TEST_F(InsideTests, CutsOfTwoHalfPlanesGroupAndInvertForWideSectors)
{
    const V3 q{0, 0, 0}, n1{0, 1, 0}, n2{1, 0, 0};
    // A sector wider than half a turn is not the overlap of two half planes, but its complement
    // is, so the group is built for the complement and inverted. A narrow sector uses the group
    // directly, and mode 3 needs just one half space.
    InsideTest *wide = InsideTestPlanes(ctx(), &q, &n1, &n2, 1);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(KindOf(wide), InsideTestKind::All);
    EXPECT_EQ(wide->invert, 1);
    InsideTest *narrow = InsideTestPlanes(ctx(), &q, &n1, &n2, 2);
    EXPECT_EQ(narrow->invert, 0);
    InsideTest *half = InsideTestPlanes(ctx(), &q, &n1, &n2, 3);
    EXPECT_EQ(KindOf(half), InsideTestKind::HalfSpace);
}

TEST_F(InsideTests, SplineOutlinesAreBezierChainsOrPolygonsInThePreview)
{
    const V3 ring[4] = {{0, 0, 5}, {2, 0, 5}, {2, 2, 5}, {0, 2, 5}};
    const V3 axis{0, 0, 1};
    ctx()->settings.patchQuality = 1;
    InsideTest *curve = InsideTestCurvePrism(ctx(), ring, 4, &axis);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(KindOf(curve), InsideTestKind::CurvePrism);
    EXPECT_EQ(curve->count, 3) << "level 4 less one";
    // Four pieces close the ring, and each stores three points because its end is the start of the
    // next: 4 * 3 = 12.
    EXPECT_EQ(static_cast<InsideCurvePrism *>(curve->payload)->count, 12);
    ctx()->settings.renderMode = RENDER_GREY;
    InsideTest *polygon = InsideTestCurvePrism(ctx(), ring, 4, &axis);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(KindOf(polygon), InsideTestKind::PolygonPrism);
    EXPECT_EQ(polygon->count, 4 * 2 - 1) << "n * L points, L = 2 in the preview";
}

TEST_F(InsideTests, AnExhaustedArenaFailsTheConstructors)
{
    ctx()->settings.memoryBudget = 0;
    // Marking the current block as full matters as much as the zero budget: with space left in it,
    // a small test could still be allocated without asking for a new block.
    ctx()->mainPool.used = kPoolBlockSize;
    const V3 q{0, 0, 0}, n{0, 0, 1};
    EXPECT_EQ(InsideTestHalfSpace(ctx(), &q, &n), nullptr);
    const V3 square[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    EXPECT_EQ(InsideTestPolygon(ctx(), square, 3, &n), nullptr);
}

}  // namespace
