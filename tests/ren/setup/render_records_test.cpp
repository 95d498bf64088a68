// Render records of planar faces and polyhedra built from small scenes: the
// kinds, counts, tests, bounds and sides of each shape's records, the
// degenerate faces that make none, and the plane geometry they start from.
#include "render_scene_fixture.h"

#include "core/vector_ops.h"
#include "ren/render_record.h"
#include "ren/setup/inside_test.h"
#include "ren/setup/item_lists.h"

#include <cmath>
#include <vector>

namespace {

// Checks the flat records made for cubes, prisms, pyramids, polygons, rectangles and discs, and
// the geometry helpers behind them. Make builds the render tree, passes its first node to the
// record builder and returns the record chain as a vector, checking on the way that the builder's
// first and last pointers agree. The tests then look at the count, the inside test, the bound and
// the side flag of the records. Shapes built one after another in a test share the root, so each
// is removed before the next is added.
class Records : public RenderScene {
protected:
    // The records of the scene's only object.
    std::vector<RenderRecord *> Make(uint32_t flags = 0)
    {
        EXPECT_EQ(Build(), RENDER_DONE);
        std::vector<RenderRecord *> out;
        RenderNode *node = ctx()->tree;
        if (!node)
            return out;
        RenderRecord *first = nullptr, *last = nullptr;
        EXPECT_EQ(BuildRenderRecords(ctx(), node, &first, &last, flags), BUILD_DONE);
        for (RenderRecord *r = first; r; r = r->next) {
            out.push_back(r);
            // The walk goes on past last on purpose: a last that points into the middle of the
            // chain fails here, and one that is not the tail fails the comparison after the loop.
            if (r == last) {
                EXPECT_EQ(r->next, nullptr);
            }
        }
        if (!out.empty()) {
            EXPECT_EQ(out.back(), last);
        }
        return out;
    }
    static bool IsPlane(const RenderRecord *r) { return r->kind >= 110 && r->kind <= 116; }
    static InsideTestKind TestKind(const RenderRecord *r) { return KindOf(r->tests); }
    // An empty list counts as 0, which matters because a caller adds up two lists of which either
    // may be empty.
    static int ItemCount(RenderItem *item)
    {
        int n = 0;
        for (; item; item = item->next)
            ++n;
        return n;
    }
};

// The suffix names the pair of axes in which the test works. A cube has faces across all three
// axes, so the tests accept any of the three pairs.
bool IsQuadTest(InsideTestKind k)
{
    return k == InsideTestKind::QuadXY || k == InsideTestKind::QuadXZ || k == InsideTestKind::QuadYZ;
}
bool IsStripTest(InsideTestKind k)
{
    return k == InsideTestKind::StripXY || k == InsideTestKind::StripXZ || k == InsideTestKind::StripYZ;
}
bool IsTriangleTest(InsideTestKind k)
{
    return k == InsideTestKind::TriangleXY || k == InsideTestKind::TriangleXZ || k == InsideTestKind::TriangleYZ;
}

TEST_F(Records, CubeHasSixOneSidedFacesWithOutwardSides)
{
    Cube(root_, {-1, -1, 9}, 2);
    const auto records = Make();
    ASSERT_EQ(records.size(), 6u);
    const V3 middle{0, 0, 10};
    for (RenderRecord *r : records) {
        ASSERT_TRUE(IsPlane(r)) << int(r->kind);
        EXPECT_TRUE(IsQuadTest(TestKind(r)));
        EXPECT_EQ(r->boundKind, BOUND_FACE);
        // The bound reaches from the centre of the 2 x 2 face to a corner: sqrt(1 + 1).
        EXPECT_NEAR(r->boundRadius, std::sqrt(2.0), 1e-9);
        EXPECT_EQ(r->recFlags & REC_ONE_SIDED, REC_ONE_SIDED);
        EXPECT_EQ(r->owner, ctx()->tree);
        // Axis-aligned faces keep a positive normal; the side says whether it points out.
        const auto *plane = static_cast<PlaneRecord *>(r);
        // Despite its name, out runs from the face centre to the middle of the cube. For the face
        // at z = 9 it is (0, 0, 1), the dot product with the positive normal is 1, and sideFlag
        // must be 1: the stored normal points into the cube.
        V3 out;
        VecSub(&out, &middle, &r->centre);
        EXPECT_EQ(r->sideFlag, VecDot(&out, &plane->normal) > 0 ? 1 : 0);
        EXPECT_NEAR(plane->distance, VecDot(&plane->normal, &r->centre), 1e-12);
    }
    EXPECT_EQ(ctx()->recordTotal, 6);
    EXPECT_EQ(ctx()->casterCount, 6);
    // The eye looks at the front face; the four sides and the back turn away
    // from it and get no item.
    ASSERT_EQ(ItemCount(ctx()->firstBucket.first) + ItemCount(ctx()->plainItems), 1);
    // The single item may be in the bucket or in the plain list, so both are looked at. The eye is
    // at the origin, straight in front of the face at z = 9, hence the near distance of 9.
    RenderItem *item = ctx()->firstBucket.first ? ctx()->firstBucket.first : ctx()->plainItems;
    EXPECT_EQ(item->record->centre.z, 9.0);
    EXPECT_NEAR(item->nearDistance, 9.0, 1e-9);
}

TEST_F(Records, UnboundedCubeGetsOnlyItsSidesAsStrips)
{
    Cube(root_, {-1, -1, 9}, 2, OF_UNBOUNDED);
    const auto records = Make();
    ASSERT_EQ(records.size(), 4u);
    for (RenderRecord *r : records) {
        EXPECT_TRUE(IsStripTest(TestKind(r)));
        // A strip has no end, so there is no finite radius and the field stays 0.
        EXPECT_EQ(r->boundRadius, 0.0);
    }
}

TEST_F(Records, PrismCapFlagsLeaveOutBottomAndTop)
{
    // Six faces less one for each cap flag. The flags count here although the cube stands alone in
    // shaded mode.
    const struct {
        uint32_t flags;
        size_t count;
    } cases[] = {{0, 6}, {OF_NO_CAP1, 5}, {OF_NO_CAP2, 5}, {OF_NO_CAP1 | OF_NO_CAP2, 4}};
    for (const auto &c : cases) {
        ObjectNode *o = Cube(root_, {-1, -1, 9}, 2, c.flags);
        EXPECT_EQ(Make().size(), c.count) << c.flags;
        Remove(o);
    }
}

TEST_F(Records, PyramidHasTriangleSidesAndSquareBase)
{
    RectangleDsc d{{{-1, -1, 9}, {1, -1, 9}, {-1, 1, 9}, {0, 0, 12}}};
    Prim(root_, ObjectType::Pyramid, &d);
    const auto records = Make();
    ASSERT_EQ(records.size(), 5u);
    // The order is fixed: the four sides come first and the base is last, at index 4.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(IsTriangleTest(TestKind(records[i])));
    EXPECT_TRUE(IsQuadTest(TestKind(records[4])));
    for (RenderRecord *r : records)
        EXPECT_EQ(r->recFlags & REC_ONE_SIDED, REC_ONE_SIDED);
}

TEST_F(Records, SurfaceOnlyInvertedOrTransparentFacesAreNeverOneSided)
{
    // A face may be one-sided only if the solid hides its back. With either of these builder flags
    // the back can matter, so the mark has to stay off.
    for (uint32_t flags : {uint32_t{BUILD_SURFACE_ONLY}, uint32_t{BUILD_INVERTED}}) {
        ObjectNode *o = Cube(root_, {-1, -1, 9}, 2);
        for (RenderRecord *r : Make(flags)) {
            EXPECT_EQ(r->recFlags & REC_ONE_SIDED, 0);
            // memberFlag is compared with the masked bit itself, so it must be 0 in the inverted
            // run.
            EXPECT_EQ(r->memberFlag, flags & BUILD_SURFACE_ONLY);
        }
        Remove(o);
    }
}

TEST_F(Records, DegenerateRectanglesMakeNoRecord)
{
    // Both cases have no normal: the cross product of the edges is zero, once because the first
    // edge has no length and once because (1, 0, 0) and (2, 0, 0) are parallel.
    const RectangleDsc cases[] = {
        {{{0, 0, 10}, {0, 0, 10}, {0, 1, 10}, {0, 0, 1}}},  // zero edge
        {{{0, 0, 10}, {1, 0, 10}, {2, 0, 10}, {0, 0, 1}}},  // collinear corners
    };
    for (const auto &d : cases) {
        ObjectNode *o = Prim(root_, ObjectType::Rectangle, &d);
        EXPECT_EQ(Build(), RENDER_DONE);
        if (ctx()->tree) {
            // The pointers start with a value that is not null and must not be followed, so the
            // checks below prove that the builder itself writes null when it makes no record. Make
            // could not show this, as it starts from null.
            RenderRecord *first = reinterpret_cast<RenderRecord *>(1), *last = first;
            EXPECT_EQ(BuildRenderRecords(ctx(), ctx()->tree, &first, &last, 0), BUILD_DONE);
            EXPECT_EQ(first, nullptr);
            EXPECT_EQ(last, nullptr);
        }
        Remove(o);
    }
}

TEST_F(Records, FourPointPolygonBecomesParallelogramUnlessSmooth)
{
    // A parallelogram has equal sums of opposite corners. The square gives x sums of 0 and 0; the
    // kite gives -1 + 2 = 1 against 0 + 0 = 0, so it stays a polygon.
    V3 square[4] = {{-1, -1, 10}, {1, -1, 10}, {1, 1, 10}, {-1, 1, 10}};
    V3 kite[4] = {{-1, 0, 10}, {0, -1, 10}, {2, 0, 10}, {0, 1, 10}};
    const struct {
        V3 *points;
        uint32_t flags;
        InsideTestKind test;
    } cases[] = {
        {square, 0, InsideTestKind::QuadXY},
        {kite, 0, InsideTestKind::PolygonXY},
        {square, OF_SMOOTH_OUTLINE, InsideTestKind::CurvePrism},
    };
    for (const auto &c : cases) {
        PolygonDsc d{4, c.points, {0, 0, 1}};
        ObjectNode *o = Prim(root_, ObjectType::Polygon, &d, c.flags);
        const auto records = Make();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0]->kind, 113);
        EXPECT_EQ(TestKind(records[0]), c.test);
        Remove(o);
    }
}

