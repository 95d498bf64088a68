// The class registry: messages reach the class by the id in the instance,
// unknown messages climb the superclass chain, ids are unique.
#include "platform/vorn/global_context.h"
#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Registers small classes and follows messages through them. The Base, Middle and Leaf dispatchers
// each append their number to g_trail and pass on what they do not handle, so the trail shows the
// path a message took. Base creates instances on message 1 and frees them on message 2. An
// instance begins with its node, whose type holds the class id by which messages find their
// dispatcher. The fixture sets up a new class table for each test.
struct Instance {
    VnNode node;
    int value;
};

std::vector<int> g_trail;

intptr_t BaseDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t arg)
{
    g_trail.push_back(0);
    switch (message) {
    case 1: {
        // On creation there is no instance yet, and object is the record of the class asked for.
        // Size and id come from it, so an object of class 41 gets type 41 although Base does the
        // work.
        auto *self = static_cast<ClassRecord *>(object);
        auto *inst = static_cast<Instance *>(AllocMem(self->instanceSize, VN_MEM_CLEAR));
        inst->node.type = self->id;
        return reinterpret_cast<intptr_t>(inst);
    }
    case 2: {
        // The size is looked up through the instance's id, so the free names the same size as the
        // allocation.
        FreeMem(object, VnFindClass(static_cast<VnNode *>(object)->type)->instanceSize);
        return 0;
    }
    case 50:
        return 500 + arg;
    default:
        (void)cls;
        return 0;
    }
}

intptr_t MiddleDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t arg)
{
    g_trail.push_back(1);
    if (message == 60)
        return 600;
    // cls tells how far the climb has come. The object's id stays that of its own class at each
    // level and could not show it.
    return VnInherit(cls, object, message, arg);
}

intptr_t LeafDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t arg)
{
    g_trail.push_back(2);
    if (message == 70) {
        static_cast<Instance *>(object)->value = static_cast<int>(arg);
        return 1;
    }
    return VnInherit(cls, object, message, arg);
}

ClassRecord *Register(int super, Dispatcher d, unsigned id, const char *name, size_t size)
{
    // The pair of zeros ends the tag list; pointers travel in it as integers.
    ArgTag tags[] = {{CLTAG_DISPATCHER, reinterpret_cast<uintptr_t>(d)},
                     {CLTAG_NAME, reinterpret_cast<uintptr_t>(name)},
                     {CLTAG_ID, id},
                     {CLTAG_SIZE, size},
                     {0, 0}};
    return VnClCreate(super, tags);
}

class Registry : public ::testing::Test {
protected:
    GlobalContext context{};
    void SetUp() override
    {
        ASSERT_NE(VnInit(&context), 0);
        ASSERT_NE(context.classTable, nullptr);
        g_trail.clear();
    }
    // Frees the table, so the next test can use the same ids again.
    void TearDown() override { VnClFree(); }
};

TEST_F(Registry, MessagesClimbTheSuperclassChain)
{
    ASSERT_NE(Register(-1, BaseDispatch, 0, "Base", sizeof(Instance)), nullptr);
    ASSERT_NE(Register(0, MiddleDispatch, 40, "Middle", sizeof(Instance)), nullptr);
    ClassRecord *leaf = Register(40, LeafDispatch, 41, "Leaf", sizeof(Instance));
    ASSERT_NE(leaf, nullptr);
    // The table is indexed by class id.
    EXPECT_EQ(context.classTable[41], leaf);
    EXPECT_EQ(leaf->superclass->superclass, context.classTable[0]);

    auto *obj = static_cast<Instance *>(VnObjCreate(41, nullptr));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->node.type, 41);

    // Creating the object has already left entries in the trail.
    g_trail.clear();
    EXPECT_EQ(VnSendMsg(obj, 70, 9), 1);
    EXPECT_EQ(obj->value, 9);
    EXPECT_EQ(VnSendMsg(obj, 60, 0), 600);
    EXPECT_EQ(VnSendMsg(obj, 50, 7), 507);
    // Message 70 stops at Leaf (2), 60 climbs to Middle (2, 1), and 50 goes all the way to Base
    // (2, 1, 0), which answers 500 + 7.
    EXPECT_EQ(g_trail, (std::vector<int>{2, 2, 1, 2, 1, 0}));
    VnSendMsg(obj, 2, 0);
    size_t mismatches;
    VnMemUsage(nullptr, nullptr, &mismatches);
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(Registry, AnUnregisteredIdAnswersZero)
{
    Instance stray{};
    // Built by hand with an id that no class has; neither it nor a null object may reach a
    // dispatcher.
    stray.node.type = 999;
    EXPECT_EQ(VnSendMsg(&stray, 1, 0), 0);
    EXPECT_EQ(VnSendMsg(nullptr, 1, 0), 0);
    EXPECT_EQ(VnObjCreate(999, nullptr), nullptr);
}

