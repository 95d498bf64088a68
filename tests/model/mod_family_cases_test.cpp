// The special ways of the modification families: mirrored viewpoints,
// rigid moves and the props centre, falloff and twist on point objects and
// on solids, bends, smoothing, flattening onto a plane, the class messages
// of types without a rule, and the transform tags of a request's start
// object below a method node.
#include "model/mod_family.h"

#include "core/class_calls.h"
#include "core/vector_ops.h"
#include "engine_fixture.h"
#include "mod_scene.h"
#include "model/geom/bspline.h"
#include "model/mod_vec.h"
#include "model/obj_props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each test starts with a scene of one root node, which is also entered as the scene root. The
// helpers read an object back through the library's own centre and props calls.
class FamilyCases : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        root_ = AddNode(nullptr, 2, "root");
        g_vorn->sceneRoot = root_;
    }
    // The flags tell ObjGetProps what to work out. Only the centre and the axes are asked for, so
    // a test may rely on nothing else in the result.
    static ObjProps PropsOf(ObjectNode *node)
    {
        ObjProps props{};
        props.flags = kPropCentre | kPropAxes;
        ObjGetProps(&props, node);
        return props;
    }
    static V3 CentreOf(ObjectNode *node)
    {
        V3 c;
        return *ObjGetCentre(&c, node);
    }
    ObjectNode *AddCube(ObjectNode *parent, const char *name)
    {
        // The first three points are corners, while the fourth acts as a depth vector: it stays
        // (0, 0, 2) when the tests below shift the cube.
        RectangleDsc cube{{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};  // centre (1, 1, 1)
        return AddPrimitive(parent, 11, name, &cube);
    }
    ObjectNode *root_ = nullptr;
};

// The three vectors are the images of the x, y and z axes, so an offset (x, y, z) from the centre
// becomes (-y, x, z).
ModRecord QuarterTurnZ(V3 centre)
{
    ModRecord r = MakeRequest(MOD_ROTATE);
    r.centre = centre;
    r.geo.vec1 = {0, 1, 0};
    r.geo.vec2 = {-1, 0, 0};
    r.geo.vec3 = {0, 0, 1};
    return r;
}

TEST_F(FamilyCases, AMirroredViewpointExchangesEyeAndTargetUnlessUpIsAlongTheView)
{
    ViewpointDsc camera{{1, 0, 0}, {1, 0, -5}, {0, 1, 0}, 1, 2, 3};
    ObjectNode *node = AddPrimitive(root_, 36, "camera", &camera);
    ModRecord mirror = MakeRequest(MOD_MIRROR);
    mirror.geo.vec1 = {1, 0, 0};
    EXPECT_EQ(VisitObject(&ModMirror, node, &mirror), 1);
    auto *d = static_cast<ViewpointDsc *>(node->prim->dsc);
    // The mirror sends (1, 0, 0) to (-1, 0, 0) and (1, 0, -5) to (-1, 0, -5). The eye then takes
    // the image of the former target and the target that of the eye.
    ExpectNearV3(d->eye, {-1, 0, -5});
    ExpectNearV3(d->target, {-1, 0, 0});
    ExpectNearV3(d->up, {0, 1, 0});
    EXPECT_EQ(d->view1, 2);

    // Here the up vector is parallel to the line from eye to target. The points are mirrored in
    // the same way but keep their roles.
    ViewpointDsc along{{1, 0, 0}, {1, 0, -5}, {0, 0, 1}, 0, 0, 0};
    ObjectNode *other = AddPrimitive(root_, 36, "along", &along);
    EXPECT_EQ(VisitObject(&ModMirror, other, &mirror), 1);
    d = static_cast<ViewpointDsc *>(other->prim->dsc);
    ExpectNearV3(d->eye, {-1, 0, 0});
    ExpectNearV3(d->target, {-1, 0, -5});
}

