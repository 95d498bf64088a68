// Modification requests on scene trees: the handler table and its unknown
// codes, the order of a visit (children of levels and skeletons before
// them), protected and unchangeable objects, a handler that stops the
// visit, the tags a request maps, and the colour, alpha, name and
// attribute requests.
#include "model/mod_record.h"

#include "core/error.h"
#include "engine_fixture.h"
#include "mod_scene.h"
#include "model/mod_vec.h"
#include "model/obj_props.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The handlers are plain functions and cannot reach the fixture, so they leave the names here in
// the order of their calls. The list outlives a test. SetUp clears it, and a test that makes a
// second visit has to clear it again before comparing.
std::vector<std::string> &Visited()
{
    static std::vector<std::string> names;
    return names;
}

int RecordName(ObjectNode *object, ModRecord *)
{
    Visited().push_back(object->name);
    return 1;
}

// Records the object first and then answers 0 for the name "b", so the failing object is itself in
// the list. The std::string makes this a comparison of text, not of pointers.
int StopAtB(ObjectNode *object, ModRecord *)
{
    Visited().push_back(object->name);
    return std::string(object->name) != "b";
}

class Requests : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Names left by the test before would otherwise stand in front of this test's own.
        Visited().clear();
        root_ = AddNode(nullptr, 2, "root");
        g_vorn->sceneRoot = root_;
    }
    ObjectNode *root_ = nullptr;
};

TEST_F(Requests, CodesWithoutAHandlerAreReportedAndChangeNothing)
{
    // Gaps in the numbering are tried along with zero and a negative code, so the lookup has to
    // cope with values on both sides of its table.
    for (int code : {11, 75, 0, -3, 13, 20, 29, 52, 57, 73}) {
        // Cleared for each code, so that the message found below was raised by this code and not
        // by one before it.
        CapturedRequests().clear();
        ModRecord r = MakeRequest(code);
        EXPECT_EQ(GetModifyHandler(&r), nullptr) << code;
        EXPECT_TRUE(RequestSaid(CatalogueText(2082))) << code;
    }
    // The codes are written as numbers, which ties the test to the values themselves and not to
    // the names of constants. Several codes share a handler: 6 and 12 stretch, 8 and 10 rotate, 17
    // and 18 set attributes, 30 and 44 bend.
    const struct {
        int code;
        ModHandler handler;
    } known[] = {{1, &ModMove},       {2, &ModMoveCog},       {3, &ModSize3D},       {4, &ModSize2D},
                 {5, &ModExtend},     {6, &ModStretch},       {7, &ModMirror},       {8, &ModRotate},
                 {9, &ModShear},      {10, &ModRotate},       {12, &ModStretch},     {15, &ModColour},
                 {16, &ModName},      {17, &ModAttributes},   {18, &ModAttributes},  {19, &ModAlpha},
                 {30, &ModBend},      {44, &ModBend},         {45, &ModFalloffMove}, {46, &ModFalloffSize},
                 {47, &ModFalloffRotate}, {48, &ModFalloffStretch}, {49, &ModTwist}, {60, &ModSmooth}};
    for (const auto &k : known) {
        ModRecord r = MakeRequest(k.code);
        EXPECT_EQ(GetModifyHandler(&r), k.handler) << k.code;
        // Name and attribute requests (16 to 18) concern the object alone, so after the lookup
        // their record carries MODF_NO_CHILDREN. Colour (15) and alpha (19) lie just outside the
        // range and still go down the tree.
        const bool objectOnly = k.code >= 16 && k.code <= 18;
        EXPECT_EQ((r.flags & MODF_NO_CHILDREN) != 0, objectOnly) << k.code;
    }
}

TEST_F(Requests, ALevelIsChangedAfterTheObjectsBelowIt)
{
    ObjectNode *level = AddNode(root_, 0, "level");
    AddNode(AddNode(level, 1, "inner"), 11, "deep");
    AddNode(level, 11, "cube");
    ObjectNode *skeleton = AddNode(level, 32, "skel");
    AddNode(skeleton, 34, "bone");
    // The cube below the mesh is missing from the expected names: the visit goes down into levels
    // and skeletons, and a mesh is handled without its children.
    AddNode(AddNode(level, 26, "mesh"), 11, "under-mesh");
    ModRecord r = MakeRequest(MOD_MOVE);
    EXPECT_EQ(VisitObject(&RecordName, level, &r), 1);
    EXPECT_EQ(Visited(), (std::vector<std::string>{"deep", "inner", "cube", "bone", "skel", "mesh", "level"}));

    Visited().clear();
    // With this flag the visit stays at the object it was given, although that object is a level
    // with children.
    r.flags = MODF_NO_CHILDREN;
    EXPECT_EQ(VisitObject(&RecordName, level, &r), 1);
    EXPECT_EQ(Visited(), (std::vector<std::string>{"level"}));
}

