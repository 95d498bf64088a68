// Object preparation of small scenes: the NodeKind and cut mode of each
// shape, the flags and screen classes of planar faces, unbounded shapes and
// degenerate solids.
#include "render_scene_fixture.h"

#include "ren/setup/inside_test.h"
#include "ren/setup/prepare_objects.h"

#include <cmath>

namespace {

// Builds scenes of one or a few shapes and compares the RenderNode and attr values that come out
// with numbers worked out by hand. A test adds a description to the tree, builds, reads
// ctx()->tree and removes the object before it tries the next shape, so the first node is the one
// just made. Only does the build and the read for scenes with a single object. The last two tests
// need no build: they call the counting pass and the small angle and vector helpers directly.
constexpr double kPi = 3.141592654;

class Prepare : public RenderScene {
protected:
    // The one node the scene's only object makes.
    RenderNode *Only()
    {
        // This is an EXPECT because the function returns a value, which rules out ASSERT; after a
        // failed build the result may therefore be null.
        EXPECT_EQ(Build(), RENDER_DONE);
        RenderNode *tree = ctx()->tree;
        EXPECT_NE(tree, nullptr);
        return tree;
    }
    CylinderDsc Cyl(V3 origin, V3 a1, V3 a2, V3 axis, V3 e0, V3 e1) const
    {
        // Both caps are spanned by the x and y axes, so they are square to the solid only when its
        // axis runs along z.
        return CylinderDsc{origin, a1, a2, axis, e0, {1, 0, 0}, {0, 1, 0}, e1, {1, 0, 0}, {0, 1, 0}, 0, 0};
    }
};

TEST_F(Prepare, EllipsoidFamilyByItsHalfAxes)
{
    // The kind follows from how many half-axis lengths agree: three make a sphere, any two a
    // spheroid, none an ellipsoid, and a zero length is degenerate. The second row differs by
    // 0.00001 and still counts as equal, so the comparison has a tolerance.
    const struct {
        V3 a1, a2, a3;
        NodeKind kind;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, NodeKind::Sphere},
        {{1, 0, 0}, {0, 1.00001, 0}, {0, 0, 0.99999}, NodeKind::Sphere},
        {{1, 0, 0}, {0, 2, 0}, {0, 0, 1}, NodeKind::Spheroid},
        {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}, NodeKind::Spheroid},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 3}, NodeKind::Spheroid},
        {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, NodeKind::Ellipsoid},
        {{1, 0, 0}, {0, 0, 0}, {0, 0, 3}, NodeKind::Degenerate},
    };
    for (const auto &c : cases) {
        EllipsoidDsc d{{0, 0, 10}, c.a1, c.a2, c.a3, 0, 0};
        ObjectNode *o = Prim(root_, ObjectType::Ellipsoid, &d);
        ASSERT_EQ(Build(), RENDER_DONE);
        ASSERT_NE(ctx()->tree, nullptr);
        EXPECT_EQ(KindOf(ctx()->tree), c.kind) << c.a2.y << " " << c.a3.z;
        Remove(o);
    }
}

TEST_F(Prepare, SphereValuesAndCutModes)
{
    // The mode depends on the angle between the two cuts: less than half a turn gives 2, more
    // gives 1 and exactly half gives 3. From -pi/2 to pi/2 is half a turn too, so a negative start
    // must not change the result. Without OF_SECTOR the angles are ignored and the mode is 0.
    const struct {
        double a0, a1;
        uint32_t flags;
        int mode;
    } cases[] = {
        {0, kPi / 2, OF_SECTOR, 2},
        {0, 3 * kPi / 2, OF_SECTOR, 1},
        {0, kPi, OF_SECTOR, 3},
        {-kPi / 2, kPi / 2, OF_SECTOR, 3},
        {0, kPi / 2, OF_SECTOR | OF_CHORD, 2},  // ellipsoids have no chord cut
        {0, kPi / 2, 0, 0},
    };
    for (const auto &c : cases) {
        EllipsoidDsc d{{0, 0, 10}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, c.a0, c.a1};
        ObjectNode *o = Prim(root_, ObjectType::Ellipsoid, &d, c.flags);
        RenderNode *n = Only();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->attr->cutMode, c.mode) << c.a0 << " " << c.a1;
        // values[0] is the squared radius, 2 * 2, while attr->radius keeps the plain 2.
        EXPECT_NEAR(n->attr->values[0], 4.0, 1e-9);
        EXPECT_NEAR(n->attr->radius, 2.0, 1e-9);
        Remove(o);
    }
}

