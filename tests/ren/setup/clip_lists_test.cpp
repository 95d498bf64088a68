// Clip lists of small CSG scenes: which members' records exist, which tests
// clip them, the first-member node of the shaded modes, member numbers of
// motion-blurred unions and objects faded out.
#include "render_scene_fixture.h"

#include "core/tag_list.h"
#include "ren/render_record.h"
#include "ren/setup/clip_lists.h"
#include "ren/setup/inside_test.h"

#include <vector>

namespace {

class Clips : public RenderScene {
protected:
    static int Tests(const RenderRecord *r)
    {
        int n = 0;
        for (const InsideTest *t = r->tests; t; t = t->next)
            ++n;
        return n;
    }
    // Whether a test of the record's chain shares its payload with the node's test.
    static bool ClippedBy(const RenderRecord *r, const RenderNode *node)
    {
        // Payload pointers are compared instead of the test nodes, so a chain entry that is a
        // separate node over the same payload still matches. The invert flag is ignored here, and
        // the node passed in must have a test.
        for (const InsideTest *t = r->tests; t; t = t->next)
            if (t->payload == node->test->payload)
                return true;
        return false;
    }
};

TEST_F(Clips, IntersectionInShadedAndPreviewModes)
{
    // Both modes run on one context, so the scene is removed at the end of the pass; otherwise the
    // second pass would find four spheres instead of two.
    for (int16_t mode : {RENDER_SHADED, RENDER_GREY}) {
        ctx()->settings.renderMode = mode;
        ObjectNode *both = Level(root_, 1);
        Sphere(both, {0, 0, 10}, 1);
        Sphere(both, {0.5, 0, 10}, 1);
        const auto records = ClipListRecords();
        ASSERT_EQ(records.size(), 2u);
        RenderNode *A = ctx()->tree->members, *B = A->next;
        EXPECT_EQ(records[0]->owner, A);
        EXPECT_EQ(records[1]->owner, B);
        EXPECT_TRUE(ClippedBy(records[0], B));
        EXPECT_FALSE(ClippedBy(records[0], A));
        // The second member's record either names A as its csgGroup and has no test of A, or has
        // no group and carries A's test in its chain. The first member's record is the same in
        // both modes.
        if (mode == RENDER_SHADED) {
            EXPECT_EQ(records[1]->csgGroup, A);
            EXPECT_FALSE(ClippedBy(records[1], A));
        } else {
            EXPECT_EQ(records[1]->csgGroup, nullptr);
            EXPECT_TRUE(ClippedBy(records[1], A));
        }
        EXPECT_EQ(records[0]->memberNumber, RK_SPHERE);
        EXPECT_EQ(A->attr->firstRecord, records[0]);
        EXPECT_EQ(ctx()->tree->attr->lastRecord, records[1]);
        Remove(both);
    }
}

TEST_F(Clips, FirstMemberWithoutInsideStopsTheLevel)
{
    // Three members go in and one record comes out: the surface of the member without an inside,
    // still clipped by both of its siblings.
    ObjectNode *both = Level(root_, 1);
    Sphere(both, {0, 0, 10}, 1, OF_NO_INSIDE);
    Sphere(both, {0.5, 0, 10}, 1);
    Sphere(both, {-0.5, 0, 10}, 1);
    const auto records = ClipListRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->memberFlag, BUILD_SURFACE_ONLY);
    RenderNode *A = ctx()->tree->members;
    EXPECT_TRUE(ClippedBy(records[0], A->next));
    EXPECT_TRUE(ClippedBy(records[0], A->next->next));
}

TEST_F(Clips, InvertedUnionInsideAnIntersectionClipsByComplements)
{
    ObjectNode *both = Level(root_, 1);
    Sphere(both, {0, 0, 10}, 3);
    ObjectNode *holes = Level(both, 2, OF_INVERT);
    Sphere(holes, {0, 0, 10}, 1);
    Sphere(holes, {1, 0, 10}, 1);
    Sphere(holes, {2, 0, 10}, 1);
    const auto records = ClipListRecords();
    // The large ball gives record 0 and the three holes give records 1 to 3 in member order, hence
    // the 1 + i below.
    ASSERT_EQ(records.size(), 4u);
    RenderNode *level = ctx()->tree;
    RenderNode *union_ = level->members->next;
    ASSERT_EQ(KindOf(union_), NodeKind::Union);
    RenderNode *m = union_->members;
    for (int i = 0; i < 3; ++i, m = m->next) {
        RenderRecord *r = records[1 + i];
        ASSERT_EQ(r->owner, m);
        // A hit needs a sibling's payload with the invert flag set. The member itself is skipped,
        // so a union of three leaves two complements in each chain.
        int complements = 0;
        for (const InsideTest *t = r->tests; t; t = t->next)
            for (RenderNode *s = union_->members; s; s = s->next)
                if (s != m && t->payload == s->test->payload && t->invert)
                    ++complements;
        EXPECT_EQ(complements, 2) << i;
    }
}

TEST_F(Clips, FadedObjectsGiveNoRecords)
{
    ObjectNode *s = Sphere(root_, {0, 0, 10}, 1);
    TagSet(&s->tags, TagId("IFAD"), 255);
    Sphere(root_, {2, 0, 10}, 1);
    const auto records = ClipListRecords();
    ASSERT_EQ(records.size(), 1u);
    // The two spheres differ in x, so the centre tells which one kept its record.
    EXPECT_EQ(records[0]->centre.x, 2.0);
}

TEST_F(Clips, MotionBlurredUnionNumbersItsMembers)
{
    for (int16_t samples : {0, 3}) {
        ctx()->settings.subSamples = samples;
        // The context is shared by both passes, so the counter is put back to 0 before the check
        // that a blurred build raises it by one.
        ctx()->jitter = 0;
        ObjectNode *blur = Level(root_, 2, OF_MOTION_BLUR);
        for (int i = 0; i < 3; ++i)
            Sphere(blur, {i * 2.0, 0, 10}, 0.5);
        const auto records = ClipListRecords();
        ASSERT_EQ(records.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            // Without subsamples the member number stays the record kind and blurCopy is 0. With
            // three, members are numbered 0, 1, 2 and copies 1, 2, 3, so a blurred copy is never
            // 0.
            EXPECT_EQ(records[i]->memberNumber, samples ? i : RK_SPHERE);
            EXPECT_EQ(records[i]->blurCopy, samples ? i + 1 : 0);
        }
        EXPECT_EQ(ctx()->jitter, samples ? 1 : 0);
        Remove(blur);
    }
}

}  // namespace
