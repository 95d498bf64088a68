// Object properties of small scenes: centre, size, axes, mass and length,
// the tag overrides, links and point groups, class answers for plug-in
// types, and a link that stands for an object above itself.
#include "model/obj_props.h"

#include "core/engine_globals.h"
#include "core/tag_list.h"
#include "model/description.h"
#include "model/object_tree.h"
#include "platform/vorn/global_context.h"
#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <vector>

namespace {

// A tolerance of 0.0 asks for exact values. The tests use it where the result should be a constant
// and not the outcome of arithmetic.
void ExpectNear(const V3 &a, const V3 &b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// A scene built by hand: nodes, primitive records and descriptions live in
// the fixture; tag lists are the engine's and freed at the end.
class Scene : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A zeroed context has no scene root, so a test that depends on finding other objects in
        // the scene must call Root first.
        std::memset(&context_, 0, sizeof context_);
        saved_ = g_vorn;
        g_vorn = &context_;
    }
    // The nodes and descriptions go with the fixture's containers, but the tag lists hang on the
    // nodes as engine memory and must be freed while the nodes still exist.
    void TearDown() override
    {
        for (ObjectNode &node : nodes_)
            TagListFree(node.tags);
        g_vorn = saved_;
    }

    // Builds a node and strings the given children together in their order. The node starts
    // zeroed. A child can be in one list only, because its next pointer is overwritten here.
    ObjectNode *Node(uint16_t type, void *dsc, std::initializer_list<ObjectNode *> children = {})
    {
        ObjectNode &node = nodes_.emplace_back();
        node.type = type;
        std::snprintf(node.name, sizeof node.name, "n%zu", nodes_.size());
        // Types 0 to 3 (levels), 28 (links) and 38 (attributes) carry no primitive record. Other
        // types get one even without a description, as the plug-in type 611 does.
        if (dsc || (type > 3 && type != 28 && type != 38)) {
            PrimRecord &prim = prims_.emplace_back();
            prim.dsc = dsc;
            node.prim = &prim;
        }
        // The pointer always aims at the field to fill next: first the parent's child field, then
        // the next field of the child just added. The last child keeps its null next and ends the
        // list.
        ObjectNode **link = &node.child;
        for (ObjectNode *child : children) {
            *link = child;
            link = &child->next;
        }
        return &node;
    }
    ObjectNode *Level(std::initializer_list<ObjectNode *> children) { return Node(2, nullptr, children); }
    ObjectNode *Root(ObjectNode *node)
    {
        context_.sceneRoot = node;
        return node;
    }

    // Hands out a fresh zeroed block as the description asked for, so fields a test does not set
    // are 0. The type must fit into the 512 bytes of a block.
    template <class T>
    T *Dsc()
    {
        return static_cast<T *>(static_cast<void *>(&blocks_.emplace_back()));
    }
    ObjectNode *Cube(V3 corner, double side, std::initializer_list<ObjectNode *> children = {})
    {
        auto *d = Dsc<RectangleDsc>();
        d->pt[0] = corner;
        d->pt[1] = {corner.x + side, corner.y, corner.z};
        d->pt[2] = {corner.x, corner.y + side, corner.z};
        // The height is a vector and not a corner, so the cube's position must not be added to it.
        d->pt[3] = {0, 0, side};
        return Node(11, d, children);
    }
    ObjectNode *Attribute() { return Node(38, nullptr); }
    // The vector is moved into the fixture and not resized afterwards, which keeps the returned
    // pointer good for the rest of the test.
    V3 *Points(std::vector<V3> points)
    {
        auto &store = pointStore_.emplace_back(std::move(points));
        return store.data();
    }

    // The ASSERT macros need a function returning void, and a failure leaves this helper, not the
    // test that called it.
    static void PointTag(ObjectNode *node, uint32_t id, V3 value) { ASSERT_EQ(TagSet(&node->tags, id, &value), 1); }
    static void DoubleTag(ObjectNode *node, uint32_t id, double value)
    {
        ASSERT_EQ(TagSet(&node->tags, id, &value), 1);
    }
    static void TextTag(ObjectNode *node, uint32_t id, const char *value)
    {
        ASSERT_EQ(TagSet(&node->tags, id, value), 1);
    }

