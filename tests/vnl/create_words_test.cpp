// The creation words as a script uses them: the stack order of every word,
// the common head with its tags, the counts that stop a word before it
// reads anything, and where new objects go in the scene.
#include "tests/support/scene_fixture.h"

#include "core/engine_globals.h"
#include "core/tag_list.h"
#include "model/description.h"
#include "model/object_tree.h"

#include <string>
#include <vector>

namespace {

// Vector k of a push sequence: (k + 0.25, k + 0.5, k + 0.75).
std::string Vec(int k)
{
    // The whole part tells which vector a number belongs to and the fraction which component, so a
    // swap of either kind shows up. Vec(2) gives " 2.25 2.5 2.75"; the leading space lets the
    // pieces be joined as they are.
    std::string n = std::to_string(k);
    return " " + n + ".25 " + n + ".5 " + n + ".75";
}

// These fractions are exact in binary, so the numbers read from the text can be compared without a
// tolerance of one's own.
void ExpectVec(const V3 &v, int k, const std::string &what)
{
    EXPECT_DOUBLE_EQ(v.x, k + 0.25) << what;
    EXPECT_DOUBLE_EQ(v.y, k + 0.5) << what;
    EXPECT_DOUBLE_EQ(v.z, k + 0.75) << what;
}

// One row describes a word whose number of vectors is fixed. Entry k of fieldOfPush belongs to the
// k-th vector pushed, counted from the deepest, and its value is the place in the record where
// that vector must arrive.
struct FixedCase {
    const char *word;
    ObjectType type;
    std::vector<int> fieldOfPush;  // for each pushed vector, the V3 index in the record
    bool angles;                   // takes angle0 angle1 with the sector flag
    size_t angleOffset;            // offset of angle0 in the record
};

class FixedWords : public SceneScript, public ::testing::WithParamInterface<FixedCase> {};

// Each word runs twice, without and with flag 0x1000. Words with angles expect two more doubles
// above their vectors in the second run; the other words merely keep the flag in their node.
TEST_P(FixedWords, TakeTheirVectorsInTheDocumentedOrder)
{
    const FixedCase &c = GetParam();
    for (unsigned flags : {0u, 0x1000u}) {
        std::string text;
        for (size_t k = 0; k < c.fieldOfPush.size(); ++k)
            text += Vec(static_cast<int>(k));
        // Without the flag the angles must not be pushed at all, as the word would not take them
        // and they would shift what it reads.
        if (c.angles && flags)
            text += " 0.5 1.5";
        text += HeadText("obj", flags) + c.word;
        ObjectNode *node = Obj(text);
        ASSERT_NE(node, nullptr) << c.word << "\n" << out;
        // An empty stack proves that the word took exactly what was pushed; one value too few or
        // too many would otherwise pass unnoticed.
        EXPECT_EQ(VnlItemCount(ctx), 0) << c.word;
        EXPECT_EQ(node->type, TypeId(c.type));
        EXPECT_STREQ(node->name, "obj");
        EXPECT_EQ(node->flag, flags);
        ASSERT_NE(node->prim, nullptr);
        EXPECT_EQ(node->prim->r, 10);
        EXPECT_EQ(node->prim->a, 40);
        V3 *points = DscPoints(node->prim->dsc);
        // For C_CYLINDER the list ends 6, 5, 7, 9, 8: push 5 must be found at index 6, push 6 at
        // index 5, push 8 at index 9 and push 9 at index 8.
        for (size_t k = 0; k < c.fieldOfPush.size(); ++k)
            ExpectVec(points[c.fieldOfPush[k]], static_cast<int>(k), std::string(c.word) + " vector " + std::to_string(k));
        if (c.angles) {
            // The angles lie at different offsets in the ellipse, cylinder and cone records, so
            // they are reached by byte offset. This relies on angle1 following angle0 directly.
            // Without the flag both must be 0.
            auto *angle = reinterpret_cast<double *>(static_cast<char *>(node->prim->dsc) + c.angleOffset);
            EXPECT_DOUBLE_EQ(angle[0], flags ? 0.5 : 0.0) << c.word;
            EXPECT_DOUBLE_EQ(angle[1], flags ? 1.5 : 0.0) << c.word;
        }
    }
}

// C_CUTPYRAMID is the row whose first three pushes fill the second half of the record. The
// function at the end cuts "C_" off, so C_CUBE is listed as CUBE; these names have to stay unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Words, FixedWords, ::testing::Values(
    FixedCase{"C_RECTANGLE", ObjectType::Rectangle, {0, 1, 2, 3}, false, 0},
    FixedCase{"C_CUBE", ObjectType::Cube, {0, 1, 2, 3}, false, 0},
    FixedCase{"C_PYRAMID", ObjectType::Pyramid, {0, 1, 2, 3}, false, 0},
    FixedCase{"C_CUTPYRAMID", ObjectType::CutPyramid, {3, 4, 5, 0, 1, 2}, false, 0},
    FixedCase{"C_ELLIPSE", ObjectType::Ellipse, {0, 1, 2, 3}, true, offsetof(EllipseDsc, angle0)},
    FixedCase{"C_CYLINDER", ObjectType::Cylinder, {0, 1, 2, 3, 4, 6, 5, 7, 9, 8}, true, offsetof(CylinderDsc, angle0)},
    FixedCase{"C_CUTCONE", ObjectType::CutCone, {0, 1, 2, 3, 4, 6, 5, 7, 9, 8}, true, offsetof(CylinderDsc, angle0)},
    FixedCase{"C_HYPERBOL", ObjectType::Hyperboloid, {0, 1, 2, 3, 4, 6, 5, 7, 9, 8}, true, offsetof(CylinderDsc, angle0)},
    FixedCase{"C_ELLIPSEG", ObjectType::EllipsoidSegment, {0, 1, 2, 3, 4, 6, 5, 7, 9, 8}, true,
              offsetof(CylinderDsc, angle0)},
    FixedCase{"C_CONE", ObjectType::Cone, {0, 1, 2, 3, 4, 6, 5}, true, offsetof(ConeDsc, angle0)},
    FixedCase{"C_ELLIPSOID", ObjectType::Ellipsoid, {0, 1, 2, 3}, false, 0},
    FixedCase{"C_TOROID", ObjectType::Toroid, {0, 1, 2, 3, 4, 5, 6}, false, 0},
    FixedCase{"C_COORDSYS", ObjectType::Coordsys, {0, 1, 2, 3}, false, 0},
    FixedCase{"C_OFFSET", ObjectType::Offset, {0}, false, 0},
    FixedCase{"C_AIMPOINT", ObjectType::Aimpoint, {0}, false, 0}),
    [](const auto &info) { return std::string(info.param.word).substr(2); });