TEST_F(Prepare, CylindersCircularAndElliptic)
{
    CylinderDsc round = Cyl({0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 9}, {0, 0, 11});
    ObjectNode *o = Prim(root_, ObjectType::Cylinder, &round);
    RenderNode *n = Only();
    EXPECT_EQ(KindOf(n), NodeKind::Cylinder);
    EXPECT_NEAR(n->attr->values[0], 1.0, 1e-9);
    // The length is the distance between the two end points, 11 - 9.
    EXPECT_NEAR(n->attr->values[1], 2.0, 1e-9);
    EXPECT_NEAR(n->attr->geometry[0].z, 1.0, 1e-12);   // axis from end0 to end1
    EXPECT_NEAR(n->attr->geometry[3].z, 1.0, 1e-12);   // cap 1 normal into the solid
    EXPECT_NEAR(n->attr->geometry[6].z, -1.0, 1e-12);  // cap 2 normal into the solid
    EXPECT_EQ(n->screenClass, SCREEN_OUTLINED);
    Remove(o);

    // The unequal half axes, 1 and 0.5, choose the elliptic kind. There values[1] holds the second
    // half axis, not the length as in the round cylinder.
    CylinderDsc flat = Cyl({0, 0, 10}, {1, 0, 0}, {0, 0.5, 0}, {0, 0, 1}, {0, 0, 9}, {0, 0, 11});
    o = Prim(root_, ObjectType::Cylinder, &flat, OF_CHORD | OF_SECTOR);
    n = Only();
    EXPECT_EQ(KindOf(n), NodeKind::EllipticCylinder);
    EXPECT_EQ(n->attr->cutMode, 4) << "a chord cut wins over a sector";
    EXPECT_NEAR(n->attr->values[0], 1.0, 1e-6);
    EXPECT_NEAR(n->attr->values[1], 0.5, 1e-6);
    Remove(o);

    o = Prim(root_, ObjectType::Cylinder, &round, OF_UNBOUNDED);
    n = Only();
    // A solid without ends has no outline on the grid and no bounding sphere, so it is tested in
    // every cell and its radius is 0.
    EXPECT_EQ(n->screenClass, SCREEN_ANYWHERE);
    EXPECT_EQ(n->attr->radius, 0.0);
}