TEST_F(Registry, RefusesAUsedIdAnUnknownSuperclassAndAMissingDispatcher)
{
    ASSERT_NE(Register(-1, BaseDispatch, 0, "Base", 8), nullptr);
    EXPECT_EQ(Register(-1, BaseDispatch, 0, "Again", 8), nullptr);
    EXPECT_EQ(Register(77, BaseDispatch, 78, "Orphan", 8), nullptr);
    EXPECT_EQ(Register(0, nullptr, 79, "Mute", 8), nullptr);
    // The refused second registration must leave the first record in its place.
    EXPECT_STREQ(context.classTable[0]->name, "Base");
    EXPECT_EQ(context.classTable[78], nullptr);
}

TEST_F(Registry, AnInjectedRefusalFailsThatIdOnly)
{
    VnRefuseClassId(153);
    EXPECT_NE(Register(-1, BaseDispatch, 152, "A", 8), nullptr);
    EXPECT_EQ(Register(152, BaseDispatch, 153, "B", 8), nullptr);
    // -1 lifts the refusal. The same id then registers, so the failed attempt left nothing behind
    // in its slot.
    VnRefuseClassId(-1);
    EXPECT_NE(Register(152, BaseDispatch, 153, "B", 8), nullptr);
}

TEST_F(Registry, FreeingEmptiesTheTable)
{
    ASSERT_NE(Register(-1, BaseDispatch, 0, "Base", 8), nullptr);
    VnClFree();
    // Freeing also clears the pointer in the context, and a new VnInit can start over with the
    // same ids.
    EXPECT_EQ(context.classTable, nullptr);
    EXPECT_EQ(VnFindClass(0), nullptr);
    ASSERT_NE(VnInit(&context), 0);
    EXPECT_NE(Register(-1, BaseDispatch, 0, "Base", 8), nullptr);
}

TEST(TagValue, FindsTagsAcrossLinksAndLeavesTheCellAloneWhenAbsent)
{
    ArgTag tail[] = {{20, 200}, {0, 0}};
    // ARG_UNUSED entries are skipped, and ARG_MORE continues the search in the other array without
    // coming back. That is why 30 is never found and this array needs no end mark.
    ArgTag head[] = {{10, 100}, {ARG_UNUSED, 5}, {ARG_MORE, reinterpret_cast<uintptr_t>(tail)}, {30, 300}};
    uintptr_t cell = 42;
    EXPECT_TRUE(TagVal(head, 10, &cell));
    EXPECT_EQ(cell, 100u);
    EXPECT_TRUE(TagVal(head, 20, &cell));
    EXPECT_EQ(cell, 200u);
    // Set to a value found in neither array, so a write by any of the three failing lookups would
    // show.
    cell = 42;
    EXPECT_FALSE(TagVal(head, 30, &cell));  // after the link, never reached
    EXPECT_FALSE(TagVal(head, ARG_UNUSED, &cell));
    EXPECT_FALSE(TagVal(nullptr, 10, &cell));
    EXPECT_EQ(cell, 42u);
}

TEST(TagValue, ALinkLoopEndsTheSearch)
{
    ArgTag loop[] = {{ARG_MORE, 0}};
    // The only entry links to its own array, so there is no end mark to reach; the search has to
    // give up by itself.
    loop[0].value = reinterpret_cast<uintptr_t>(loop);
    uintptr_t cell = 0;
    EXPECT_FALSE(TagVal(loop, 10, &cell));
}

}  // namespace