using CreateWords = SceneScript;

// The three vectors are pushed first, then 2.0, 0.5 and 1.5, so view1 is nearest the head and
// view2 deepest. Three different values make any exchange visible.
TEST_F(CreateWords, ViewpointTakesItsThreeDoublesAsView2View0View1)
{
    ObjectNode *node = Obj(Vec(0) + Vec(1) + Vec(2) + " 2.0 0.5 1.5" + HeadText("cam") + "C_VIEWPOINT");
    ASSERT_NE(node, nullptr) << out;
    auto *d = static_cast<ViewpointDsc *>(node->prim->dsc);
    ExpectVec(d->eye, 0, "eye");
    ExpectVec(d->target, 1, "target");
    ExpectVec(d->up, 2, "up");
    EXPECT_DOUBLE_EQ(d->view0, 0.5);
    EXPECT_DOUBLE_EQ(d->view1, 1.5);
    EXPECT_DOUBLE_EQ(d->view2, 2.0);
}

// The points are pushed from the last to the first, followed by the extra vector and the count. A
// script therefore writes them in the reverse of their storage order, unlike the mesh and line
// words below.
TEST_F(CreateWords, PolygonFamilyTakesPointZeroNearestTheTop)
{
    for (const char *word : {"C_POLYGON", "C_POLYHEDRON", "C_POLYMID"}) {
        // points[2] points[1] points[0] vec count head
        ObjectNode *node = Obj(Vec(2) + Vec(1) + Vec(0) + Vec(9) + " 3" + HeadText("p") + word);
        ASSERT_NE(node, nullptr) << word << out;
        auto *d = static_cast<PolygonDsc *>(node->prim->dsc);
        // The count is asserted before the loop because points may only be read as far as the
        // record really holds them.
        ASSERT_EQ(d->count, 3);
        for (int k = 0; k < 3; ++k)
            ExpectVec(d->points[k], k, word);
        ExpectVec(d->vec, 9, word);
    }
}