TEST_F(FamilyCases, ARigidSizeMovesAnEllipsoidWithoutFlatteningIt)
{
    EllipsoidDsc e{{1, 1, 1}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, 0, 0};
    ObjectNode *node = AddPrimitive(root_, 22, "egg", &e);
    ObjProps props = PropsOf(node);
    ModRecord size = MakeRequest(MOD_SIZE3D);
    size.flags = MODF_RIGID;
    // The size factor is 0 and would press a shape into the request's centre. The rigid flag
    // applies it to the ellipsoid's centre alone, which lands on (5, 0, 0) while the axes keep
    // their lengths.
    size.props = &props;
    size.centre = {5, 0, 0};
    size.geo.vec1 = {0, 0, 0};
    EXPECT_EQ(VisitObject(&ModSize3D, node, &size), 1);
    auto *d = static_cast<EllipsoidDsc *>(node->prim->dsc);
    ExpectNearV3(d->centre, {5, 0, 0});
    ExpectNearV3(d->axis2, {0, 2, 0});
    ExpectNearV3(d->axis3, {0, 0, 3});
}

TEST_F(FamilyCases, ThePropsCentreFlagTurnsAnObjectAboutItsOwnCentre)
{
    ObjectNode *cube = AddCube(root_, "cube");
    ObjProps props = PropsOf(cube);
    // The centre given here is far away on purpose: if it were used, the cube would leave its
    // place.
    ModRecord turn = QuarterTurnZ({100, 100, 100});
    turn.flags = MODF_PROPS_CENTRE;
    turn.props = &props;
    EXPECT_EQ(VisitObject(&ModRotate, cube, &turn), 1);
    ExpectNearV3(CentreOf(cube), {1, 1, 1});
    // The corner (2, 0, 0) lies at (1, -1, -1) from the centre (1, 1, 1). The turn makes that (1,
    // 1, -1), and so the corner (2, 2, 0).
    ExpectNearV3(static_cast<RectangleDsc *>(cube->prim->dsc)->pt[1], {2, 2, 0});
}

TEST_F(FamilyCases, FalloffDeformsPointObjectsAndMovesSolidsRigidly)
{
    V3 points[2] = {{0, 0, 0}, {4, 0, 0}};
    MeshDsc m{2, 1, points, 0, 3, nullptr};
    ObjectNode *mesh = AddPrimitive(root_, 26, "mesh", &m);
    ModRecord move = MakeRequest(MOD_FALLOFF_MOVE);
    move.flags = MODF_FALLOFF_LINEAR;
    move.geo.vec1 = {0, 0, 1};
    // The reach is 4 and the linear weight is 1 - distance / 4. The point at the centre takes the
    // whole move, and the one at distance 4 takes nothing.
    move.geo.vec2 = {4, 0, 0};
    EXPECT_EQ(VisitObject(&ModFalloffMove, mesh, &move), 1);
    const V3 *after = static_cast<MeshDsc *>(mesh->prim->dsc)->points;
    ExpectNearV3(after[0], {0, 0, 1});
    ExpectNearV3(after[1], {4, 0, 0});

    // The cube's centre is 2 from the request's centre: half the weight,
    // and every corner goes the same way.
    ObjectNode *cube = AddCube(root_, "cube");
    // A solid has no points to deform one by one, so its weight comes from the centre in the
    // props, which must be worked out before the call.
    ObjProps props = PropsOf(cube);
    move.centre = {1, 1, -1};
    move.props = &props;
    EXPECT_EQ(VisitObject(&ModFalloffMove, cube, &move), 1);
    const auto *c = static_cast<RectangleDsc *>(cube->prim->dsc);
    ExpectNearV3(c->pt[0], {0, 0, 0.5});
    ExpectNearV3(c->pt[2], {0, 2, 0.5});
    // This value stays as it was because it is the depth vector, and a shift does not change a
    // vector.
    ExpectNearV3(c->pt[3], {0, 0, 2});

    // A twist of a quarter turn per unit turns a line point at height 1.
    V3 line[2] = {{1, 0, 0}, {1, 0, 1}};
    LineDsc l{2, line, 1, 0, nullptr, nullptr};
    ObjectNode *path = AddPrimitive(root_, 34, "path", &l);
    ModRecord twist = MakeRequest(MOD_TWIST);
    twist.geo.vec1 = {1, 0, 0};
    twist.geo.vec2 = {0, 1, 0};
    twist.geo.vec3 = {0, 0, 1};
    // The angle grows with the height along the third vector. The point at height 0 stays, and the
    // one at height 1 turns by a quarter, which takes (1, 0) to (0, -1).
    twist.geo.vec4 = {kPi / 2, 0, 0};
    EXPECT_EQ(VisitObject(&ModTwist, path, &twist), 1);
    const V3 *twisted = static_cast<LineDsc *>(path->prim->dsc)->points;
    ExpectNearV3(twisted[0], {1, 0, 0});
    ExpectNearV3(twisted[1], {0, -1, 1});
}

