// The built-in classes: registration order, ids and superclasses, a failed
// registration leaving nothing behind, and the messages of Root, Object,
// Primitive and Link.
#include "engine_fixture.h"

#include "anim/gp_context.h"
#include "core/class_calls.h"
#include "core/error.h"
#include "model/object_tags.h"
#include "model/message_id.h"

#include <cstdio>
#include <cstring>

namespace {

// One expected row of the class table. superclass is a signed int so that -1 can stand for none,
// as 0 is the id of Root.
struct Expected {
    uint16_t id;
    const char *name;
    int superclass;  // -1: none
};

// A superclass stands above its subclasses here, for example 167 before 169.
const Expected kClasses[] = {
    {0, "Root", -1},           {103, "Object", 0},          {104, "Primitive", 103},
    {28, "Link", 104},         {32, "Skeleton", 104},       {34, "Line", 104},
    {27, "Group", 104},        {120, "Material", 0},        {121, "ExtMat", 120},
    {150, "Render", 0},        {152, "RenOut", 0},          {153, "PostProcessor", 152},
    {154, "Scaler", 153},      {158, "Depth of Field", 153}, {160, "IFF file", 152},
    {161, "TGA file", 152},    {162, "Raw file", 152},      {164, "BMP file", 152},
    {167, "PPM file", 152},    {169, "JPEG file", 167},     {171, "Foregr. blend", 153},
    {166, "PCX8 file", 152},   {165, "BMP8 file", 152},
};

using ClassSystem = EngineFixture;

TEST_F(ClassSystem, EveryBuiltinClassIsRegisteredUnderItsIdAndSuperclass)
{
    for (const Expected &e : kClasses) {
        ClassRecord *cls = VnFindClass(e.id);
        // The lines below read through cls, so a missing class has to end the test here.
        ASSERT_NE(cls, nullptr) << e.name;
        EXPECT_STREQ(cls->name, e.name);
        EXPECT_EQ(g_vorn->classTable[e.id], cls);
        if (e.superclass < 0)
            EXPECT_EQ(cls->superclass, nullptr);
        else
            EXPECT_EQ(cls->superclass, VnFindClass(static_cast<unsigned>(e.superclass))) << e.name;
        // An instance begins with the VnNode header that holds its type, so no class may ask for
        // less room than that.
        EXPECT_GE(ClassInstanceSize(cls), sizeof(VnNode)) << e.name;
    }
    EXPECT_EQ(RootClass(), VnFindClass(0));
    // The class variable of Object holds the address of the scene root field, not the root itself.
    EXPECT_EQ(VnFindClass(103)->classVariable, reinterpret_cast<uintptr_t>(&g_vorn->sceneRoot));
}

TEST_F(ClassSystem, ARefusedClassFreesTheClassesRegisteredBeforeIt)
{
    // The fixture starts with the classes registered, so they have to go before a fresh start can
    // be made to fail.
    VnClFree();
    // 153 has its superclass 152 and others registered before it, so the failure comes when there
    // is already something to undo.
    VnRefuseClassId(153);
    EXPECT_EQ(InitClassSystem(), 0);
    // -1 matches no class id and ends the refusal; the start at the end of the test needs 153 to
    // be accepted again.
    VnRefuseClassId(-1);
    for (const Expected &e : kClasses)
        EXPECT_EQ(VnFindClass(e.id), nullptr) << e.name;
    ASSERT_EQ(InitClassSystem(), 1);
}

TEST_F(ClassSystem, StartUpFailuresAreReported)
{
    VnClFree();
    // Refusing id 0 stops the start at Root, before any subclass can exist.
    VnRefuseClassId(0);
    EXPECT_EQ(InitClassSystem(), 0);
    VnRefuseClassId(-1);
    EXPECT_TRUE(RequestSaid(CatalogueText(2276)));
    VnClFree();
    // The failure is used up by that one allocation, so the last start of this test succeeds
    // without a reset.
    VnFailAllocation(1);  // the registry's class table
    EXPECT_EQ(InitClassSystem(), 0);
    EXPECT_TRUE(RequestSaid(CatalogueText(2060)));
    // A lookup has to answer null even when there is no class table to search.
    EXPECT_EQ(VnFindClass(0), nullptr);
    ASSERT_EQ(InitClassSystem(), 1);
}

TEST_F(ClassSystem, RootInstancesCarryTheirClassIdAndGoBackWithTheirSize)
{
    // Render (150) builds a whole render on creation and needs its tags, so
    // a plain Root subclass without creation work stands in for it here.
    for (unsigned id : {0u, 153u, 152u, 160u, 28u}) {
        auto *node = static_cast<VnNode *>(VnObjCreate(id, nullptr));
        ASSERT_NE(node, nullptr) << id;
        EXPECT_EQ(node->type, id);
        EXPECT_EQ(VnSendMsg(node, MSG_DELETE, 0), 0);
    }
}

TEST_F(ClassSystem, RootSetAcceptsOnlyLinksAndTheEnd)
{
    auto *root = VnObjCreate(0, nullptr);
    ArgTag end[] = {{0, 0}};
    ArgTag linked[] = {{ARG_MORE, reinterpret_cast<uintptr_t>(end)}};
    // Root follows the link and answers with the address of the end tag it stopped at, so success
    // is a nonzero value that belongs to the caller's list.
    EXPECT_EQ(VnSendMsg(root, MSG_SET, reinterpret_cast<intptr_t>(linked)), reinterpret_cast<intptr_t>(end));
    EXPECT_EQ(SendMsgTags(root, MSG_SET, OBJTAG_NAME, "x", 0), 0);
    ArgTag loop[] = {{ARG_MORE, 0}};
    // The list links to itself, so its address can be filled in only once it exists. Root has to
    // give up with 0 instead of following the link forever.
    loop[0].value = reinterpret_cast<uintptr_t>(loop);
    EXPECT_EQ(VnSendMsg(root, MSG_SET, reinterpret_cast<intptr_t>(loop)), 0);
    VnSendMsg(root, MSG_DELETE, 0);
}

TEST_F(ClassSystem, RootGetAnswersForTheObjectsOwnClass)
{
    auto *material = VnObjCreate(121, nullptr);
    ASSERT_NE(material, nullptr);
    char name[64] = {};
    uint16_t id = 0;
    // Starts at 99 so that the 0 expected below proves that the word was written.
    uint32_t word = 99;
    // Root handles these tags, but the answers describe class 121, the class of the instance, and
    // not Root.
    EXPECT_NE(SendMsgTags(material, MSG_GET, CLTAG_NAME, name, CLTAG_ID, &id, CLTAG_WORD, &word, 0), 0);
    EXPECT_STREQ(name, "ExtMat");
    EXPECT_EQ(id, 121);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(SendMsgTags(material, MSG_GET, 999, &id, 0), 0);
    VnSendMsg(material, MSG_DELETE, 0);
}

TEST_F(ClassSystem, RootWritesTheFourteenByteClassHeader)
{
    FILE *f = std::tmpfile();
    auto *root = VnObjCreate(0, nullptr);
    static_cast<VnNode *>(root)->type = 4321;  // the id as the instance carries it
    // Root's dispatcher is called directly because a sent message is routed by the type in the
    // node, and that is now 4321.
    EXPECT_EQ(RootDispatch(RootClass(), root, MSG_WRITE, reinterpret_cast<intptr_t>(f)),
              reinterpret_cast<intptr_t>(root));
    // The type must be 0 again before MSG_DELETE is sent, so that the message finds Root.
    static_cast<VnNode *>(root)->type = 0;
    std::rewind(f);
    // The buffer is larger than the header, so a write of more than 14 bytes would show in the
    // count that fread returns.
    uint8_t bytes[20];
    ASSERT_EQ(std::fread(bytes, 1, sizeof bytes, f), 14u);
    uint8_t expected[14] = {};
    uint16_t id = 4321;
    // The id sits in bytes 8 and 9 in the machine's own byte order; the other twelve bytes are
    // zero.
    std::memcpy(expected + 8, &id, 2);
    EXPECT_EQ(std::memcmp(bytes, expected, 14), 0);
    VnSendMsg(root, MSG_DELETE, 0);
    std::fclose(f);
}

TEST_F(ClassSystem, ObjectNamesAreCutToFifteenCharacters)
{
    ObjectNode *node = ObjNew(103, nullptr);
    EXPECT_EQ(SendMsgTags(node, MSG_SET, OBJTAG_NAME, "a-name-of-twenty-chars", 0), reinterpret_cast<intptr_t>(node));
    // Fifteen characters and the terminator fill the 16 bytes that the caller provides when
    // reading the name back.
    EXPECT_STREQ(node->name, "a-name-of-twent");
    char out[16];
    EXPECT_EQ(SendMsgTags(node, MSG_GET, OBJTAG_NAME, out, 0), reinterpret_cast<intptr_t>(node));
    EXPECT_STREQ(out, "a-name-of-twent");
    EXPECT_EQ(SendMsgTags(node, MSG_SET, OBJTAG_METHOD, 7, 0), reinterpret_cast<intptr_t>(node));
    EXPECT_EQ(node->tool, 7);
    // Any other first tag climbs to Root, which refuses it.
    EXPECT_EQ(SendMsgTags(node, MSG_SET, 1060, 1, 0), 0);
    FILE *f = std::tmpfile();
    EXPECT_EQ(VnSendMsg(node, MSG_WRITE, reinterpret_cast<intptr_t>(f)), reinterpret_cast<intptr_t>(node));
    // Object answers MSG_WRITE itself and writes nothing, so the 14-byte header of Root does not
    // appear.
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
    ObjFree(node);
}

TEST_F(ClassSystem, AnObjectsMethodIsKeptByName)
{
    // The method table has to be loaded first, since the number 8 is turned into the name KEYFRAME
    // through it.
    ASSERT_EQ(GpInit(), 1);
    ObjectNode *node = ObjNew(103, nullptr);
    EXPECT_EQ(SendMsgTags(node, MSG_SET, OBJTAG_METHOD, 8, 0), reinterpret_cast<intptr_t>(node));
    EXPECT_STREQ(ObjTagText(node, kTagSmth), "KEYFRAME");
    char name[16] = "unchanged";
    EXPECT_EQ(SendMsgTags(node, MSG_GET, OBJTAG_METHOD, name, 0), reinterpret_cast<intptr_t>(node));
    EXPECT_STREQ(name, "KEYFRAME");
    // An id no method has is stored; the tag keeps the last known name.
    EXPECT_EQ(SendMsgTags(node, MSG_SET, OBJTAG_METHOD, 999, 0), reinterpret_cast<intptr_t>(node));
    EXPECT_EQ(node->tool, 999);
    EXPECT_STREQ(ObjTagText(node, kTagSmth), "KEYFRAME");
    // The buffer is filled again so that the next check can tell a skipped write from a repeated
    // one: with 999 stored there is no name to copy out.
    std::strcpy(name, "unchanged");
    SendMsgTags(node, MSG_GET, OBJTAG_METHOD, name, 0);
    EXPECT_STREQ(name, "unchanged");
    ObjFree(node);
    GpFree();
}

// Primitive's message 106 on each combination of the two point-list flags.
struct PointListCase {
    uint32_t flag;
    bool indicesFreed;
    bool pointsFreed;
};

// The flags act independently: OF_INDEX_ARRAY decides whether the indices are freed,
// OF_POINTS_NOT_OWNED whether the points are kept.
const PointListCase kPointLists[] = {
    {0, false, true},
    {OF_INDEX_ARRAY, true, true},
    {OF_POINTS_NOT_OWNED, false, false},
    {OF_POINTS_NOT_OWNED | OF_INDEX_ARRAY, true, false},
};

TEST_F(ClassSystem, PrimitiveFreesOnlyThePointArraysItOwns)
{
    for (const PointListCase &c : kPointLists) {
        // Type 34 is a Line, a subclass of Primitive, so the message climbs to the handler under
        // test.
        ObjectNode *node = ObjNew(34, nullptr);
        node->flag = c.flag;
        auto *points = static_cast<V3 *>(AllocMem(3 * sizeof(V3), VN_MEM_CLEAR));
        auto *indices = static_cast<int16_t *>(AllocMem(4 * sizeof(int16_t), VN_MEM_CLEAR));
        PointListRecord list{points, 3, indices, 4};
        EXPECT_EQ(VnSendMsg(node, MSG_FREE_POINTS, reinterpret_cast<intptr_t>(&list)), 0);
        // Both pointers are cleared in all four cases, but a count drops to 0 only if its array
        // was freed. The local pointers are therefore the only way left to reach a kept array.
        EXPECT_EQ(list.points, nullptr);
        EXPECT_EQ(list.indices, nullptr);
        EXPECT_EQ(list.pointCount, c.pointsFreed ? 0u : 3u);
        EXPECT_EQ(list.indexCount, c.indicesFreed ? 0u : 4u);
        // An array that the handler kept is still the caller's to free, with the size it was
        // allocated with.
        if (!c.pointsFreed)
            FreeMem(points, 3 * sizeof(V3));
        if (!c.indicesFreed)
            FreeMem(indices, 4 * sizeof(int16_t));
        ObjFree(node);
    }
}

TEST_F(ClassSystem, LinksHaveNoDescriptionAndModificationsLeaveThemAlone)
{
    ObjectNode *link = ObjNew(28, nullptr);
    char block[8] = {};
    // A Link answers 1 to these messages without supplying a block, so the result must not be used
    // as a pointer.
    for (uint32_t m : {MSG_CREATE_DSC, MSG_FREE_DSC, MSG_DUP_DSC})
        EXPECT_EQ(VnSendMsg(link, m, reinterpret_cast<intptr_t>(block)), 1);
    EXPECT_EQ(VnSendMsg(link, MSG_MOVE, 0), 0);
    ObjFree(link);
}

TEST_F(ClassSystem, AMessageToATypeWithoutAClassAnswersZero)
{
    ObjectNode *cube = ObjNew(11, nullptr);
    // Type 11 has no registered class, so nothing handles the delete and the node is still there
    // for the next message and for ObjFree.
    EXPECT_EQ(VnSendMsg(cube, MSG_DELETE, 0), 0);
    EXPECT_EQ(VnSendMsg(cube, MSG_BUILD_CHAIN, 0), 0);
    ObjFree(cube);
}

}  // namespace