// The count is the number of points in one ring, so a count of 3 takes 2 * 3 = 6 points. As with
// the polygon, point 0 is pushed last.
TEST_F(CreateWords, CutPolymidTakesTwoRings)
{
    std::string text;
    for (int k = 5; k >= 0; --k)
        text += Vec(k);
    ObjectNode *node = Obj(text + " 3" + HeadText("cp") + "C_CUTPOLYMID");
    ASSERT_NE(node, nullptr) << out;
    auto *d = static_cast<CutPolymidDsc *>(node->prim->dsc);
    ASSERT_EQ(d->count, 3);
    for (int k = 0; k < 6; ++k)
        ExpectVec(d->points[k], k, "ring point");
}

// The tail 2 2 3 32 gives nu, nv, degree and flags, so 2 * 2 = 4 points and as many extras are
// read. Point 0 is pushed first here, the opposite of the polygon words.
TEST_F(CreateWords, MeshTakesItsPointsInStorageOrderAndItsExtras)
{
    // Four points with extras (flag 0x20): extras first deepest, then points.
    std::string text;
    // One extra is four vectors, a double and an integer, 14 values in all. For k = 1 the vectors
    // are 11, 21, 31 and 41, the value is 1.5 and the mode 1.
    for (int k = 0; k < 4; ++k)
        text += Vec(10 + k) + Vec(20 + k) + Vec(30 + k) + Vec(40 + k) + " " + std::to_string(k) + ".5 " +
                std::to_string(k);
    for (int k = 0; k < 4; ++k)
        text += Vec(k);
    ObjectNode *node = Obj(text + " 2 2 3 32" + HeadText("m") + "C_MESH");
    ASSERT_NE(node, nullptr) << out;
    auto *d = static_cast<MeshDsc *>(node->prim->dsc);
    EXPECT_EQ(d->nu, 2);
    EXPECT_EQ(d->nv, 2);
    EXPECT_EQ(d->degree, 3);
    EXPECT_EQ(d->flags, 32);
    for (int k = 0; k < 4; ++k) {
        ExpectVec(d->points[k], k, "mesh point");
        ASSERT_NE(d->extra, nullptr);
        ExpectVec(d->extra[k].vecA, 10 + k, "vecA");
        ExpectVec(d->extra[k].vecB, 20 + k, "vecB");
        ExpectVec(d->extra[k].vecC, 30 + k, "vecC");
        ExpectVec(d->extra[k].snap, 40 + k, "snap");
        EXPECT_DOUBLE_EQ(d->extra[k].value, k + 0.5);
        EXPECT_EQ(d->extra[k].mode, k);
    }
    EXPECT_EQ(VnlItemCount(ctx), 0);
}

// Flag 16 announces one parameter per point, pushed below the points. The tail 2 3 16 is count,
// degree and flags; as 32 is not set, no extras are read and the pointer stays null.
TEST_F(CreateWords, LineTakesParamsBetweenExtrasAndPoints)
{
    std::string text = " 0.125 0.875" + Vec(0) + Vec(1) + " 2 3 16" + HeadText("l") + "C_LINE";
    ObjectNode *node = Obj(text);
    ASSERT_NE(node, nullptr) << out;
    auto *d = static_cast<LineDsc *>(node->prim->dsc);
    ASSERT_EQ(d->count, 2);
    EXPECT_EQ(d->degree, 3);
    ExpectVec(d->points[0], 0, "p0");
    ExpectVec(d->points[1], 1, "p1");
    ASSERT_NE(d->params, nullptr);
    EXPECT_DOUBLE_EQ(d->params[0], 0.125);
    EXPECT_DOUBLE_EQ(d->params[1], 0.875);
    EXPECT_EQ(d->extra, nullptr);
}