TEST_F(Prepare, ConesAndCutCones)
{
    ConeDsc cone{{0, 0, 8}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    ObjectNode *o = Prim(root_, ObjectType::Cone, &cone);
    RenderNode *n = Only();
    EXPECT_EQ(KindOf(n), NodeKind::Cone);
    EXPECT_NEAR(n->attr->values[0], 1.25, 1e-9);  // (|M| / h)^2 + 1 with M 1, h 2
    EXPECT_NEAR(n->attr->values[1], 2.0, 1e-9);
    Remove(o);

    ConeDsc oval = cone;
    // Only the half axes decide between the round and the elliptic cone; height and base stay as
    // they were.
    oval.axis2 = V3{0, 0.5, 0};
    o = Prim(root_, ObjectType::Cone, &oval);
    EXPECT_EQ(KindOf(Only()), NodeKind::EllipticCone);
    Remove(o);

    // The cone's origin is at z = 8 and the caps are at 9 and 11, both on the same side of it, so
    // the piece between them does not contain the apex.
    CylinderDsc cut = Cyl({0, 0, 8}, {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 1}, {0, 0, 9}, {0, 0, 11});
    o = Prim(root_, ObjectType::CutCone, &cut);
    n = Only();
    EXPECT_EQ(KindOf(n), NodeKind::CutCone);
    // This is the distance between the caps, 11 - 9, not the distance from the apex.
    EXPECT_NEAR(n->attr->values[1], 2.0, 1e-9);
    EXPECT_NEAR(n->attr->geometry[2].z, 11.0, 1e-9) << "the far cap first";
    Remove(o);

    // With the origin at z = 10 the apex lies between the caps at 9 and 11, and that alone changes
    // the kind.
    CylinderDsc through = Cyl({0, 0, 10}, {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 1}, {0, 0, 9}, {0, 0, 11});
    o = Prim(root_, ObjectType::CutCone, &through);
    EXPECT_EQ(KindOf(Only()), NodeKind::CutConeThroughApex);
    Remove(o);
}

TEST_F(Prepare, AConeOfNoHeightHasFiniteValues)
{
    // The axis is a zero vector and the base lies on the apex, so a value such as (|M| / h)^2 + 1
    // would divide by zero. The half axes still make it an elliptic cone, but its values must stay
    // finite.
    ConeDsc flat{{0, 0, 10}, {1, 0, 0}, {0, 0.5, 0}, {0, 0, 0}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    Prim(root_, ObjectType::Cone, &flat);
    RenderNode *n = Only();
    ASSERT_NE(n, nullptr);
    ASSERT_EQ(KindOf(n), NodeKind::EllipticCone);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(n->attr->values[i])) << i;
}

TEST_F(Prepare, HyperboloidsAndPolyhedra)
{
    CylinderDsc hyp = Cyl({0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 9}, {0, 0, 11});
    ObjectNode *o = Prim(root_, ObjectType::Hyperboloid, &hyp);
    RenderNode *n = Only();
    EXPECT_EQ(KindOf(n), NodeKind::Hyperboloid);
    EXPECT_EQ(n->screenClass, SCREEN_OUTLINED);
    Remove(o);

    hyp.axis2 = V3{0, 0.5, 0};
    o = Prim(root_, ObjectType::Hyperboloid, &hyp);
    EXPECT_EQ(KindOf(Only()), NodeKind::EllipticHyperboloid);
    Remove(o);

    // The outline is swept along (0, 0, 1) into a prism, and three corners have a kind of their
    // own.
    V3 triangle[3] = {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}};
    PolygonDsc prism{3, triangle, {0, 0, 1}};
    o = Prim(root_, ObjectType::Polyhedron, &prism);
    n = Only();
    EXPECT_EQ(KindOf(n), NodeKind::TriangularPolyhedron);
    // Each corner of the outline is stored at both ends of the sweep: 3 give 6 here, and the 4 of
    // the box below give 8.
    EXPECT_EQ(n->attr->pointCount, 6);
    Remove(o);

    V3 square[4] = {{0, 0, 10}, {1, 0, 10}, {1, 1, 10}, {0, 1, 10}};
    PolygonDsc box{4, square, {0, 0, 1}};
    o = Prim(root_, ObjectType::Polyhedron, &box);
    n = Only();
    EXPECT_EQ(KindOf(n), NodeKind::Polyhedron);
    EXPECT_EQ(n->attr->pointCount, 8);
}

TEST_F(Prepare, PlanarFacesInAndOutsideIntersections)
{
    RectangleDsc rect{{{-1, -1, 10}, {1, -1, 10}, {-1, 1, 10}, {0, 0, -1}}};
    ObjectNode *alone = Prim(root_, ObjectType::Rectangle, &rect);
    RenderNode *n = Only();
    EXPECT_EQ(KindOf(n), NodeKind::Rectangle);
    EXPECT_TRUE(n->attr->flags & OF_NO_INSIDE);
    EXPECT_EQ(n->screenClass, SCREEN_OUTLINED);
    EXPECT_LT(n->attr->geometry[1].z, 0.0) << "the normal faces pt[3]";
    EXPECT_EQ(n->test, nullptr) << "a face without an inside has no tests";
    Remove(alone);

    ObjectNode *both = Level(root_, 1);
    Sphere(both, {0, 0, 10}, 1);
    Prim(both, ObjectType::Rectangle, &rect);
    ASSERT_EQ(Build(), RENDER_DONE);
    // Members keep the order in which they were added, so the face comes after the sphere.
    RenderNode *face = ctx()->tree->members->next;
    // In an intersection the face stands for the half space behind its plane. Its edges no longer
    // limit it, so it has no outline and needs an inside test.
    EXPECT_TRUE(face->attr->flags & OF_UNBOUNDED);
    EXPECT_EQ(face->screenClass, SCREEN_ANYWHERE);
    ASSERT_NE(face->test, nullptr);
    EXPECT_EQ(KindOf(face->test), InsideTestKind::HalfSpace);
}

