// The render tree of small scenes: which levels stay nodes, inversion and
// fade through levels, hidden and degenerate members, CSG visibility and
// the visible-node lists.
#include "render_scene_fixture.h"

#include "core/tag_list.h"
#include "ren/setup/inside_test.h"

namespace {

// Checks how a scene of objects and levels becomes a render tree. Each test adds spheres, cubes
// and levels below the root, sets flags or tags on them and calls Build, then follows the node
// links: next for siblings, members for the content of a level, and nextVisible for the nodes that
// can be seen. Level type 1 is an intersection and type 2 a union. The camera looks along +z from
// the origin, so at z = 10 the view reaches to x = 10 on either side; objects at x = 40 or behind
// the eye are off screen.
constexpr uint32_t kIfad = TagId("IFAD");

using RenderTree = RenderScene;

TEST_F(RenderTree, ObjectsAndAnIntersectionLevel)
{
    Sphere(root_, {-1, 0, 10}, 1);
    ObjectNode *both = Level(root_, 1);
    Cube(both, {0, 0, 9}, 2);
    Sphere(both, {1, 1, 10}, 1);
    ASSERT_EQ(Build(), RENDER_DONE);
    RenderNode *tree = ctx()->tree;
    // The length is asserted first because the lines below follow next without a null check.
    ASSERT_EQ(ListLength(tree), 2);
    EXPECT_EQ(KindOf(tree), NodeKind::Sphere);
    EXPECT_EQ(tree->screenClass, SCREEN_OUTLINED);
    RenderNode *level = tree->next;
    EXPECT_EQ(KindOf(level), NodeKind::Intersection);
    ASSERT_EQ(ListLength(level->members), 2);
    EXPECT_EQ(KindOf(level->members), NodeKind::Cube);
    EXPECT_EQ(KindOf(level->members->next), NodeKind::Sphere);
    EXPECT_EQ(level->screenClass, SCREEN_OUTLINED);
    // Both solids are visible, the level in the tree's list and its members
    // in its own.
    EXPECT_EQ(ctx()->visible, tree);
    EXPECT_EQ(tree->nextVisible, level);
    EXPECT_EQ(level->visibleMembers, level->members);
    EXPECT_EQ(level->members->nextVisible, level->members->next);
    // Inside an intersection every member has inside tests, in every mode.
    EXPECT_NE(level->members->test, nullptr);
    EXPECT_EQ(tree->colour[0], 200);
}

TEST_F(RenderTree, UnionsDissolveIntoTheirParent)
{
    ObjectNode *group = Level(root_, 2);
    Sphere(group, {-1, 0, 10}, 1);
    Sphere(group, {1, 0, 10}, 1);
    // This union has a single member, so the level goes away and its flag has to move to the
    // sphere, or the inversion would be lost.
    ObjectNode *lone = Level(root_, 2, OF_INVERT);
    Sphere(lone, {0, 1, 10}, 0.5);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_EQ(ListLength(ctx()->tree), 3);
    for (RenderNode *n = ctx()->tree; n; n = n->next)
        EXPECT_EQ(KindOf(n), NodeKind::Sphere);
    // A union of one member stands for it; the level's inversion goes to it.
    RenderNode *last = ctx()->tree->next->next;
    // The inversion is kept in two places, the node's flags and its attributes, and both must
    // agree.
    EXPECT_TRUE(last->flags & NODE_INVERTED);
    EXPECT_TRUE(last->attr->flags & OF_INVERT);
}

// Two members share the dissolved union, and only the first is inverted: the flag must stay with
// its own node and not spread to the sibling.
TEST_F(RenderTree, AnInvertedUnionMemberStaysInvertedWhenTheUnionDissolves)
{
    ObjectNode *group = Level(root_, 2);
    Sphere(group, {-1, 0, 10}, 1, OF_INVERT);
    Sphere(group, {1, 0, 10}, 1);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_EQ(ListLength(ctx()->tree), 2);
    EXPECT_TRUE(ctx()->tree->flags & NODE_INVERTED);
    EXPECT_FALSE(ctx()->tree->next->flags & NODE_INVERTED);
}

TEST_F(RenderTree, HiddenObjectsAndLightsOutsideTheLightModesMakeNothing)
{
    // The fixture renders in shaded mode, where a light object gives neither a node nor an entry
    // in the light list.
    Sphere(root_, {0, 0, 10}, 1, OF_HIDDEN);
    ObjectNode *light = Sphere(root_, {0, 0, 10}, 1, OF_LIGHT);
    (void)light;
    ASSERT_EQ(Build(), RENDER_DONE);
    EXPECT_EQ(ctx()->tree, nullptr);
    EXPECT_EQ(ctx()->lights, nullptr);
}

TEST_F(RenderTree, AnIntersectionWithALaterSurfaceOnlyMemberIsEmpty)
{
    ObjectNode *both = Level(root_, 1);
    Sphere(both, {0, 0, 10}, 1);
    Sphere(both, {0.5, 0, 10}, 1, OF_NO_INSIDE);
    // A sphere on screen keeps the tree alive; a scene with nothing on screen gives a null tree,
    // and the emptied level could not be looked at.
    Sphere(root_, {2, 0, 10}, 0.5);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_NE(ctx()->tree, nullptr);
    RenderNode *level = ctx()->tree;
    EXPECT_EQ(KindOf(level), NodeKind::Degenerate);
    EXPECT_EQ(level->screenClass, SCREEN_OFF);
    EXPECT_EQ(level->members, nullptr);
    EXPECT_EQ(ctx()->visible, level->next) << "the empty intersection has no inside";
}

TEST_F(RenderTree, AllOffScreenGivesNoTree)
{
    // One sphere lies behind the eye. The other is at x = 40, far past the edge of the view at x =
    // 10 for that depth.
    Sphere(root_, {0, 0, -10}, 1);
    Sphere(root_, {40, 0, 10}, 1);
    ASSERT_EQ(Build(), RENDER_DONE);
    EXPECT_EQ(ctx()->tree, nullptr);
}

TEST_F(RenderTree, AnIntersectionWithAMemberOffScreenIsOffScreen)
{
    ObjectNode *both = Level(root_, 1);
    Sphere(both, {0, 0, 10}, 1);
    Sphere(both, {40, 0, 10}, 1);
    Sphere(root_, {0, 0, 10}, 1);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_NE(ctx()->tree, nullptr);
    EXPECT_EQ(ctx()->tree->screenClass, SCREEN_OFF);
    // The first member would be on screen by itself, but an intersection lies within each of its
    // members, so one member off screen takes the others with it.
    EXPECT_EQ(ctx()->tree->members->screenClass, SCREEN_OFF);
}

TEST_F(RenderTree, AnInvertedMemberCanCoverAnyPixel)
{
    ObjectNode *both = Level(root_, 1);
    Sphere(both, {0, 0, 10}, 1);
    // Inverted, this sphere stands for all the space around it. That includes the whole view
    // although the ball is off screen, so the other member still decides what is seen.
    Sphere(both, {40, 0, 10}, 1, OF_INVERT);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_NE(ctx()->tree, nullptr);
    EXPECT_EQ(ctx()->tree->screenClass, SCREEN_OUTLINED);
}

TEST_F(RenderTree, PlainLevelsThatStayNodesRenderAsUnions)
{
    // A level of type 0 under the root (a union) with two members and the
    // motion-blur flag stays a node of its own.
    for (int type : {0, 3}) {
        // Without the flag a level with no operation of its own could dissolve like the unions
        // above, and there would be no Union node to check.
        ObjectNode *level = Level(root_, type, OF_MOTION_BLUR);
        Sphere(level, {-1, 0, 10}, 0.5);
        Sphere(level, {1, 0, 10}, 0.5);
        ASSERT_EQ(Build(), RENDER_DONE) << type;
        ASSERT_NE(ctx()->tree, nullptr);
        EXPECT_EQ(KindOf(ctx()->tree), NodeKind::Union);
        EXPECT_EQ(ctx()->tree->screenClass, SCREEN_OUTLINED);
        Remove(level);
    }
}

TEST_F(RenderTree, FadeIsTheLargestAlongThePathAndAtMost255)
{
    // The motion-blur flag keeps this level as a node, so its spheres are found under members.
    ObjectNode *bright = Level(root_, 2, OF_MOTION_BLUR);
    TagSet(&bright->tags, kIfad, 300);
    Sphere(bright, {-1, 0, 10}, 0.5);
    Sphere(bright, {-1, 1, 10}, 0.5);
    ObjectNode *mid = Level(root_, 1);
    TagSet(&mid->tags, kIfad, 40);
    ObjectNode *low = Sphere(mid, {1, 0, 10}, 0.5);
    TagSet(&low->tags, kIfad, 10);
    Sphere(mid, {1, 0.2, 10}, 0.5);
    ASSERT_EQ(Build(), RENDER_DONE);
    RenderNode *first = ctx()->tree;
    ASSERT_NE(first, nullptr);
    // The spheres carry no tag and take the level's 300, which is cut to 255.
    EXPECT_EQ(first->members->fade, 255);
    EXPECT_EQ(first->members->next->fade, 255);
    // The member's own 10 is smaller than the level's 40, so the larger value from the path wins.
    EXPECT_EQ(first->next->members->fade, 40);
}

TEST_F(RenderTree, ContentBitsMarkSurfacesThatNeedBothRoots)
{
    Sphere(root_, {-1, 0, 10}, 0.5);
    // A surface with no inside can show its far side as well, so a ray needs both of its
    // intersections; the solid sphere does not set the bit.
    Sphere(root_, {1, 0, 10}, 0.5, OF_NO_INSIDE);
    ASSERT_EQ(Build(), RENDER_DONE);
    EXPECT_EQ(ctx()->tree->attr->contentBits & CONTENT_BOTH_ROOTS, 0);
    EXPECT_NE(ctx()->tree->next->attr->contentBits & CONTENT_BOTH_ROOTS, 0);
}

TEST_F(RenderTree, MappingLayersReachEveryNodeOfTheirLevelOnce)
{
    Sphere(root_, {-1, 0, 10}, 0.5);
    ObjectNode *both = Level(root_, 1);
    Sphere(both, {1, 0, 10}, 0.5);
    Sphere(both, {1, 0.2, 10}, 0.5);
    ObjectNode *mapping = Sphere(root_, {0, 0, 10}, 0.5, OF_MAPPING);
    (void)mapping;
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_EQ(ListLength(ctx()->tree), 2) << "a mapping object makes no node";
    RenderNode *lone = ctx()->tree, *member = ctx()->tree->next->members;
    // The cells carry the next link themselves, and nodes share one chain instead of having
    // copies. Once outer is linked behind inner through the first node, the member already reaches
    // it, and a second append would link the cell to itself.
    LayerCell inner{nullptr, nullptr}, outer{nullptr, nullptr};
    AppendMappingLayers(&inner, ctx()->tree);
    AppendMappingLayers(&outer, ctx()->tree);
    AppendMappingLayers(&outer, ctx()->tree);
    EXPECT_EQ(lone->layers, &inner);
    EXPECT_EQ(inner.next, &outer);
    EXPECT_EQ(outer.next, nullptr) << "a chain already in the list is not added again";
    EXPECT_EQ(member->layers, &inner);
    EXPECT_EQ(ctx()->tree->next->layers, nullptr) << "levels pass their layers to their members";
}

TEST_F(RenderTree, OutputTagsAreCopiedForTheRequestedIds)
{
    // The list of wanted ids has to be in place before Build, which copies the tags while it makes
    // the node.
    ctx()->requestedIds = PoolNew<uint32_t>(ctx(), &ctx()->mainPool, kRequestedIdRoom);
    ctx()->requestedIds[0] = kIfad;
    ctx()->requestedTagCount = 1;
    ObjectNode *s = Sphere(root_, {0, 0, 10}, 1, OF_TAGS_TO_OUTPUT);
    TagSet(&s->tags, kIfad, 7);
    TagSet(&s->tags, TagId("FXYZ"), 0);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_NE(ctx()->outputTags, nullptr);
    // The sphere has two tags, but only one id was requested, so the count is 1 and the other tag
    // is left out.
    EXPECT_EQ(ctx()->outputTags->count, 1);
    EXPECT_EQ(ctx()->outputTags->tags[0].id, kIfad);
    EXPECT_EQ(ctx()->outputTags->tags[0].value, 7u);
    EXPECT_NEAR(ctx()->outputTags->centre.z, 10.0, 1e-9);
}

}  // namespace