// Flags 48 is 16 + 32, so both optional arrays are present. A word reads from the top down and
// needs the flags first to know which arrays lie below the points.
TEST_F(CreateWords, LineAndTrisetTakeTheirExtrasDeepest)
{
    std::string extras;
    for (int k = 0; k < 3; ++k)
        extras += Vec(10 + k) + Vec(20 + k) + Vec(30 + k) + Vec(40 + k) + " " + std::to_string(k) + ".5 " +
                  std::to_string(k);
    // extras, params, points, count degree flags (0x30: both arrays)
    ObjectNode *line = Obj(extras + " 0.0 0.5 1.0" + Vec(0) + Vec(1) + Vec(2) + " 3 1 48" + HeadText("l") + "C_LINE");
    ASSERT_NE(line, nullptr) << out;
    auto *d = static_cast<LineDsc *>(line->prim->dsc);
    ASSERT_EQ(d->count, 3);
    ExpectVec(d->points[2], 2, "line point 2");
    EXPECT_DOUBLE_EQ(d->params[1], 0.5);
    ASSERT_NE(d->extra, nullptr);
    ExpectVec(d->extra[0].vecA, 10, "line extra 0");
    EXPECT_EQ(d->extra[2].mode, 2);

    // extras, points, npoints, triangles, ntri, normal mode, flags 0x20
    ObjectNode *tris = Obj("3 VNVERSION 2 VNREVISION" + extras + Vec(0) + Vec(1) + Vec(2) +
                           " 3 0 1 2 1 2 3 4 9 1 0 32" + HeadText("t") + "C_TRISET");
    // Behind the points the text reads: 3 points, the corners 0 1 2, the colour 1 2 3 4 and the
    // word 9 of one triangle, then 1 triangle, normal mode 0 and flags 32.
    ASSERT_NE(tris, nullptr) << out;
    auto *t = static_cast<TrisetDsc *>(tris->prim->dsc);
    ASSERT_NE(t->extra, nullptr);
    ExpectVec(t->extra[1].vecB, 21, "triset extra 1");
    EXPECT_DOUBLE_EQ(t->extra[2].value, 2.5);
    ExpectVec(t->points[0], 0, "triset point 0");
    EXPECT_EQ(t->tris[0].word, 9);
    EXPECT_EQ(VnlItemCount(ctx), 0);
}

// In 7 5 3 3 the last number is the count and the 3 before it is index 0, so the indices are
// pushed from the last to the first.
TEST_F(CreateWords, GroupTakesIndexZeroNearestTheTop)
{
    ObjectNode *node = Obj(" 7 5 3 3" + HeadText("g") + "C_GROUP");
    ASSERT_NE(node, nullptr) << out;
    auto *d = static_cast<GroupDsc *>(node->prim->dsc);
    ASSERT_EQ(d->count, 3);
    EXPECT_EQ(d->index[0], 3);
    EXPECT_EQ(d->index[1], 5);
    EXPECT_EQ(d->index[2], 7);
}

// In the older form a triangle is three corners, and the text ends with the triangle count and the
// normal mode: 2 1. Flags and colours are not on the stack then and must come out as 0.
TEST_F(CreateWords, TrisetInTheOlderAndTheNewerForm)
{
    std::string points = Vec(0) + Vec(1) + Vec(2) + Vec(3) + " 4";
    ObjectNode *old = Obj(points + " 0 1 2  1 2 3  2 1" + HeadText("t") + "C_TRISET");
    ASSERT_NE(old, nullptr) << out;
    auto *d = static_cast<TrisetDsc *>(old->prim->dsc);
    ASSERT_EQ(d->ntri, 2);
    EXPECT_EQ(d->npoints, 4);
    EXPECT_EQ(d->normalMode, 1);
    EXPECT_EQ(d->flags, 0u);
    EXPECT_EQ(d->tris[0].v[0], 0);
    EXPECT_EQ(d->tris[1].v[2], 3);
    EXPECT_EQ(d->tris[1].r, 0);
    ExpectVec(d->points[3], 3, "point 3");

    // Version 3, revision 2: flags and a colour and word per triangle.
    ObjectNode *newer = Obj("3 VNVERSION 2 VNREVISION" + points + " 0 1 2 11 12 13 14 -5  1 2 3 21 22 23 24 6  2 0 7" +
                            HeadText("t2") + "C_TRISET");
    ASSERT_NE(newer, nullptr) << out;
    // Each triangle is now eight integers: three corners, four colour values and a word. The tail
    // 2 0 7 is count, normal mode and flags, which is one value more than in the older form.
    d = static_cast<TrisetDsc *>(newer->prim->dsc);
    ASSERT_EQ(d->ntri, 2);
    EXPECT_EQ(d->flags, 7u);
    EXPECT_EQ(d->normalMode, 0);
    EXPECT_EQ(d->tris[0].r, 11);
    EXPECT_EQ(d->tris[0].a, 14);
    EXPECT_EQ(d->tris[0].word, -5);
    EXPECT_EQ(d->tris[1].g, 22);
    EXPECT_EQ(d->tris[1].word, 6);
    EXPECT_EQ(d->tris[1].v[0], 1);
    EXPECT_EQ(VnlItemCount(ctx), 0);
}