TEST_F(Prepare, CirclesAndEllipses)
{
    // The half axes differ by 0.00005, which is still within the tolerance for a circle.
    EllipseDsc circle{{0, 0, 10}, {1, 0, 0}, {0, 1.00005, 0}, {0, 0, 1}, 3, 0, 0};
    ObjectNode *o = Prim(root_, ObjectType::Ellipse, &circle);
    RenderNode *n = Only();
    EXPECT_EQ(KindOf(n), NodeKind::Circle);
    EXPECT_EQ(n->attr->fillMode, 3);
    EXPECT_EQ(n->attr->pointCount, 8);
    Remove(o);

    EllipseDsc oval{{0, 0, 10}, {1, 0, 0}, {0, 0.5, 0}, {0, 0, 1}, 0, 0, kPi};
    o = Prim(root_, ObjectType::Ellipse, &oval, OF_SECTOR);
    n = Only();
    EXPECT_EQ(KindOf(n), NodeKind::Ellipse);
    // Half an ellipse gets half of the 8 points of the full circle above.
    EXPECT_EQ(n->attr->pointCount, 4);
    EXPECT_EQ(n->attr->cutMode, 3);
}

TEST_F(Prepare, MeshesTrisetsAndLinesAreTestedEverywhere)
{
    V3 grid[4] = {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}, {1, 1, 10}};
    MeshDsc mesh{2, 2, grid, 0, 3, nullptr};
    Prim(root_, ObjectType::Mesh, &mesh);
    Triangle tri{{0, 1, 2}, 1, 2, 3, 4, 0};
    TrisetDsc set{3, grid, 1, &tri, 1, 0, nullptr};
    Prim(root_, ObjectType::Triset, &set);
    LineDsc line{3, grid, 1, 0, nullptr, nullptr};
    Prim(root_, ObjectType::Line, &line, OF_RENDER_LINE);
    // This call differs from the one before it only in the missing flag, so the four objects make
    // three nodes.
    Prim(root_, ObjectType::Line, &line);  // not rendered without 0x800000
    ASSERT_EQ(Build(), RENDER_DONE);
    RenderNode *n = ctx()->tree;
    ASSERT_EQ(ListLength(n), 3);
    EXPECT_EQ(KindOf(n), NodeKind::Mesh);
    EXPECT_EQ(n->attr->countU, 2);
    // For a mesh cutMode is not worked out from angles but taken from the description: the 3 given
    // above, and likewise the 1 of the triset.
    EXPECT_EQ(n->attr->cutMode, 3);
    EXPECT_EQ(KindOf(n->next), NodeKind::Triset);
    EXPECT_EQ(n->next->attr->cutMode, 1);
    // The triset's geometry begins with its triangles, so the first one can be read back through
    // this cast.
    EXPECT_EQ(reinterpret_cast<Triangle *>(n->next->attr->geometry)->r, 1);
    EXPECT_EQ(KindOf(n->next->next), NodeKind::Line);
    for (RenderNode *m = n; m; m = m->next)
        EXPECT_EQ(m->screenClass, SCREEN_ANYWHERE);
}

TEST_F(Prepare, AFlatHyperboloidIsDegenerateAndOffScreen)
{
    // The second half axis is zero, which leaves the solid without volume.
    CylinderDsc flat = Cyl({0, 0, 10}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 9}, {0, 0, 11});
    Prim(root_, ObjectType::Hyperboloid, &flat);
    Sphere(root_, {0, 0, 10}, 1);
    ASSERT_EQ(Build(), RENDER_DONE) << "a degenerate shape is no failure";
    ASSERT_NE(ctx()->tree, nullptr);
    // The node stays in the tree ahead of the sphere and is only marked SCREEN_OFF, so the build
    // goes on with the remaining objects.
    EXPECT_EQ(KindOf(ctx()->tree), NodeKind::Degenerate);
    EXPECT_EQ(ctx()->tree->screenClass, SCREEN_OFF);
}

