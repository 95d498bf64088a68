// The modification records of the path-like methods: the turn builder's
// kinds and hint, the size and stretch guards, the coordinates of curve
// points along a reference, the two turns of a sweep along a frame, and
// records applied to the objects of a level.
#include "anim/gp_builders.h"
#include "core/vector_ops.h"
#include "model/mod_record.h"
#include "model/mod_vec.h"
#include "tests/anim/anim_fixture.h"

#include <cmath>

namespace {

// Checks modification records mostly by their effect: a builder fills a record, Mapped applies it
// to a point, and the image is compared with one worked out by hand. The turn tests need no engine
// and pass plain vectors. The Builders tests use the animation fixture, because their builders
// take scene objects: a reference or centre, a curve, and the two parameters a and b between which
// the curve is followed. The last test applies records to a whole level and checks which nodes
// they reach.
V3 Mapped(const ModRecord &r, V3 p)
{
    ModVecMatrix(&p, &r);
    return p;
}

void ExpectNear(const V3 &a, const V3 &b, const char *what, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The directions run from the centre to p and to q, and the scale is the ratio of their lengths:
// with q at (1, 3, 1) it is 2 / 1. Kind 11 applies it everywhere, so centre + y turns to -x and
// lands at 1 - 2 = -1; kind 10 applies it along the new direction, kind 12 along the turn axis
// too. Opposite directions leave the axis open, so the hint decides it.
TEST(TurnBuilder, TurnsTheFirstDirectionIntoTheSecondAndScalesByKind)
{
    const V3 centre{1, 1, 1};
    struct Case {
        const char *what;
        V3 p, q, hint;
        int kind;
        // Images of centre + x, centre + y, centre + z.
        V3 ex, ey, ez;
    } cases[] = {
        {"quarter turn about +z", {2, 1, 1}, {1, 2, 1}, {0, 0, 1}, 8, {1, 2, 1}, {0, 1, 1}, {1, 1, 2}},
        {"the same turn scaled by 2", {2, 1, 1}, {1, 3, 1}, {0, 0, 1}, 11, {1, 3, 1}, {-1, 1, 1}, {1, 1, 3}},
        {"scaled along the new direction only", {2, 1, 1}, {1, 3, 1}, {0, 0, 1}, 10, {1, 3, 1}, {0, 1, 1}, {1, 1, 2}},
        {"scaled along the direction and the axis", {2, 1, 1}, {1, 3, 1}, {0, 0, 1}, 12, {1, 3, 1}, {0, 1, 1}, {1, 1, 3}},
        {"kind 8 never scales", {2, 1, 1}, {1, 3, 1}, {0, 0, 1}, 8, {1, 2, 1}, {0, 1, 1}, {1, 1, 2}},
        {"opposite directions: a half turn about the hint", {2, 1, 1}, {0, 1, 1}, {0, 0, 1}, 8, {0, 1, 1}, {1, 0, 1},
         {1, 1, 2}},
        {"a direction of length 0: the identity", {1, 1, 1}, {1, 3, 1}, {0, 0, 1}, 11, {2, 1, 1}, {1, 2, 1}, {1, 1, 2}},
    };
    for (const Case &c : cases) {
        ModRecord r{};
        // Stale bits that the builder must overwrite; flags of 0 are expected afterwards.
        r.flags = 0x1234;
        ASSERT_EQ(GpBuildTurn(&r, &c.p, &c.q, &centre, c.kind, &c.hint), 1);
        EXPECT_EQ(r.method, MOD_ROTATE);
        EXPECT_EQ(r.flags, 0u);
        ExpectNear(r.centre, centre, c.what);
        ExpectNear(Mapped(r, {2, 1, 1}), c.ex, c.what);
        ExpectNear(Mapped(r, {1, 2, 1}), c.ey, c.what);
        ExpectNear(Mapped(r, {1, 1, 2}), c.ez, c.what);
    }
}

TEST(TurnBuilder, AHintAlongTheDirectionFallsBackToThePerpendicularPair)
{
    // The half turn needs an axis perpendicular to z, and the hint is z itself. Any perpendicular
    // axis sends p to q, so the test checks that image and not which axis was chosen.
    const V3 centre{0, 0, 0}, p{0, 0, 1}, q{0, 0, -1}, hint{0, 0, 1};
    ModRecord r{};
    ASSERT_EQ(GpBuildTurn(&r, &p, &q, &centre, 8, &hint), 1);
    V3 image = Mapped(r, p);
    ExpectNear(image, q, "still a half turn");
}

TEST(TurnBuilder, AnAngleTurnTurnsAboutTheFramesOwnAxes)
{
    Axes frame{{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}};  // x along world y
    ModRecord r{};
    const V3 centre{0, 0, 0}, from{0, 0, 0}, to{0.25, 0, 0};
    // The frame is also an output: its axes of length 2 come back with length 1, so a caller that
    // still needs the lengths has to keep a copy.
    ASSERT_EQ(GpBuildAngleTurn(&r, &frame, &centre, &from, &to), 1);
    // A quarter turn (of the engine's full turn) about world y: z goes to x.
    ExpectNear(Mapped(r, {0, 0, 1}), {1, 0, 0}, "z", 1e-9);
    ExpectNear(Mapped(r, {0, 1, 0}), {0, 1, 0}, "the axis stays");
    EXPECT_NEAR(VecLength(&frame.x), 1.0, 1e-12) << "the frame was made unit length";
}

class Builders : public AnimFixture {
protected:
    ObjectNode *Line(const char *name, V3 a, V3 b)
    {
        // These points live only until the return, which works because AddShape copies arrays into
        // the node's description.
        V3 points[2] = {a, b};
        LineDsc d{};
        d.count = 2;
        d.points = points;
        return AddShape(root, ObjectType::Line, name, d);
    }
    ObjectNode *Point(const char *name, V3 at) { return AddShape(root, ObjectType::Offset, name, PointDsc{at}); }
};

// The point is projected on the line and divided by the line's length of 2: (1, 5, 0) gives 1 / 2,
// (-1, 0, 0) would give -0.5 and is raised to 0, and (4, 0, 0) gives 2, so there is no upper limit
// at 1.
TEST_F(Builders, FrameCoordinatesAreInSegmentLengthsAndNeverNegative)
{
    ObjectNode *reference = Line("ref", {0, 0, 0}, {2, 0, 0});
    struct Case {
        V3 at;
        double x;
    } cases[] = {{{1, 5, 0}, 0.5}, {{-1, 0, 0}, 0.0}, {{4, 0, 0}, 2.0}};
    for (const Case &c : cases) {
        ObjectNode *curve = Point("curve", c.at);
        // Curve parameters going in, coordinates coming out. The curve is a single point, so both
        // get the same x whatever they held.
        V3 a{0.3, 7, 8}, b{0.6, 9, 10};
        ASSERT_EQ(GpFrameCoords(reference, curve, &a, &b), 1);
        EXPECT_DOUBLE_EQ(a.x, c.x);
        EXPECT_DOUBLE_EQ(b.x, c.x);
        EXPECT_EQ(a.y, 7.0) << "a line sets x only";
        EXPECT_EQ(b.z, 10.0);
    }
    ObjectNode *frame =
        AddShape(root, ObjectType::Coordsys, "frame", CoordsysDsc{{1, 1, 1}, {{2, 0, 0}, {0, 4, 0}, {0, 0, 1}}});
    // Relative to the origin (1, 1, 1) the point is (2, 2, -1); divided by the axis lengths 2, 4
    // and 1 this gives 1, 0.5 and -1.
    ObjectNode *curve = Point("p", {3, 3, 0});
    V3 a{}, b{};
    ASSERT_EQ(GpFrameCoords(frame, curve, &a, &b), 1);
    EXPECT_DOUBLE_EQ(a.x, 1.0);
    EXPECT_DOUBLE_EQ(a.y, 0.5);
    EXPECT_DOUBLE_EQ(a.z, 0.0) << "raised to 0";

    ObjectNode *flat = Line("flat", {1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(GpFrameCoords(flat, curve, &a, &b), 0) << "a segment of length 0";
    EXPECT_EQ(GpFrameCoords(curve, curve, &a, &b), 0) << "an offset is no reference";
}

TEST_F(Builders, ASizeWhoseSecondObjectMeetsTheCentreKeepsFactorOne)
{
    ObjectNode *c0 = Point("c0", {0, 0, 0});
    ObjectNode *c1 = Line("c1", {0, 0, 0}, {2, 0, 0});
    ModRecord r{};
    // At parameter 0 the line starts on the centre, so the distance to divide by is 0 and the
    // factor stays 1.
    V3 a{0, 0, 0}, b{0.5, 0, 0};
    ASSERT_EQ(GpBuildSize(&r, c0, c1, &a, &b), 1);
    EXPECT_EQ(r.geo.vec1.x, 1.0);
    EXPECT_EQ(r.method, MOD_SIZE3D);
    EXPECT_EQ(r.flags, MODF_PROTECTED_TOO);
    // Now the curve goes from distance 0.5 to distance 1, a factor of 2.
    a = {0.25, 0, 0};
    ASSERT_EQ(GpBuildSize(&r, c0, c1, &a, &b), 1);
    EXPECT_NEAR(r.geo.vec1.x, 2.0, 1e-7);
}

TEST_F(Builders, AStretchIgnoresCoordinatesTooSmallToDivideBy)
{
    ObjectNode *axes =
        AddShape(root, ObjectType::Coordsys, "axes", CoordsysDsc{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    // Halfway along, the line is at (1.000025, 2, 1). The record holds the factor less 1: y grows
    // from 1 to 2 and stores 1, z stores 0. Dividing by the starting x of 0.00005 would give a
    // factor of about 20000, so x is left out.
    ObjectNode *c1 = Line("c1", {0.00005, 1, 1}, {2, 3, 1});
    ModRecord r{};
    V3 a{0, 0, 0}, b{0.5, 0, 0};
    ASSERT_EQ(GpBuildStretch(&r, axes, c1, &a, &b), 1);
    EXPECT_EQ(r.geo.vec4.x, 0.0) << "no stretch along x";
    EXPECT_NEAR(r.geo.vec5.y, 1.0, 1e-7);
    EXPECT_EQ(r.geo.vec6.z, 0.0) << "z did not change";
}

TEST_F(Builders, ASweepAlongAFrameTurnsTwiceAndAlongAnythingElseOnce)
{
    ObjectNode *frame =
        AddShape(root, ObjectType::Coordsys, "frame", CoordsysDsc{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    ObjectNode *point = Point("point", {0, 0, 0});
    ObjectNode *c1 = Line("c1", {0, 1, 0}, {1, 0, 1});
    V3 a{0, 0, 0}, b{0.5, 0, 0};
    ModRecord move{}, turnA{}, turnB{};
    ASSERT_EQ(GpBuildMoveTurn(&move, &turnA, &turnB, frame, c1, &a, &b), 1);
    // GpBuildTurn leaves flags of 0 as well, while the identity below carries MODF_PROTECTED_TOO;
    // the flags tell the two cases apart.
    EXPECT_EQ(turnB.flags, 0u) << "a turn toward the frame's x axis";
    V3 image = Mapped(turnB, {1, 0, 0});
    EXPECT_GT(PointDistance(&image, &IdentityAxes.z), 0.0);

    // The same records are passed again, so the identity has to be written over the turn of the
    // first call.
    ASSERT_EQ(GpBuildMoveTurn(&move, &turnA, &turnB, point, c1, &a, &b), 1);
    EXPECT_EQ(turnB.flags, MODF_PROTECTED_TOO) << "the identity";
    ExpectNear(Mapped(turnB, {1, 2, 3}), {1, 2, 3}, "identity");
    EXPECT_EQ(move.method, MOD_MOVE);
    ExpectNear(move.geo.vec1, {0, 0, 0}, "the point does not move");
}

TEST_F(Builders, RecordsReachTheLevelsObjectsButNotItsMethodNodes)
{
    ObjectNode *level = AddNode(root, 0, "level");
    ObjectNode *object = AddShape(level, ObjectType::Offset, "object", PointDsc{{2, 0, 0}});
    ObjectNode *method = AddMethod(level, 1, "method");
    // Same position as the object, but below the method node: it is the method's input, and
    // modifying it would change what the method reads next time.
    ObjectNode *reference = AddShape(method, ObjectType::Offset, "reference", PointDsc{{2, 0, 0}});
    auto x = [](ObjectNode *n) { return static_cast<PointDsc *>(n->prim->dsc)->pos.x; };

    ModRecord size{};
    size.method = MOD_SIZE3D;
    size.flags = MODF_PROTECTED_TOO;
    size.geo.vec1.x = 2.0;
    ASSERT_EQ(GpSizeObjects(level, &size), 1);
    EXPECT_EQ(x(object), 4.0);
    EXPECT_EQ(x(reference), 2.0);

    ModRecord move{}, turn{};
    move.method = MOD_MOVE;
    move.flags = MODF_PROTECTED_TOO;
    move.geo.vec1 = {1, 0, 0};
    const V3 p{1, 0, 0}, q{0, 1, 0}, hint{0, 0, 1};
    GpBuildTurn(&turn, &p, &q, &ZeroV3, kGpTurnOnly, &hint);
    // Has to follow GpBuildTurn, which resets the flags to 0.
    turn.flags = MODF_PROTECTED_TOO;
    // The order shows in the result: the object is at x = 4 after the sizing, and turning before
    // moving would end at (1, 4, 0) instead of (0, 5, 0).
    ASSERT_EQ(GpMoveTurnObjects(level, &move, &turn), 1);
    const V3 at = static_cast<PointDsc *>(object->prim->dsc)->pos;
    EXPECT_NEAR(at.x, 0.0, 1e-12);
    EXPECT_NEAR(at.y, 5.0, 1e-12) << "moved to (5, 0, 0), then a quarter turn";
    EXPECT_EQ(x(reference), 2.0);
}

}  // namespace