// A bend of radius 2 and arc length pi over the side x > 0 toward y.
ModRecord Bend()
{
    ModRecord r = MakeRequest(MOD_BEND);
    r.geo.vec1 = {1, 0, 0};
    r.geo.vec2 = {0, 1, 0};
    // The arc length comes first, then the radius. A point at x has gone x / 2 around the arc,
    // whose centre lies at y = 2.
    r.geo.vec3 = {kPi, 2, 0.5};
    return r;
}

TEST_F(FamilyCases, ABendMapsEveryPointOfAMeshAndMovesACubeByItsCentre)
{
    // One point lies before the bend, one halfway along the arc and one at its end.
    V3 points[3] = {{-1, 0, 0}, {kPi / 2, 0, 0}, {kPi, 0, 0}};
    MeshDsc m{3, 1, points, 0, 3, nullptr};
    ObjectNode *mesh = AddPrimitive(root_, 26, "mesh", &m);
    ObjectNode *cube = AddCube(root_, "cube");
    ObjProps props = PropsOf(cube);
    ModRecord bend = Bend();
    bend.props = &props;
    EXPECT_EQ(VisitObject(&ModBend, mesh, &bend), 1);
    const V3 *after = static_cast<MeshDsc *>(mesh->prim->dsc)->points;
    ExpectNearV3(after[0], {-1, 0, 0});
    // At x = pi / 2 the angle is pi / 4, so the point goes to 2 sin(pi / 4) in x and 2 - 2 cos(pi
    // / 4) in y.
    ExpectNearV3(after[1], {std::sqrt(2.0), 2 - std::sqrt(2.0), 0});
    ExpectNearV3(after[2], {2, 2, 0});

    EXPECT_EQ(VisitObject(&ModBend, cube, &bend), 1);
    // The centre (1, 1, 1) is at distance 1 from the arc's centre line and has an angle of 1 / 2,
    // hence sin(0.5) and 2 - cos(0.5). The height 1 stays.
    ExpectNearV3(CentreOf(cube), {std::sin(0.5), 2 - std::cos(0.5), 1});
    ExpectNearV3(static_cast<RectangleDsc *>(cube->prim->dsc)->pt[3], {0, 0, 2});
}