    // Asks for the properties in the flags and returns the filled record. Doubles the query does
    // not write keep the fill pattern, an enormous number, so a forgotten field fails a comparison
    // where a zero might have passed.
    static ObjProps Props(int32_t flags, ObjectNode *node)
    {
        ObjProps props;
        std::memset(&props, 0x7f, sizeof props);  // what a caller's local may hold
        props.flags = flags;
        ObjGetProps(&props, node);
        return props;
    }

private:
    struct alignas(16) Block {
        unsigned char bytes[512];
    };
    GlobalContext context_;
    GlobalContext *saved_ = nullptr;
    // Deques, because appending to one does not move the elements already there. Nodes point at
    // each other and at their primitive records, and a growing vector would leave those pointers
    // dangling.
    std::deque<ObjectNode> nodes_;
    std::deque<PrimRecord> prims_;
    std::deque<Block> blocks_;
    std::deque<std::vector<V3>> pointStore_;
};

TEST_F(Scene, EveryObjectWeighsAHundredUnlessItsMassIsGiven)
{
    ObjectNode *weighed = Cube({0, 0, 0}, 1);
    DoubleTag(weighed, TagId("FMAS"), 5.0);
    // The level then weighs 100 + 5 + 100 = 205. Were this child counted as well, it would be 305.
    weighed->child = Cube({5, 5, 5}, 1);  // skipped below a given mass
    struct Case {
        ObjectNode *object;
        double mass;
    } cases[] = {
        {Level({Cube({0, 0, 0}, 1), weighed, Cube({1, 0, 0}, 1)}), 205.0},
        {Cube({0, 0, 0}, 1, {Cube({2, 0, 0}, 1)}), 200.0},
        {Level({}), 0.0},
        {Level({Level({Attribute()})}), 100.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Props(kPropMass, c.object).mass, c.mass);
}

TEST_F(Scene, AnEmptyLevelHasNoCentreSizeOrMassAndTheWorldAxes)
{
    // The query has to write these defaults itself, since the record was full of the fill pattern.
    const ObjProps p = Props(kPropCentre | kPropSize | kPropAxes | kPropMass | kPropLength, Level({}));
    ExpectNear(p.centre, {0, 0, 0}, 0.0);
    EXPECT_EQ(p.size, 0.0);
    EXPECT_EQ(p.mass, 0.0);
    EXPECT_EQ(p.length, 0.0);
    ExpectNear(p.axes.x, {1, 0, 0}, 0.0);
    ExpectNear(p.axes.y, {0, 1, 0}, 0.0);
    ExpectNear(p.axes.z, {0, 0, 1}, 0.0);
}

TEST_F(Scene, AGivenCentreWinsOverTheSubtree)
{
    // The child far away would pull the centre towards it if the subtree were averaged; the given
    // centre replaces both the cube and its child.
    ObjectNode *a = Cube({0, 0, 0}, 2, {Cube({100, 100, 100}, 1)});
    PointTag(a, TagId("MCOG"), {1, 2, 3});
    ExpectNear(Props(kPropCentre, a).centre, {1, 2, 3});

    ObjectNode *b = Cube({0, 0, 0}, 2);
    PointTag(b, TagId("MCOG"), {3, 4, 5});
    const ObjProps both = Props(kPropCentre, Level({a, b}));
    // The mean of (1, 2, 3) and (3, 4, 5). The count of 2 shows that the child below the first
    // cube was left out here too.
    ExpectNear(both.centre, {2, 3, 4});
    EXPECT_EQ(both.count, 2);
}

TEST_F(Scene, CentresByTypeAndTheAttributeThatCountsAsOne)
{
    // A cube of side 2 at the origin: base midpoint (1, 1, 0) plus half its
    // height vector.
    ExpectNear(Props(kPropCentre, Cube({0, 0, 0}, 2)).centre, {1, 1, 1});
    const ObjProps p = Props(kPropCentre, Level({Cube({0, 0, 0}, 2), Attribute()}));
    // The attribute has no place of its own and adds (0, 0, 0), but it does add 1 to the count:
    // (1, 1, 1) / 2.
    ExpectNear(p.centre, {0.5, 0.5, 0.5});
    EXPECT_EQ(p.count, 2);

    auto *line = Dsc<LineDsc>();
    line->count = 3;
    line->points = Points({{0, 0, 0}, {3, 0, 0}, {3, 3, 0}});
    // The mean of the points, (0 + 3 + 3) / 3 = 2 and (0 + 0 + 3) / 3 = 1, not the middle of the
    // path or of its bounds.
    ExpectNear(Props(kPropCentre, Node(34, line)).centre, {2, 1, 0});
}

TEST_F(Scene, SizesOfSimpleObjectsAndAGivenSize)
{
    auto *rect = Dsc<RectangleDsc>();
    rect->pt[0] = {0, 0, 0};
    rect->pt[1] = {4, 0, 0};
    rect->pt[2] = {0, 3, 0};
    rect->pt[3] = {0, 0, 1};
    // The diagonal of a 4 by 3 rectangle. The fourth entry does not enter into it for this type.
    EXPECT_DOUBLE_EQ(Props(kPropSize, Node(10, rect)).size, 5.0);

    auto *ellipse = Dsc<EllipseDsc>();
    ellipse->centre = {1, 1, 1};
    ellipse->axis1 = {2, 0, 0};
    ellipse->axis2 = {0, 3, 0};
    ellipse->axis3 = {0, 0, 1};
    // The longest of the three axes, whose lengths are 2, 3 and 1.
    EXPECT_DOUBLE_EQ(Props(kPropSize, Node(18, ellipse)).size, 3.0);

    ObjectNode *given = Cube({0, 0, 0}, 1);
    DoubleTag(given, TagId("FSIZ"), 5.0);
    // A size given on one child decides for the whole level, although the cube beside it is far
    // larger.
    EXPECT_EQ(Props(kPropSize, Level({given, Cube({50, 0, 0}, 40)})).size, 5.0);

    // The mesh's farthest point from its centre.
    auto *mesh = Dsc<MeshDsc>();
    mesh->nu = 2;
    mesh->nv = 2;
    mesh->points = Points({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
    EXPECT_DOUBLE_EQ(Props(kPropSize, Node(26, mesh)).size, std::sqrt(2.0));
}

TEST_F(Scene, ARightConeReachesToItsBaseCorners)
{
    auto *cone = Dsc<ConeDsc>();
    cone->apex = {0, 0, 0};
    cone->axis1 = {1, 0, 0};
    cone->axis2 = {0, 1, 0};
    cone->axis = {0, 0, 2};
    cone->base = {0, 0, 2};
    cone->baseU = {1, 0, 0};
    cone->baseV = {0, 1, 0};
    const ObjProps p = Props(kPropSize, Node(20, cone));
    // On the axis at 0.7 of the way from the apex to the base, 0.7 * 2 = 1.4. The centre is filled
    // in although only the size was asked for, since the size is measured from it.
    ExpectNear(p.centre, {0, 0, 1.4});
    // The corners (+-1, +-1, 2) of the base square around the rim.
    EXPECT_NEAR(p.size, std::sqrt(2.0 + 0.36), 1e-12);
}

TEST_F(Scene, AxesOfAnAimpointAGivenDirectionAndAPointGroup)
{
    auto *aim = Dsc<PointDsc>();
    aim->pos = {4, 5, 6};
    // An aimpoint has a position but no direction, so its axes are a fixed set that does not
    // depend on where it stands.
    const ObjProps p = Props(kPropAxes, Node(37, aim));
    ExpectNear(p.axes.x, {1, 0, 0});
    ExpectNear(p.axes.y, {0, 0, -1});
    ExpectNear(p.axes.z, {0, 1, 0});

    // The given vectors have lengths 2 and 3 and come back as unit vectors. The third axis is the
    // cross product of the first two: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
    ObjectNode *turned = Level({Cube({0, 0, 0}, 1)});
    PointTag(turned, TagId("DDIR"), {0, 0, 2});
    PointTag(turned, TagId("DDIV"), {0, 3, 0});
    const ObjProps q = Props(kPropAxes, turned);
    ExpectNear(q.axes.x, {0, 0, 1});
    ExpectNear(q.axes.y, {0, 1, 0});
    ExpectNear(q.axes.z, {-1, 0, 0});

    auto *mesh = Dsc<MeshDsc>();
    mesh->nu = 3;
    mesh->nv = 1;
    mesh->points = Points({{0, 0, 0}, {0, 1, 0}, {0, 1, 2}});
    ObjectNode *target = Node(26, mesh);
    TextTag(target, TagId("SIDE"), "grid");
    static int32_t index[2] = {0, 2};
    auto *group = Dsc<GroupDsc>();
    group->count = 2;
    group->index = index;
    ObjectNode *selection = Node(27, group);
    TextTag(selection, TagId("SIDE"), "grid");
    // The selection holds indices but no points. Its target is the object with the same SIDE text,
    // so both have to be in the scene before the query.
    Root(Level({target, selection}));
    const ObjProps g = Props(kPropAxes | kPropCentre, selection);
    // Indices 0 and 2 pick (0, 0, 0) and (0, 1, 2). The x axis is their difference divided by its
    // length, the root of 5, and the centre is their mean.
    ExpectNear(g.axes.x, {0, 1 / std::sqrt(5.0), 2 / std::sqrt(5.0)});
    ExpectNear(g.centre, {0, 0.5, 1});
}

TEST_F(Scene, PointGroupsOnLinesAndIndicesOutsideTheTarget)
{
    auto *line = Dsc<LineDsc>();
    line->count = 4;
    line->points = Points({{0, 0, 0}, {0, 0, 0}, {3, 0, 0}, {3, 4, 0}});
    ObjectNode *target = Node(34, line);
    TextTag(target, TagId("SIDE"), "path");
    // Consecutive selected points 1 and 0 coincide; 0 and 2 give x.
    static int32_t index[5] = {1, 0, 2, 4, -7};
    auto *group = Dsc<GroupDsc>();
    group->count = 5;
    group->index = index;
    ObjectNode *selection = Node(27, group);
    TextTag(selection, TagId("SIDE"), "path");
    Root(Level({target, selection}));
    const ObjProps p = Props(kPropAxes | kPropSize, selection);
    ExpectNear(p.axes.x, {1, 0, 0});
    // Only the three selected points inside the line count.
    ExpectNear(p.centre, {1, 0, 0});
    // The centre is the mean of (0, 0, 0) twice and (3, 0, 0), which is (1, 0, 0); the farthest of
    // the three is 2 away.
    EXPECT_DOUBLE_EQ(p.size, 2.0);
}

TEST_F(Scene, ADirectionAloneGetsItsPerpendicularPair)
{
    ObjectNode *pointed = Cube({0, 0, 0}, 1);
    PointTag(pointed, TagId("DDIR"), {0, 5, 0});
    Axes axes;
    ObjGetAxes(&axes, pointed);
    ExpectNear(axes.x, {0, 1, 0});
    // With no second vector given, a perpendicular one is picked, and the third again follows as
    // the cross product: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    ExpectNear(axes.y, {1, 0, 0});
    ExpectNear(axes.z, {0, 0, -1});
}

TEST_F(Scene, AnAttributeSuppliesAxesWithoutWritingThem)
{
    // The caller's record held garbage; the world axes come back.
    const ObjProps p = Props(kPropAxes, Level({Attribute(), Cube({0, 0, 0}, 1)}));
    ExpectNear(p.axes.x, {1, 0, 0}, 0.0);
    ExpectNear(p.axes.y, {0, 1, 0}, 0.0);
    ExpectNear(p.axes.z, {0, 0, 1}, 0.0);
}

TEST_F(Scene, LengthOfTheFirstLineIsItsPointPolygon)
{
    auto *line = Dsc<LineDsc>();
    line->count = 4;
    line->degree = 3;
    line->flags = 1;
    line->points = Points({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    // Three sides of 2 make 6, and flag 1 adds the closing side from the last point to the first.
    // The degree of 3 changes nothing, as the curve itself is not measured.
    EXPECT_DOUBLE_EQ(Props(kPropLength, Level({Cube({0, 0, 0}, 1), Node(34, line)})).length, 8.0);
    EXPECT_EQ(Props(kPropLength, Level({Cube({0, 0, 0}, 1)})).length, 0.0);
}

// A plug-in class whose objects answer the property messages.
struct PluginObject {
    ObjectNode node;
};

// The argument is a pointer whose type depends on the message: a vector, a set of axes, a double
// or a whole property record. The answer is 1 for a message dealt with and 0 for others.
intptr_t PluginDispatch(ClassRecord *, void *, uint32_t message, intptr_t argument)
{
    switch (message) {
    case 1053: {
        auto *sum = reinterpret_cast<V3 *>(argument);
        // The vector is the running sum of the level, so the object adds its centre; assigning
        // would wipe out what other objects had added.
        sum->x += 6.0;
        return 1;
    }
    case 1054: {
        auto *axes = reinterpret_cast<Axes *>(argument);
        *axes = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
        return 1;
    }
    case 1055:
        *reinterpret_cast<double *>(argument) = 7.5;
        return 1;
    case 1056: {
        auto *props = reinterpret_cast<ObjProps *>(argument);
        // The record may already hold a larger size from another object, so this one may only
        // raise it.
        props->size = std::fmax(props->size, 42.0);
        return 1;
    }
    default:
        return 0;
    }
}

TEST_F(Scene, PluginTypesAnswerThePropertyMessages)
{
    GlobalContext *context = g_vorn;
    // Class creation needs an initialised context, and the zeroed one of the fixture is not
    // enough. The classes are freed at the end of the test, while that context is still installed.
    ASSERT_NE(VnInit(context), 0);
    // The class ID 611 is the type of the node made below, which is how the object finds its
    // dispatcher. A zero pair ends the list.
    ArgTag tags[] = {{CLTAG_DISPATCHER, reinterpret_cast<uintptr_t>(&PluginDispatch)}, {CLTAG_ID, 611}, {0, 0}};
    ASSERT_NE(VnClCreate(-1, tags), nullptr);
    ObjectNode *plugin = Node(611, nullptr);
    const ObjProps p = Props(kPropCentre | kPropSize | kPropAxes | kPropLength, Level({plugin, Cube({0, 0, 0}, 2)}));
    // The plug-in adds (6, 0, 0) and the cube (1, 1, 1); divided by two objects that is (3.5, 0.5,
    // 0.5).
    ExpectNear(p.centre, {3.5, 0.5, 0.5});
    EXPECT_EQ(p.size, 42.0);
    ExpectNear(p.axes.x, {0, 1, 0});
    EXPECT_EQ(p.length, 7.5);
    VnClFree();
}

TEST_F(Scene, ALinkToItsOwnLevelEnds)
{
    ObjectNode *link = Node(28, nullptr);
    // The path leads back to the level that holds the link. Following it without a limit would not
    // come to an end, so the return of the query is itself part of the test.
    TextTag(link, TagId("SOBJ"), "../top");
    ObjectNode *top = Root(Level({Cube({0, 0, 0}, 2), link}));
    // Named only now, because Node gives each node a numbered name and the path above would find
    // no "top".
    std::snprintf(top->name, sizeof top->name, "top");
    const ObjProps p = Props(kPropCentre | kPropSize | kPropAxes | kPropMass | kPropLength, top);
    EXPECT_TRUE(std::isfinite(p.centre.x) && std::isfinite(p.size));
    // Going through the level again adds the same cube centre, so the mean stays at (1, 1, 1)
    // while the count grows.
    ExpectNear(p.centre, {1, 1, 1});
    EXPECT_GT(p.count, 2) << "the link was followed into its level again";
    // The cube and the link weigh 100 each: for the mass the link counts as one object and is not
    // followed.
    EXPECT_EQ(p.mass, 200.0);
}

}  // namespace