TEST_F(Requests, AHandlerThatFailsStopsTheVisit)
{
    AddNode(root_, 11, "a");
    AddNode(root_, 11, "b");
    AddNode(root_, 11, "c");
    ModRecord r = MakeRequest(MOD_MOVE);
    // The root is not in the list either: a level comes after its children, and the failure at "b"
    // ends the visit before "c" and the root are reached.
    EXPECT_EQ(VisitObject(&StopAtB, root_, &r), 0);
    EXPECT_EQ(Visited(), (std::vector<std::string>{"a", "b"}));
    Visited().clear();
    // VisitObjects walks a sibling list from the node it is given, so "a", which stands before
    // that node, is not visited.
    EXPECT_EQ(VisitObjects(&StopAtB, root_->child->next, &r), 0);
    EXPECT_EQ(Visited(), (std::vector<std::string>{"b"}));
}

TEST_F(Requests, ProtectedAndUnchangeableObjectsArePassedOver)
{
    struct Case {
        const char *what;
        uint32_t objectFlag;
        int method;
        uint32_t requestFlags;
        bool visited;
    } cases[] = {
        {"protected", OF_PROTECTED, MOD_MOVE, 0, false},
        {"protected, request for protected objects too", OF_PROTECTED, MOD_MOVE, MODF_PROTECTED_TOO, true},
        {"protected, attributes", OF_PROTECTED, MOD_ATTRIBUTES, 0, true},
        {"protected, attributes observing protection", OF_PROTECTED, MOD_ATTRIBUTES2, 0, false},
        {"protected, field method", OF_PROTECTED, 30, 0, false},
        {"protected, method 25 without a rule", OF_PROTECTED, 25, 0, true},
        {"unchangeable", OF_NO_MODIFY, MOD_MOVE, MODF_PROTECTED_TOO, false},
        {"unchangeable, attributes observing protection", OF_NO_MODIFY, MOD_ATTRIBUTES2, MODF_PROTECTED_TOO,
         false},
        {"unchangeable, attributes", OF_NO_MODIFY, MOD_ATTRIBUTES, 0, true},
        {"plain", 0, MOD_MOVE, 0, true},
    };
    ObjectNode *level = AddNode(root_, 0, "level");
    AddNode(level, 11, "inside");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Visited().clear();
        // Assigned, not added, so no flag stays on from the case before. The child carries no flag
        // of its own; when it is missing from the list, that is the level's doing.
        level->flag = c.objectFlag;
        ModRecord r = MakeRequest(c.method);
        r.flags = c.requestFlags;
        EXPECT_EQ(VisitAllowed(level, &r), c.visited);
        // Passing over an object is no failure: the visit answers 1 in both kinds of case, and
        // only the recorded names tell them apart.
        EXPECT_EQ(VisitObject(&RecordName, level, &r), 1);
        // The objects below a passed-over level are passed over with it.
        EXPECT_EQ(Visited().size(), c.visited ? 2u : 0u);
    }
}

TEST_F(Requests, AMoveShiftsPointTagsAndLeavesDirectionsARotationTurnsBoth)
{
    ObjectNode *node = AddNode(root_, 38, "attr");
    SetVectorTag(node, "MPNT", {1, 0, 0});
    SetVectorTag(node, "DDIR", {1, 0, 0});
    SetVectorTag(node, "VPOS", {1, 0, 0});
    // A plain number among the vectors, read again at the end: neither request may touch it.
    double value = 2.5;
    TagSet(&node->tags, TagId("FVAL"), &value);
    // A second item array behind a TAG_MORE link.
    SetVectorTag(node, "MTWO", {0, 0, 1});

    ModRecord move = MakeRequest(MOD_MOVE);
    // MPNT goes from (1, 0, 0) to (2, 2, 3) and MTWO from (0, 0, 1) to (1, 2, 4). DDIR and VPOS
    // started with the same value as MPNT, so their staying put comes from their tag names.
    move.geo.vec1 = {1, 2, 3};
    EXPECT_EQ(ApplyToItems(node->tags, &move, &ModVecTranslate), 1);
    ExpectNearV3(VectorTag(node, "MPNT"), {2, 2, 3});
    ExpectNearV3(VectorTag(node, "MTWO"), {1, 2, 4});
    ExpectNearV3(VectorTag(node, "DDIR"), {1, 0, 0});
    ExpectNearV3(VectorTag(node, "VPOS"), {1, 0, 0});

    ModRecord turn = MakeRequest(MOD_ROTATE);
    // The three vectors are the images of x, y and z, here a quarter turn about z. MPNT is (2, 2,
    // 3) after the move; less the centre it is (2, 1, 3), turned (-1, 2, 3), and with the centre
    // added again (-1, 3, 3).
    turn.centre = {0, 1, 0};
    turn.geo.vec1 = {0, 1, 0};
    turn.geo.vec2 = {-1, 0, 0};
    turn.geo.vec3 = {0, 0, 1};
    EXPECT_EQ(VisitObject(&ModRotate, node, &turn), 1);
    ExpectNearV3(VectorTag(node, "MPNT"), {-1, 3, 3});
    ExpectNearV3(VectorTag(node, "DDIR"), {0, 1, 0});  // about the origin, not the centre
    ExpectNearV3(VectorTag(node, "VPOS"), {1, 0, 0});
    double after = 0;
    TagGet(node->tags, TagId("FVAL"), &after, 0);
    EXPECT_EQ(after, 2.5);
}