TEST_F(FamilyCases, ABentPointGroupMovesTheValidPointsAndTheTagsOfItsTarget)
{
    V3 points[3] = {{-1, 0, 0}, {kPi / 2, 0, 0}, {kPi, 0, 0}};
    LineDsc l{3, points, 1, 0, nullptr, nullptr};
    ObjectNode *line = AddPrimitive(root_, 34, "path", &l);
    SetVectorTag(line, "MEND", {kPi, 0, 0});
    // Indices count from 0 and the line has three points, so only 1 is valid. 3 is just past the
    // end; it and the others must be passed over without touching memory.
    int32_t index[] = {1, 3, -1, 70000};
    GroupDsc g{4, index, nullptr};
    ObjectNode *group = AddPrimitive(root_, 27, "sel", &g);
    // The group holds only indices; this text names the object whose points they select.
    SetText(group, kTagSobj, "path");
    SetVectorTag(group, "MOWN", {kPi, 0, 0});
    ModRecord bend = Bend();
    EXPECT_EQ(VisitObject(&ModBend, group, &bend), 1);
    const V3 *after = static_cast<LineDsc *>(line->prim->dsc)->points;
    ExpectNearV3(after[0], {-1, 0, 0});
    ExpectNearV3(after[1], {std::sqrt(2.0), 2 - std::sqrt(2.0), 0});
    // This point would bend to (2, 2, 0) but is not in the group, so it has to stay.
    ExpectNearV3(after[2], {kPi, 0, 0});
    ExpectNearV3(VectorTag(line, "MEND"), {2, 2, 0});
    // The group's own tag is not bent; only the tags of the object it points to are.
    ExpectNearV3(VectorTag(group, "MOWN"), {kPi, 0, 0});
}

TEST_F(FamilyCases, ABendStopsAtAPointGroupWithoutATarget)
{
    ObjectNode *level = AddNode(root_, 0, "level");
    int32_t index[] = {0};
    GroupDsc g{1, index, nullptr};
    ObjectNode *group = AddPrimitive(level, 27, "lost", &g);
    // No object has this name, so the group's target cannot be found.
    SetText(group, kTagSobj, "nothing");
    V3 points[1] = {{kPi, 0, 0}};
    LineDsc l{1, points, 1, 0, nullptr, nullptr};
    ObjectNode *line = AddPrimitive(level, 34, "later", &l);
    ModRecord bend = Bend();
    // The answer 0 ends the walk through the level. The line comes after the group and is
    // therefore never reached, although its point lies within the bend.
    EXPECT_EQ(VisitObject(&ModBend, level, &bend), 0);
    ExpectNearV3(static_cast<LineDsc *>(line->prim->dsc)->points[0], {kPi, 0, 0});
}

TEST_F(FamilyCases, SmoothingPassesTheCurveThroughTheFormerPoints)
{
    // The corners are kept apart from the line's points, since the smoothing replaces those and
    // the test needs the former ones.
    const V3 square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    V3 points[4] = {square[0], square[1], square[2], square[3]};
    LineDsc l{4, points, 3, LINE_CLOSED, nullptr, nullptr};
    ObjectNode *line = AddPrimitive(root_, 34, "loop", &l);
    ModRecord smooth = MakeRequest(MOD_SMOOTH);
    EXPECT_EQ(VisitObject(&ModSmooth, line, &smooth), 1);
    auto *d = static_cast<LineDsc *>(line->prim->dsc);
    EXPECT_EQ(d->flags & LINE_CLOSED, LINE_CLOSED);
    // For each former corner the nearest of four curve points at equal parameter steps is taken,
    // so the test does not depend on which step meets which corner.
    for (const V3 &p : square) {
        double nearest = 1e9;
        for (int k = 0; k < 4; ++k) {
            V3 q;
            BSplineCurvePoint(&q, d->points, 4, k / 4.0, 1);
            nearest = std::min(nearest, PointDistance(&p, &q));
        }
        EXPECT_LT(nearest, 1e-6);
    }
    // The points of the line are control points, and a smooth B-spline in general passes beside
    // them. To lead the curve through the old places they have to move.
    EXPECT_GT(PointDistance(&d->points[0], &square[0]), 0.01);

    ObjectNode *cube = AddCube(root_, "cube");
    // A cube has no curve to smooth; the visit still answers 1 and leaves it as it was.
    EXPECT_EQ(VisitObject(&ModSmooth, cube, &smooth), 1);
    ExpectNearV3(static_cast<RectangleDsc *>(cube->prim->dsc)->pt[1], {2, 0, 0});
}