// The short head has no colour, just name, flags and the end name. C_LEVEL takes its type below
// that, gets no primitive and becomes the current object; links and attributes get a primitive
// without a description.
TEST_F(CreateWords, LinkAttribAndLevelTakeTheShortHead)
{
    ObjectNode *level = Obj("1 \"lev\" 0 \"C\" C_LEVEL");
    ASSERT_NE(level, nullptr) << out;
    EXPECT_EQ(level->type, 1);
    EXPECT_EQ(level->prim, nullptr);
    EXPECT_EQ(g_vorn->currentObject, level);
    for (auto [word, type] : {std::pair{"C_LINK", ObjectType::Link}, std::pair{"C_ATTRIB", ObjectType::Attribute}}) {
        ObjectNode *node = Obj(std::string("\"x\" 5 \"C\" ") + word);
        ASSERT_NE(node, nullptr) << word << out;
        EXPECT_EQ(node->type, TypeId(type));
        ASSERT_NE(node->prim, nullptr);
        EXPECT_EQ(node->prim->dsc, nullptr);
        EXPECT_EQ(node->flag, 5u);
    }
    EXPECT_EQ(VnlItemCount(ctx), 0);
}

TEST_F(CreateWords, TagsOfEveryTypeLetterAreReadBelowTheEndName)
{
    ObjectNode *node = Obj("\"tagged\" 0 \"CEND\" 1.0 2.0 3.0 \"VPOS\" 42 \"IFLG\" 2.5 \"FSIZ\" \"hello\" \"SNAM\" C_LINK");
    ASSERT_NE(node, nullptr) << out;
    V3 pos{};
    int32_t flg = 0;
    double size = 0;
    char name[16] = {};
    // TagGet takes pairs of an id and a target up to the closing 0. No sizes are passed, so each
    // target must have the type its letter stands for, and the buffer must have room for the
    // string and its zero.
    EXPECT_EQ(TagGet(node->tags, TagId("VPOS"), &pos, TagId("IFLG"), &flg, TagId("FSIZ"), &size, TagId("SNAM"), name, 0), 1);
    EXPECT_DOUBLE_EQ(pos.y, 2.0);
    EXPECT_EQ(flg, 42);
    EXPECT_DOUBLE_EQ(size, 2.5);
    EXPECT_STREQ(name, "hello");
}

TEST_F(CreateWords, AShortTagNameIsReadOnlyAsFarAsItGoes)
{
    // "I" alone is a one-letter name: its id has zero bytes after the I.
    ObjectNode *node = Obj("\"t\" 0 \"C\" 9 \"I\" C_LINK");
    ASSERT_NE(node, nullptr) << out;
    ASSERT_NE(node->tags, nullptr);
    // The first letter lies in the lowest byte of the id, so this comparison also proves that the
    // bytes for the absent letters are zero.
    EXPECT_EQ(node->tags[0].id, static_cast<uint32_t>('I'));
    EXPECT_EQ(node->tags[0].value, 9u);
}

// A script text that must fail, with the number of the message it must report.
struct FailCase {
    const char *text;
    int message;
};

class CreateFailures : public SceneScript, public ::testing::WithParamInterface<FailCase> {};

// Besides the message, the scene must still be without a root: a word that fails may not leave a
// half-made object in the tree.
TEST_P(CreateFailures, StopTheTextWithTheirMessageAndLeaveNothing)
{
    EXPECT_EQ(Run(GetParam().text), 0) << GetParam().text;
    EXPECT_TRUE(Reported(GetParam().message)) << GetParam().text << "\n" << out;
    EXPECT_EQ(root(), nullptr);
}