TEST_F(Records, CircleAndEllipseAreBoundedDiscs)
{
    EllipseDsc circle{{0, 0, 10}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, 0, 0, 0};
    ObjectNode *o = Prim(root_, ObjectType::Ellipse, &circle);
    auto records = Make();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->boundKind, BOUND_FACE);
    EXPECT_DOUBLE_EQ(records[0]->boundRadius, 2.0);
    Remove(o);
    // With semi-axes 3 and 1 the bound takes the longer one, so the disc of radius 3 covers the
    // whole ellipse.
    EllipseDsc ellipse{{0, 0, 10}, {3, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 0, 0};
    Prim(root_, ObjectType::Ellipse, &ellipse);
    records = Make();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_DOUBLE_EQ(records[0]->boundRadius, 3.0);
    EXPECT_EQ(TestKind(records[0]), InsideTestKind::Cylinder);
}

TEST_F(Records, PlaneGeometryTurnsAxisNormalsPositive)
{
    // Only a normal along one axis is turned: (0, 0, -2) becomes (0, 0, 1) with side 1 and,
    // through the point (1, 2, 3), distance 3. The normal (1, -1, 0) keeps its negative component
    // and side 0.
    const struct {
        V3 normal;
        int kind;
        int side;
    } cases[] = {
        {{0, 0, -2}, 113, 1}, {{0, 0, 1}, 113, 0}, {{-1, 0, 0}, 111, 1},
        {{0, 1, 1}, 116, 0},  {{1, 1, 1}, 110, 0}, {{1, -1, 0}, 114, 0},
    };
    for (const auto &c : cases) {
        PlaneRecord r{};
        const V3 point{1, 2, 3};
        SetPlaneGeometry(&r, &point, &c.normal);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.sideFlag, c.side);
        EXPECT_NEAR(VecLength(&r.normal), 1.0, 1e-12);
        EXPECT_NEAR(r.distance, VecDot(&r.normal, &point), 1e-12);
    }
}