TEST_F(FamilyCases, FlatteningTakesTheNearerEndIntoThePlane)
{
    CylinderDsc c{};
    c.axis = {0, 0, 1};
    c.axis1 = {1, 0, 0};
    c.axis2 = {0, 1, 0};
    // The first end lies 1 above the plane z = 0 and the second 5 above it, so the first is the
    // nearer one.
    c.end0 = {0, 0, 1};
    c.end0U = {1, 0, 1};
    c.end0V = {0, 1, 0};
    c.end1 = {0, 0, 5};
    c.end1U = {1, 0, 3};
    ObjectNode *node = AddPrimitive(root_, 19, "can", &c);
    ModRecord flat = MakeRequest(0);
    flat.geo.vec1 = {0, 0, 1};
    flat.geo.vec2 = {0, 0, 2};
    // The projection is called directly, without a visit, and works on the node's description in
    // place.
    ProjectDescription(node, &flat);
    auto *d = static_cast<CylinderDsc *>(node->prim->dsc);
    ExpectNearV3(d->end0, {0, 0, 0});
    ExpectNearV3(d->end0U, {1, 0, 0});
    ExpectNearV3(d->end1, {0, 0, 5});
    // Only the points of the nearer end are projected. Those of the far end and the axis keep
    // their values.
    ExpectNearV3(d->end1U, {1, 0, 3});
    ExpectNearV3(d->axis, {0, 0, 1});
}

// A plug-in class that notes the modification messages it gets.
struct Received {
    uint32_t message;
    // The centre is copied because the request belongs to the caller and is gone after the test's
    // loop step.
    V3 centre;
};
// A dispatcher is a plain function without a place for test data, so its notes go into this
// global. Each use has to clear it first.
std::vector<Received> g_received;

intptr_t ProbeDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    // The argument is a modification request only for messages in this range. Everything else goes
    // on to the parent class, which keeps the node's ordinary handling working.
    if (message >= 130 && message <= 139) {
        g_received.push_back({message, reinterpret_cast<const ModRecord *>(argument)->centre});
        return 1;
    }
    return VnInherit(cls, object, message, argument);
}

TEST_F(FamilyCases, TypesWithoutARuleGetTheirFamilysClassMessage)
{
    ASSERT_NE(ClCreateTags(104, CLTAG_DISPATCHER, &ProbeDispatch, CLTAG_ID, 4200, CLTAG_SIZE, 0, 0), nullptr);
    ASSERT_NE(ClCreateTags(104, CLTAG_DISPATCHER, &ProbeDispatch, CLTAG_ID, 31, CLTAG_SIZE, 0, 0), nullptr);
    ObjectNode *node = AddNode(root_, 4200, "plugin");
    GivePrim(node);
    ObjProps props{};
    // This centre differs from the one in the request, so the noted centre tells which of the two
    // was used.
    props.centre = {7, 8, 9};
    const struct {
        ModHandler handler;
        int method;
        uint32_t message;
    } cases[] = {{&ModMirror, 7, 130},  {&ModMove, 1, 132},    {&ModRotate, 8, 134},  {&ModExtend, 5, 135},
                 {&ModSize2D, 4, 136},  {&ModSize3D, 3, 137},  {&ModStretch, 6, 138}, {&ModShear, 9, 139},
                 {&ModMoveCog, 2, 132}};
    for (const auto &c : cases) {
        g_received.clear();
        ModRecord r = MakeRequest(c.method);
        // The flag is set for every family, though the two move families, methods 1 and 2, pass on
        // the request's own centre all the same.
        r.flags = MODF_PROPS_CENTRE;
        r.props = &props;
        r.centre = {1, 2, 3};
        EXPECT_EQ(VisitObject(c.handler, node, &r), 1);
        ASSERT_EQ(g_received.size(), 1u) << c.method;
        EXPECT_EQ(g_received[0].message, c.message);
        // The affine families send the request with the centre they used.
        const bool affine = c.method >= 3;
        ExpectNearV3(g_received[0].centre, affine ? V3{7, 8, 9} : V3{1, 2, 3});
    }
    g_received.clear();
    ObjectNode *special = AddNode(root_, 31, "falloff");
    GivePrim(special);
    // The falloff move has a class message of its own, 133, next to 132 for the plain move.
    ModRecord falloff = MakeRequest(MOD_FALLOFF_MOVE);
    EXPECT_EQ(VisitObject(&ModFalloffMove, special, &falloff), 1);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].message, 133u);
}