TEST_F(Requests, MoveToCentreBringsTheCentreOntoThePoint)
{
    // The first three entries are corner points and the fourth is the height as a vector. The
    // centre is therefore (1, 1, 1), and bringing it to (5, 5, 5) is a shift by (4, 4, 4).
    RectangleDsc cube{{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}}};
    ObjectNode *node = AddPrimitive(root_, 11, "cube", &cube);
    SetVectorTag(node, "MPNT", {1, 1, 1});
    SetVectorTag(node, "DDIR", {0, 0, 1});
    ModRecord r = MakeRequest(MOD_MOVE_COG);
    r.geo.vec1 = {5, 5, 5};
    // No properties filled by the caller: the handler takes the centre itself.
    EXPECT_EQ(VisitObject(&ModMoveCog, node, &r), 1);
    V3 centre;
    ObjGetCentre(&centre, node);
    ExpectNearV3(centre, {5, 5, 5});
    // The height is a difference between points, so a shift must leave it alone; adding (4, 4, 4)
    // to it would shear the cube.
    ExpectNearV3(static_cast<RectangleDsc *>(node->prim->dsc)->pt[3], {0, 0, 2});
    ExpectNearV3(VectorTag(node, "MPNT"), {5, 5, 5});
    ExpectNearV3(VectorTag(node, "DDIR"), {0, 0, 1});
}

TEST_F(Requests, ColourAlphaNameAndAttributes)
{
    Triangle tris[2] = {};
    V3 points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    TrisetDsc set{3, points, 2, tris, 0, 0, nullptr};
    ObjectNode *triset = AddPrimitive(root_, 29, "tris", &set);
    ObjectNode *level = AddNode(root_, 2, "level");

    ModRecord colour = MakeRequest(MOD_COLOUR);
    colour.templ.r = 10, colour.templ.g = 20, colour.templ.b = 30, colour.templ.a = 40;
    // Started at the root, the request has to go down to the triset, where it colours the
    // primitive record and the triangles as well.
    EXPECT_EQ(VisitObject(GetModifyHandler(&colour), root_, &colour), 1);
    EXPECT_EQ(triset->prim->r, 10);
    EXPECT_EQ(triset->prim->a, 40);
    const Triangle *made = static_cast<TrisetDsc *>(triset->prim->dsc)->tris;
    EXPECT_EQ(made[1].g, 20);
    EXPECT_EQ(made[1].b, 30);

    ModRecord alpha = MakeRequest(MOD_ALPHA);
    // The red value is a decoy: an alpha request must take nothing but the alpha from the
    // template.
    alpha.templ.r = 99, alpha.templ.a = 7;
    EXPECT_EQ(ModAlpha(triset, &alpha), 1);
    EXPECT_EQ(triset->prim->a, 7);
    EXPECT_EQ(triset->prim->r, 10);
    EXPECT_EQ(made[0].a, 7);
    EXPECT_EQ(made[0].r, 10);
    EXPECT_EQ(ModAlpha(level, &alpha), 1);  // no PrimRecord: nothing

    ModRecord name = MakeRequest(MOD_NAME);
    std::memcpy(name.templ.name, "abcdefghijklmnop", 16);  // 16 characters, no ending zero
    EXPECT_EQ(ModName(triset, &name), 1);
    // The name field has room for 15 characters and the ending zero, so the sixteenth is dropped.
    EXPECT_STREQ(triset->name, "abcdefghijklmno");

    ModRecord attributes = MakeRequest(MOD_ATTRIBUTES);
    attributes.templ.word = 1;
    // With all bits requested, the low 26 (0x03ffffff) come from the request and the upper six
    // stay as the object had them: 0x80000000 becomes 0x83ffffff.
    attributes.templ.flags = 0xffffffff;
    level->flag = 0x80000000;
    EXPECT_EQ(ModAttributes(level, &attributes), 1);
    EXPECT_EQ(level->type, 1);
    EXPECT_EQ(level->flag, 0x83ffffffu);  // the engine's top bits are kept
    // Type 3 is not taken over and the level stays type 1, yet the flags of the same request still
    // apply. They replace the low bits instead of being added, which leaves 0x80000005.
    attributes.templ.word = 3;
    attributes.templ.flags = 0x5;
    EXPECT_EQ(ModAttributes(level, &attributes), 1);
    EXPECT_EQ(level->type, 1);
    EXPECT_EQ(level->flag, 0x80000005u);
    // Type 2 is a level type, and an object with geometry must not be turned into a level: the
    // triset stays 29.
    attributes.templ.word = 2;
    EXPECT_EQ(ModAttributes(triset, &attributes), 1);
    EXPECT_EQ(triset->type, 29);
}

}  // namespace
