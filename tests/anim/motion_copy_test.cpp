// The motion-blur copy on its own: what is copied and what is left out, the
// merge into the placeholders, a live tree that has changed shape since the
// copy, and memory failures at every step.
#include "anim/gp_motion.h"
#include "tests/anim/anim_fixture.h"

namespace {

class MotionCopyTest : public AnimFixture {
protected:
    void SetUp() override
    {
        AnimFixture::SetUp();
        level = AddNode(root, 0, "level");
        blurred = AddNode(level, TypeId(ObjectType::Cube), "blurred");
        blurred->flag = OF_MOTION_BLUR | OF_TRANSIENT;
        TagSet(&blurred->tags, TagId("IFAD"), 3);
        ObjectNode *still = AddNode(level, TypeId(ObjectType::Cube), "still");
        still->flag = OF_TRANSIENT;
        GivePrim(still)->g = 7;
        TagSet(&still->tags, TagId("IFAD"), 4);
        AddNode(level, TypeId(ObjectType::Group), "group")->flag = OF_MOTION_BLUR;
        AddNode(level, TypeId(ObjectType::Link), "link");
    }
    static int Count(const ObjectNode *first)
    {
        int n = 0;
        for (; first; first = first->next)
            ++n;
        return n;
    }
    ObjectNode *level = nullptr;
    ObjectNode *blurred = nullptr;
};

TEST_F(MotionCopyTest, CopiesTheTreeWithPlaceholdersAndLeavesOutGroupsAndLinks)
{
    level->child->next->tool = 5;
    ObjectNode *copy = MotionCopy(root);
    ASSERT_NE(copy, nullptr);
    ObjectNode *levelCopy = copy->child;
    ASSERT_NE(levelCopy, nullptr);
    EXPECT_EQ(levelCopy->next, nullptr);
    ASSERT_EQ(Count(levelCopy->child), 2);
    ObjectNode *placeholder = levelCopy->child;
    EXPECT_STREQ(placeholder->name, "Motion");
    EXPECT_EQ(placeholder->type, 2);
    EXPECT_EQ(placeholder->flag, OF_MOTION_BLUR);
    EXPECT_EQ(placeholder->tags, nullptr);
    EXPECT_EQ(placeholder->prim, nullptr);
    ObjectNode *still = placeholder->next;
    EXPECT_STREQ(still->name, "still");
    EXPECT_EQ(still->flag, OF_TRANSIENT);  // every field as it is
    EXPECT_EQ(still->tool, 5);
    ASSERT_NE(still->prim, nullptr);
    EXPECT_NE(still->prim, level->child->next->prim);
    EXPECT_EQ(still->prim->g, 7);
    int32_t fade = 0;
    EXPECT_EQ(TagGet(still->tags, TagId("IFAD"), &fade, 0), 1);
    EXPECT_EQ(fade, 4);

    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(MotionMerge(copy, root), 1);
    ASSERT_EQ(Count(placeholder->child), 3);
    for (ObjectNode *c = placeholder->child; c; c = c->next) {
        EXPECT_STREQ(c->name, "blurred");
        EXPECT_EQ(c->flag, OF_TRANSIENT);
        EXPECT_EQ(TagGet(c->tags, TagId("IFAD"), &fade, 0), 1);
        EXPECT_EQ(fade, 3);
    }
    EXPECT_EQ(Count(still->child), 0);
    MotionFree(copy);
    MotionFree(nullptr);
}

TEST_F(MotionCopyTest, ALevelOfOnlyLinksIsCopiedWithoutChildren)
{
    ObjectNode *links = AddNode(root, 0, "links");
    AddNode(links, TypeId(ObjectType::Link), "a");
    AddNode(links, TypeId(ObjectType::Group), "b");
    ObjectNode *copy = MotionCopy(links);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->child, nullptr);
    MotionFree(copy);
}

TEST_F(MotionCopyTest, AMergeIntoATreeOfAnotherShapeStaysInsideTheCopy)
{
    ObjectNode *copy = MotionCopy(root);
    ASSERT_NE(copy, nullptr);
    // New objects before and after the blurred one: the pairs no longer
    // match; nothing is hung on a node that is no placeholder and the copy is
    // not read past its end.
    ObjectNode *first = ObjNew(TypeId(ObjectType::Cube), nullptr);
    first->flag = OF_MOTION_BLUR;
    ObjInsert(level, level->child, first);
    for (int i = 0; i < 3; ++i)
        AddNode(level, TypeId(ObjectType::Cube), "extra")->flag = OF_MOTION_BLUR;
    AddNode(AddNode(root, 0, "new level"), TypeId(ObjectType::Cube), "deep")->flag = OF_MOTION_BLUR;
    EXPECT_EQ(MotionMerge(copy, root), 1);
    ObjectNode *placeholder = copy->child->child;
    EXPECT_EQ(Count(placeholder->child), 1);
    EXPECT_EQ(Count(placeholder->next->child), 0);
    EXPECT_EQ(Count(copy->child), 1);
    MotionFree(copy);
}

TEST_F(MotionCopyTest, AMemoryFailureAnywhereLeavesNothingBehind)
{
    int failures = 0;
    for (long k = 1;; ++k) {
        VnFailAllocation(k);
        ObjectNode *copy = MotionCopy(root);
        VnFailAllocation(0);
        if (copy) {
            MotionFree(copy);
            break;
        }
        ++failures;
    }
    EXPECT_GT(failures, 3);
    ObjectNode *copy = MotionCopy(root);
    ASSERT_NE(copy, nullptr);
    VnFailAllocation(1);
    EXPECT_EQ(MotionMerge(copy, root), 0);
    VnFailAllocation(0);
    MotionFree(copy);
}

TEST_F(MotionCopyTest, ACopyThatCannotBeMadeFailsTheEvaluation)
{
    gp->samples = 2;
    VnFailAllocation(1);
    // The first allocation of the evaluation is the copy's: the walk has no
    // method node to make tags for.
    EXPECT_EQ(GpEvaluateAt(0.5), 0);
    VnFailAllocation(0);
    EXPECT_EQ(gp->motionCopy, nullptr);
    EXPECT_EQ(gp->flags & (GP_STOP | GP_SUBSAMPLE), 0u);
    EXPECT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_NE(gp->motionCopy, nullptr);
}

}  // namespace