// A method node whose first child, a coordinate system at the origin with
// the world axes, is the frame of the transform tags of its second child.
class TransformTags : public FamilyCases {
protected:
    void SetUp() override
    {
        FamilyCases::SetUp();
        method_ = AddNode(root_, 0, "method");
        method_->tool = 5;
        CoordsysDsc frame{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        // The frame has to come before the object, because the method takes its reference frame
        // from the first child.
        AddPrimitive(method_, 35, "frame", &frame);
        PointDsc pos{{1, 0, 0}};
        object_ = AddPrimitive(method_, 33, "offset", &pos);
        // The tags start as an unchanged frame at the point's position: axis lengths 1, no angles
        // and no shear. Any other value later on comes from the modification.
        SetVectorTag(object_, "VMOV", {1, 0, 0});
        SetVectorTag(object_, "VSCA", {1, 1, 1});
        SetVectorTag(object_, "VROT", {0, 0, 0});
        SetVectorTag(object_, "VSHE", {0, 0, 0});
    }
    ObjectNode *method_ = nullptr;
    ObjectNode *object_ = nullptr;
};

TEST_F(TransformTags, AMoveOfTheStartObjectMovesItsPosition)
{
    ModRecord move = MakeRequest(MOD_MOVE);
    move.geo.vec1 = {0, 2, 0};
    // Only the object named as start of the request has its transform tags changed, and only below
    // a method node.
    move.start = object_;
    EXPECT_EQ(VisitObject(&ModMove, object_, &move), 1);
    ExpectNearV3(VectorTag(object_, "VMOV"), {1, 2, 0});
    ExpectNearV3(VectorTag(object_, "VSCA"), {1, 1, 1});

    move.start = nullptr;  // not the start object: the tags stay
    EXPECT_EQ(VisitObject(&ModMove, object_, &move), 1);
    // The second move shifts the object itself again but leaves the tags at the result of the
    // first one.
    ExpectNearV3(VectorTag(object_, "VMOV"), {1, 2, 0});
}

TEST_F(TransformTags, ARotationTurnsPositionAndAngles)
{
    ModRecord turn = QuarterTurnZ({0, 0, 0});
    turn.start = object_;
    EXPECT_EQ(VisitObject(&ModRotate, object_, &turn), 1);
    ExpectNearV3(VectorTag(object_, "VMOV"), {0, 1, 0});
    ExpectNearV3(VectorTag(object_, "VSCA"), {1, 1, 1});
    ExpectNearV3(VectorTag(object_, "VSHE"), {0, 0, 0});
    // The angles are judged by the axes they produce, since different sets of three angles can
    // describe the same turn.
    Axes axes = IdentityAxes;
    const V3 angles = VectorTag(object_, "VROT");
    AxesRotate(&axes, &angles);
    ExpectNearV3(axes.x, {0, 1, 0});
    ExpectNearV3(axes.y, {-1, 0, 0});
    ExpectNearV3(axes.z, {0, 0, 1});
}

TEST_F(TransformTags, SizeStretchAndMirrorChangeTheAxisLengths)
{
    ModRecord size = MakeRequest(MOD_SIZE3D);
    // The factor 2 stands in the first component only but applies to all three axes, as the
    // lengths (2, 2, 2) show.
    size.geo.vec1 = {2, 0, 0};
    size.start = object_;
    EXPECT_EQ(VisitObject(&ModSize3D, object_, &size), 1);
    ExpectNearV3(VectorTag(object_, "VMOV"), {2, 0, 0});
    ExpectNearV3(VectorTag(object_, "VSCA"), {2, 2, 2});

    ModRecord stretch = MakeRequest(MOD_STRETCH);
    stretch.geo.vec1 = {1, 0, 0};
    // The stretch adds to 1: the position 2 becomes 2 x 1.5 = 3, and only the x length follows.
    // The steps build on each other, so their order matters for the numbers.
    stretch.geo.vec4 = {0.5, 0, 0};  // x by 1.5
    stretch.start = object_;
    EXPECT_EQ(VisitObject(&ModStretch, object_, &stretch), 1);
    ExpectNearV3(VectorTag(object_, "VMOV"), {3, 0, 0});
    ExpectNearV3(VectorTag(object_, "VSCA"), {3, 2, 2});

    ModRecord mirror = MakeRequest(MOD_MIRROR);
    mirror.geo.vec1 = {1, 0, 0};
    mirror.start = object_;
    EXPECT_EQ(VisitObject(&ModMirror, object_, &mirror), 1);
    ExpectNearV3(VectorTag(object_, "VMOV"), {-3, 0, 0});
    const V3 lengths = VectorTag(object_, "VSCA");
    EXPECT_NEAR(std::fabs(lengths.x), 3, 1e-9);
    // Which axis takes the minus sign is left open. The product must be -(3 x 2 x 2), so an odd
    // number of the lengths is negative.
    EXPECT_NEAR(lengths.x * lengths.y * lengths.z, -12, 1e-9);  // the frame turned left-handed
}

TEST_F(TransformTags, AnAttributeObjectIsNotSizedButItsTagsTurn)
{
    ObjectNode *attr = AddNode(method_, 38, "attr");
    GivePrim(attr);
    SetVectorTag(attr, "VMOV", {1, 0, 0});
    SetVectorTag(attr, "VSCA", {1, 1, 1});
    SetVectorTag(attr, "VROT", {0, 0, 0});
    SetVectorTag(attr, "VSHE", {0, 0, 0});
    ModRecord size = MakeRequest(MOD_SIZE2D);
    size.geo.vec1 = {1, 0, 0};
    size.geo.vec4 = {1, 0, 0};
    size.start = attr;
    // The visit counts as done even though an object of this type ignores the size.
    EXPECT_EQ(VisitObject(&ModSize2D, attr, &size), 1);
    ExpectNearV3(VectorTag(attr, "VMOV"), {1, 0, 0});
    ExpectNearV3(VectorTag(attr, "VSCA"), {1, 1, 1});

    ModRecord turn = QuarterTurnZ({0, 0, 0});
    turn.start = attr;
    EXPECT_EQ(VisitObject(&ModRotate, attr, &turn), 1);
    // The rotation is not held back: (1, 0, 0) turns to (0, 1, 0) as for other objects.
    ExpectNearV3(VectorTag(attr, "VMOV"), {0, 1, 0});
}

TEST_F(TransformTags, WithoutAMethodOnTheParentTheTagsStay)
{
    // With tool 0 the parent no longer counts as a method, although its children are the same as
    // before.
    method_->tool = 0;
    ModRecord move = MakeRequest(MOD_MOVE);
    move.geo.vec1 = {0, 2, 0};
    move.start = object_;
    EXPECT_EQ(VisitObject(&ModMove, object_, &move), 1);
    ExpectNearV3(VectorTag(object_, "VMOV"), {1, 0, 0});
    // The point itself has moved by (0, 2, 0); only the tag stays behind.
    ExpectNearV3(static_cast<PointDsc *>(object_->prim->dsc)->pos, {1, 2, 0});
    V3 origin;
    Axes axes;
    EXPECT_EQ(MethodReferenceFrame(&origin, &axes, object_), 0);
    // The root has no parent at all, and this too must be answered with 0.
    EXPECT_EQ(MethodReferenceFrame(&origin, &axes, root_), 0);
}

}  // namespace