TEST_F(Records, InwardNormalAndCapsDisjoint)
{
    // The ring lies at y = 0 and y = 1, so a normal of +y through the origin already points to it
    // and is left alone. Points on the plane itself do not decide the side.
    const V3 ring[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const V3 face{0, 0, 0};
    V3 n{0, 1, 0};
    EXPECT_EQ(InwardNormal(&face, &n, ring, 4), &n);
    EXPECT_EQ(n.y, 1.0);
    // The opposite normal is turned round in place, which is why n is read again after the call.
    n = V3{0, -1, 0};
    ASSERT_NE(InwardNormal(&face, &n, ring, 4), nullptr);
    EXPECT_EQ(n.y, 1.0);
    // One point at y = 1 and one at y = -1 lie on different sides of the plane, so no direction is
    // inward and the result is null.
    const V3 bent[3] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}};
    n = V3{0, 1, 0};
    EXPECT_EQ(InwardNormal(&face, &n, bent, 3), nullptr);

    // The tilted plane 0.6y + 0.8z = 0 meets z = 10 at y = -13.3. That is outside a radius of 1,
    // so the caps are apart, but inside a radius of 20, where they cross.
    const V3 p1{0, 0, 0}, p2{0, 0, 10}, up{0, 0, 1}, tilted{0, 0.6, 0.8};
    EXPECT_EQ(CapsDisjoint(&p1, &up, &p2, &up, 1.0), 1);
    EXPECT_EQ(CapsDisjoint(&p1, &tilted, &p2, &up, 1.0), 1);
    EXPECT_EQ(CapsDisjoint(&p1, &tilted, &p2, &up, 20.0), 0);
}