// In the first case the stack holds no points, yet the message is 2138 and not the 2130 of an
// empty stack, which shows the order of the tests. With 3 points the valid corners are 0 to 2, so
// corner 3 is refused. The large mesh asks for 60000 * 60000 = 3,600,000,000 points, more than a
// signed 32-bit integer can hold. X is no type letter, and the last case carries more tags than a
// word accepts.
INSTANTIATE_TEST_SUITE_P(Cases, CreateFailures, ::testing::Values(
    // The count is tested before any point is read.
    FailCase{"2 0 0 0 0 \"p\" 0 \"C\" C_POLYGON", 2138},
    FailCase{"0.0 0.0 0.0 2 0 0 0 0 \"p\" 0 \"C\" C_POLYGON", 2138},
    FailCase{"2 0 0 0 0 \"c\" 0 \"C\" C_CUTPOLYMID", 2138},
    FailCase{"1 2 3 0 0 0 0 0 \"m\" 0 \"C\" C_MESH", 2138},
    FailCase{"0 1 0 0 0 0 0 \"l\" 0 \"C\" C_LINE", 2138},
    FailCase{"0 0 0 0 0 0 0 \"t\" 0 \"C\" C_TRISET", 2138},
    // Too few points for the triangles read.
    FailCase{"2 0 1 2 1 0 0 0 0 0 \"t\" 0 \"C\" C_TRISET", 2138},
    // A corner beyond the points.
    FailCase{"0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0 0.0 3 0 1 3 1 0 0 0 0 0 \"t\" 0 \"C\" C_TRISET", 2138},
    FailCase{"-1 1 0 0 0 0 \"g\" 0 \"C\" C_GROUP", 2138},
    // A mesh whose counts promise far more points than the stack holds is
    // refused before anything is allocated.
    FailCase{"60000 60000 3 0 0 0 0 0 \"m\" 0 \"C\" C_MESH", 2130},
    FailCase{"9 \"lev\" 0 \"C\" C_LEVEL", 2138},
    FailCase{"\"t\" 0 \"C\" 1 \"Xbad\" C_LINK", 2136},
    FailCase{"\"t\" 0 \"C\" 1 \"\" C_LINK", 2136},
    FailCase{"0 0 0 0 \"too\" 0 \"C\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" "
             "1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" "
             "1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" "
             "1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" 1 \"IA\" C_LINK", 2142}));

// Creating a level makes it current, while an offset leaves the current object alone. So a goes
// below top, sub becomes its sibling, and b goes below sub and not beside it.
TEST_F(CreateWords, NewObjectsGoBelowTheCurrentLevelInOrder)
{
    ObjectNode *top = Obj("0 \"root\" 0 \"C\" C_LEVEL");
    ASSERT_EQ(root(), top);
    ObjectNode *a = Obj(Vec(0) + HeadText("a") + "C_OFFSET");
    ObjectNode *sub = Obj("0 \"sub\" 0 \"C\" C_LEVEL");
    ObjectNode *b = Obj(Vec(1) + HeadText("b") + "C_OFFSET");
    EXPECT_EQ(top->child, a);
    EXPECT_EQ(a->next, sub);
    EXPECT_EQ(sub->child, b);
    EXPECT_EQ(g_vorn->currentObject, sub);
}

// An unknown method name is no error: the object is still made, with tool 0. A caller that needs
// the method has to look at tool, as the creation itself reports nothing by its result.
TEST_F(CreateWords, SmthTagBindsTheMethodByName)
{
    ObjectNode *none = Obj("\"n\" 0 \"C\" \"NOSUCHMETHOD\" \"SMTH\" C_ATTRIB");
    ASSERT_NE(none, nullptr) << out;
    EXPECT_EQ(none->tool, 0);
    ObjectNode *drag = Obj("\"d\" 0 \"C\" \"DRAG\" \"SMTH\" C_ATTRIB");
    ASSERT_NE(drag, nullptr) << out;
    EXPECT_NE(drag->tool, 0) << "DRAG is looked up as SURFACE";
}

}  // namespace