TEST_F(Prepare, AHyperboloidCapTiltedPastTheRimIsTestedEverywhere)
{
    // The second cap is spanned by y and (0.436, 0, -0.9), which rises about 64 degrees out of the
    // plane of the first cap. The kind does not change, but the outline that the straight caps
    // allowed can no longer be used.
    CylinderDsc hyp{{0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 9}, {1, 0, 0}, {0, 1, 0},
                    {0, 0, 11}, {0, 1, 0}, {0.436, 0, -0.9}, 0, 0};
    Prim(root_, ObjectType::Hyperboloid, &hyp);
    RenderNode *n = Only();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(KindOf(n), NodeKind::Hyperboloid);
    EXPECT_EQ(n->screenClass, SCREEN_ANYWHERE);
}

TEST_F(Prepare, UnboundedShapesAreTestedEverywhereExceptEllipsoids)
{
    RectangleDsc cube{{{-1, -1, 9}, {1, -1, 9}, {-1, 1, 9}, {0, 0, 2}}};
    CylinderDsc cyl = Cyl({0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 9}, {0, 0, 11});
    CylinderDsc cut = Cyl({0, 0, 8}, {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 1}, {0, 0, 9}, {0, 0, 11});
    ConeDsc cone{{0, 0, 8}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    const struct {
        ObjectType type;
        // The pointer is untyped so that one table can hold different descriptions; each must be
        // the struct its type expects. Cylinder and hyperboloid share one.
        const void *dsc;
    } cases[] = {{ObjectType::Cube, &cube},       {ObjectType::Cylinder, &cyl},  {ObjectType::CutCone, &cut},
                 {ObjectType::Cone, &cone},       {ObjectType::Hyperboloid, &cyl}};
    for (const auto &c : cases) {
        ObjectNode *o = Prim(root_, c.type, c.dsc, OF_UNBOUNDED);
        RenderNode *n = Only();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->screenClass, SCREEN_ANYWHERE) << TypeId(c.type);
        EXPECT_EQ(n->attr->radius, 0.0) << TypeId(c.type);
        Remove(o);
    }
    ObjectNode *o = Sphere(root_, {0, 0, 10}, 1, OF_UNBOUNDED);
    // An ellipsoid is closed on all sides, so the flag takes nothing away from it and it keeps its
    // outline.
    EXPECT_EQ(Only()->screenClass, SCREEN_OUTLINED);
    Remove(o);
}

TEST_F(Prepare, CountingRenderablesSizesTheWorkArrays)
{
    ObjectNode *level = Level(root_, 1);
    Sphere(level, {0, 0, 10}, 1);
    // The points may all be zero because the count looks only at how many there are.
    V3 ring[30] = {};
    PolygonDsc poly{30, ring, {0, 0, 1}};
    Prim(level, ObjectType::Polyhedron, &poly);
    V3 grid[4] = {};
    MeshDsc mesh{2, 2, grid, 0, 0, nullptr};
    Prim(root_, ObjectType::Mesh, &mesh);
    ctx()->workCapacity = 20;
    ctx()->meshPresent = 0;
    EXPECT_EQ(CountRenderables(ctx(), root_->child), 3) << "levels are not counted";
    // The polyhedron needs two points per corner, 2 * 30, which is more than the 20 set before the
    // call.
    EXPECT_EQ(ctx()->workCapacity, 60);
    EXPECT_EQ(ctx()->meshPresent, 1);
}

TEST_F(Prepare, AngleHelpers)
{
    double a = -kPi / 2, b = kPi / 2;
    // Both angles are moved by the same full turn, so the start is no longer negative and the span
    // of pi is kept: -pi/2 becomes 3pi/2 and pi/2 becomes 5pi/2.
    NormalizeAnglePair(&a, &b);
    EXPECT_NEAR(a, 3 * kPi / 2, 1e-9);
    EXPECT_NEAR(b, 5 * kPi / 2, 1e-9);
    EXPECT_EQ(MinIndex3(1, 1, 0.5), 2);
    // When values are equal the first index wins.
    EXPECT_EQ(MinIndex3(1, 1, 1), 0);
    const V3 x{1, 0, 0}, y{0, 1, 0}, zero{0, 0, 0};
    EXPECT_TRUE(VecPerpendicular(&x, &y));
    // A zero vector has no direction and counts as parallel, so callers must test for zero length
    // themselves where it matters.
    EXPECT_TRUE(VecParallel(&x, &zero));
    EXPECT_FALSE(VecParallel(&x, &y));
}

}  // namespace