TEST_F(Records, MarkOneSidedWithoutNodeDataReportsAndMarksNothing)
{
    RenderRecord r{};
    MarkOneSided(&r, 0);
    EXPECT_EQ(r.recFlags, 0);
}

TEST_F(Records, ShadowAndMarkFlagsFollowTheObject)
{
    // The same cube without flags counts six casters; with its shadow switched off it must add
    // none.
    Cube(root_, {-1, -1, 9}, 2, OF_CASTS_NO_SHADOW | OF_MARK_RECORDS | OF_NO_SHADOW_TEST);
    for (RenderRecord *r : Make())
        EXPECT_EQ(r->recFlags & (REC_NO_SHADOW | REC_SHADOW_OFFSET), REC_NO_SHADOW | REC_SHADOW_OFFSET);
    EXPECT_EQ(ctx()->casterCount, 0);
}


// The polyhedral shapes that have no test of their own: how many faces
// each makes, all planes, with and without its caps.
TEST_F(Records, PolyhedraOverAPentagonAndCutPyramids)
{
    // rings holds the pentagon at z = 10 followed by a half-size copy at z = 11, so the cut
    // polymid's count of 5 is the size of one ring, not of the array.
    std::vector<V3> ring, rings;
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * 3.141592654 / 5;
        ring.push_back(V3{std::cos(a), std::sin(a), 10});
    }
    rings = ring;
    for (const V3 &p : ring)
        rings.push_back(V3{0.5 * p.x, 0.5 * p.y, 11});
    // The descriptions keep pointers into the vectors, so they are set up only after the last
    // push_back, which could move the points.
    PolygonDsc prism{5, ring.data(), {0, 0, 1}};
    PolygonDsc polymid{5, ring.data(), {0, 0, 12}};
    CutPolymidDsc cut{5, rings.data()};
    CutPyramidDsc cutPyramid{{{-1, -1, 10}, {1, -1, 10}, {-1, 1, 10}, {-0.5, -0.5, 11}, {0.5, -0.5, 11}, {-0.5, 0.5, 11}}};
    // Five sides plus base and top make 7 faces, a polymid ends in a point and has 6, and a cut
    // pyramid has 4 + 2 = 6. A cap flag takes one away.
    const struct {
        const char *what;
        ObjectType type;
        const void *dsc;
        uint32_t flags;
        size_t faces;
    } cases[] = {
        {"prism", ObjectType::Polyhedron, &prism, 0, 7},
        {"prism without base", ObjectType::Polyhedron, &prism, OF_NO_CAP1, 6},
        {"prism without base or top", ObjectType::Polyhedron, &prism, OF_NO_CAP1 | OF_NO_CAP2, 5},
        {"polymid", ObjectType::Polymid, &polymid, 0, 6},
        {"polymid without base", ObjectType::Polymid, &polymid, OF_NO_CAP1, 5},
        {"cut polymid", ObjectType::CutPolymid, &cut, 0, 7},
        {"cut polymid without top", ObjectType::CutPolymid, &cut, OF_NO_CAP2, 6},
        {"cut pyramid", ObjectType::CutPyramid, &cutPyramid, 0, 6},
        {"cut pyramid without base or top", ObjectType::CutPyramid, &cutPyramid, OF_NO_CAP1 | OF_NO_CAP2, 4},
    };
    for (const auto &c : cases) {
        ObjectNode *o = Prim(root_, c.type, c.dsc, c.flags);
        const auto records = Make();
        EXPECT_EQ(records.size(), c.faces) << c.what;
        for (const RenderRecord *r : records)
            EXPECT_TRUE(IsPlane(r)) << c.what << " kind " << int{r->kind};
        Remove(o);
    }
}

}  // namespace
