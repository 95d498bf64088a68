// The object stream of "QOBJ" chunks: every primitive type with a layout
// read from bytes written by hand and written back byte for byte, version
// gates, the legacy block, method binding, tree order and damaged streams.
#include "anim/gp_context.h"
#include "core/tag_list.h"
#include "model/description.h"
#include "model/object_stream.h"
#include "model/object_tree.h"
#include "model/project_values.h"
#include "model/project_write.h"
#include "tests/model/project_fixture.h"

#include <cstring>
#include <unistd.h>

namespace {

class ObjectStream : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // The node stream carries no version of its own; the reader takes it from the global
        // project values. Tests of older layouts change it before they read.
        SetVersion(3, 2);
    }
    static void SetVersion(int32_t version, int32_t revision)
    {
        // Four characters are copied without an ending zero, as the machine name is a fixed field
        // and not a C string.
        std::memcpy(g_projectValues.machine, "WIND", 4);
        g_projectValues.version = version;
        g_projectValues.revision = revision;
    }
    // Reads one tree from the bytes; the stream must be used up.
    ObjectNode *ReadTree(const Bytes &b, int expect = 1)
    {
        FILE *f = StreamOf(b.data);
        ObjectNode *node = nullptr;
        EXPECT_EQ(ObjReadTree(&node, f), expect);
        if (expect) {
            // A reader that takes too few bytes could still return a good-looking tree; the
            // leftover bytes give it away.
            EXPECT_EQ(std::fgetc(f), EOF) << "the whole stream is read";
        }
        std::fclose(f);
        return node;
    }
    static std::vector<uint8_t> WriteTree(ObjectNode *node)
    {
        FILE *f = std::tmpfile();
        EXPECT_EQ(ObjWriteTree(f, node), 1);
        std::vector<uint8_t> out = StreamBytes(f);
        std::fclose(f);
        return out;
    }
};

// A node header as the writer puts it down.
Bytes Header(const std::string &name, uint8_t presence, uint16_t type, uint32_t flag = 0, int32_t method = 0)
{
    // 32 bytes: the name takes 16, two single bytes follow, the type is at offset 18, the flag at
    // 20 and the method at 24. The last field repeats the low half of the flag in its upper half,
    // so a flag of 0x1000 gives 0x10000000 there. The unsigned factor keeps the product from
    // overflowing.
    Bytes b;
    b.text(name, 16).i8(presence).i8(0).i16(static_cast<int16_t>(type)).i32(static_cast<int32_t>(flag)).i32(method);
    b.i32(static_cast<int32_t>((flag & 0xFFFF) * 65536u));
    return b;
}

Bytes PrimHeader()
{
    Bytes b;
    // Red, green, blue and alpha are the second to fifth bytes, with a different value in each so
    // that a shifted read shows.
    return b.i8(0).i8(10).i8(20).i8(30).i8(255).i8(0).i32(0);
}

Bytes Points(int n, double base = 1)
{
    Bytes b;
    // Point i is (base + i, base + i + 0.5, -base - i). No two coordinates of a point are equal,
    // so mixed-up axes or points would not go unnoticed.
    for (int i = 0; i < n; ++i)
        b.v3(base + i, base + i + 0.5, -base - i);
    return b;
}

Bytes Extras(int n)
{
    // One entry is four vectors, a double and an integer. The vectors of entry i start from 10 * i
    // and the integer is i itself, so each entry can be told from its neighbours.
    Bytes b;
    for (int i = 0; i < n; ++i)
        b.add(Points(4, 10 * i)).f64(0.25 * i).i32(i);
    return b;
}

// The body of a geometric type as it stands in a version 3.2 stream.
Bytes Body(uint16_t type)
{
    Bytes b;
    switch (type) {
    case 10: case 11: case 12: return Points(4);
    case 13: return Points(6);
    case 14: case 15: case 16: return b.i16(3).i32(0).v3(0, 0, 1).add(Points(3));
    case 17: return b.i16(2).i32(0).add(Points(4));
    case 18: return b.add(Points(4)).i16(7).f64(0.5).f64(1.5);
    case 19: case 21: case 23: case 24: return b.add(Points(10)).f64(0.1).f64(0.2);
    case 20: return b.add(Points(7)).f64(0.3).f64(0.4);
    case 22: return b.add(Points(4)).f64(0.5).f64(0.6);
    // Two by two gives four points, and bit 0x20 of the flags 0x21 announces one extra entry for
    // each of them after the points.
    case 26: return b.i16(2).i16(2).i32(0).i16(0x21).i16(3).add(Points(4)).add(Extras(4));
    case 27: return b.i16(3).i32(0).i32(0).i32(4).i32(0).i32(2);
    case 29:
        // Three points, two triangles, the normal mode, the flags, then the arrays. A triangle is
        // three corner indices, four colour bytes and a 16-bit word, 12 bytes in all. The extras
        // belong to the points, hence three and not two.
        b.i16(3).i32(0).i16(2).i32(0).i16(1).i32(0x20).add(Points(3));
        b.i16(0).i16(1).i16(2).i8(1).i8(2).i8(3).i8(4).i16(9);
        b.i16(2).i16(1).i16(0).i8(5).i8(6).i8(7).i8(8).i16(-1);
        return b.add(Extras(3));
    case 33: case 37: return Points(1);
    // Two points of degree 3. The flags 0x31 bring both optional arrays, first a parameter and
    // then an extra entry for each point.
    case 34: return b.i16(2).i32(0).i16(3).i16(0x31).add(Points(2)).f64(0).f64(1).add(Extras(2));
    case 35: return Points(4);
    case 36: return b.add(Points(3)).f64(1).f64(2).f64(0.5);
    default: return b;
    }
}

// Two tests walk this list. A type added here needs its own case in Body, since the default there
// returns no bytes at all.
const uint16_t kLayoutTypes[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 29, 33, 34, 35, 36, 37};

TEST_F(ObjectStream, EveryTypeWithALayoutReadsAndWritesBackByteForByte)
{
    for (uint16_t type : kLayoutTypes) {
        // The flag is not zero, so the last header field, which is derived from it, is checked in
        // the writer as well.
        Bytes node = Header("thing", OBJ_HAS_PRIM, type, 0x1000).add(PrimHeader()).add(Body(type));
        ObjectNode *read = ReadTree(node);
        ASSERT_NE(read, nullptr) << type;
        EXPECT_EQ(read->type, type);
        EXPECT_STREQ(read->name, "thing");
        ASSERT_NE(read->prim, nullptr) << type;
        EXPECT_EQ(read->prim->g, 20);
        EXPECT_EQ(read->prim->a, 255);
        EXPECT_NE(read->prim->dsc, nullptr) << type;
        // Compared with the bytes written by hand, the output shows a field lost or reordered on
        // one side alone.
        EXPECT_EQ(WriteTree(read), node.data) << type;
        ObjFree(read);
    }
}

// Two fields swapped in both the reader and the writer would still come back byte for byte. Here
// the values are looked up in the descriptions, which settles which field is which.
TEST_F(ObjectStream, TheReadDescriptionsHoldTheirFields)
{
    ObjectNode *mesh = ReadTree(Header("m", OBJ_HAS_PRIM, 26).add(PrimHeader()).add(Body(26)));
    auto *m = static_cast<MeshDsc *>(mesh->prim->dsc);
    EXPECT_EQ(m->nu, 2);
    EXPECT_EQ(m->flags, 0x21);
    EXPECT_EQ(m->degree, 3);
    EXPECT_EQ(m->points[3].x, 4.0);
    ASSERT_NE(m->extra, nullptr);
    EXPECT_EQ(m->extra[3].mode, 3);
    // Entry 1 starts from 10 and snap is the last of its four vectors, so its x is 10 + 3.
    EXPECT_EQ(m->extra[1].snap.x, 13.0);
    ObjFree(mesh);

    ObjectNode *tri = ReadTree(Header("t", OBJ_HAS_PRIM, 29).add(PrimHeader()).add(Body(29)));
    auto *t = static_cast<TrisetDsc *>(tri->prim->dsc);
    EXPECT_EQ(t->ntri, 2);
    EXPECT_EQ(t->tris[1].v[0], 2);
    EXPECT_EQ(t->tris[1].a, 8);
    // The word is signed: the bytes 0xFFFF must come back as -1 and not as 65535.
    EXPECT_EQ(t->tris[1].word, -1);
    EXPECT_EQ(t->normalMode, 1);
    ObjFree(tri);

    ObjectNode *view = ReadTree(Header("v", OBJ_HAS_PRIM, 36).add(PrimHeader()).add(Body(36)));
    EXPECT_EQ(static_cast<ViewpointDsc *>(view->prim->dsc)->view2, 0.5);
    ObjFree(view);
}

TEST_F(ObjectStream, VersionGatesOfMeshesAndTrisets)
{
    // A version-2 mesh has no point extras, whatever its flags say.
    SetVersion(2, 0);
    Bytes mesh = Header("m", OBJ_HAS_PRIM, 26).add(PrimHeader());
    // The flag 0x20 is set but no extras follow the points. A reader that trusted the flag would
    // run past the end of the stream.
    mesh.add(Bytes().i16(2).i16(1).i32(0).i16(0x20).i16(3).add(Points(2)));
    ObjectNode *m = ReadTree(mesh);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(static_cast<MeshDsc *>(m->prim->dsc)->extra, nullptr);
    // The bit has to go along with the array; left on, it would announce extras that the
    // description does not have.
    EXPECT_EQ(static_cast<MeshDsc *>(m->prim->dsc)->flags & 0x20, 0);
    ObjFree(m);

    // Version 3.1: no triset flags and 10-byte triangles.
    SetVersion(3, 1);
    Bytes tri = Header("t", OBJ_HAS_PRIM, 29).add(PrimHeader());
    // Both the 32-bit flags in front of the points and the word at the end of the triangle are
    // absent. The reader must not consume bytes for them and has to leave the fields at 0.
    tri.add(Bytes().i16(3).i32(0).i16(1).i32(0).i16(0).add(Points(3)).i16(0).i16(1).i16(2).i8(1).i8(2).i8(3).i8(4));
    ObjectNode *t = ReadTree(tri);
    ASSERT_NE(t, nullptr);
    auto *d = static_cast<TrisetDsc *>(t->prim->dsc);
    EXPECT_EQ(d->flags, 0u);
    EXPECT_EQ(d->tris[0].word, 0);
    EXPECT_EQ(d->tris[0].v[2], 2);
    ObjFree(t);
}

TEST_F(ObjectStream, LinesWithAndWithoutTheirOptionalArrays)
{
    ObjectNode *full = ReadTree(Header("l", OBJ_HAS_PRIM, 34).add(PrimHeader()).add(Body(34)));
    auto *l = static_cast<LineDsc *>(full->prim->dsc);
    ASSERT_NE(l->params, nullptr);
    EXPECT_EQ(l->params[1], 1.0);
    ASSERT_NE(l->extra, nullptr);
    ObjFree(full);

    // The same header with flags 0: the stream ends after the points, and the two missing arrays
    // are null pointers.
    Bytes bare = Header("l", OBJ_HAS_PRIM, 34).add(PrimHeader()).add(Bytes().i16(2).i32(0).i16(1).i16(0).add(Points(2)));
    ObjectNode *plain = ReadTree(bare);
    auto *p = static_cast<LineDsc *>(plain->prim->dsc);
    EXPECT_EQ(p->params, nullptr);
    EXPECT_EQ(p->extra, nullptr);
    ObjFree(plain);
}

TEST_F(ObjectStream, TheLegacyBlockIsReadAndDropped)
{
    // Two points and three 16-bit numbers, with their counts of 2 and 3 in front. The flag
    // 0x10000000 in the node header tells the reader that the block follows the body.
    Bytes legacy = Bytes().i16(2).i16(0).i16(0).i32(3).add(Points(2)).i16(0).i16(1).i16(1);
    Bytes cube = Header("c", OBJ_HAS_PRIM, 11, 0x10000000).add(PrimHeader()).add(Points(4)).add(legacy);
    ObjectNode *node = ReadTree(cube);
    ASSERT_NE(node, nullptr);
    // The fourth point of the body has z = -1 - 3, so the body was read from its own place and not
    // from the block.
    EXPECT_EQ(static_cast<RectangleDsc *>(node->prim->dsc)->pt[3].z, -4.0);
    // Written back, the flag goes with the block the writer does not write.
    Bytes expected = Header("c", OBJ_HAS_PRIM, 11, 0).add(PrimHeader()).add(Points(4));
    std::vector<uint8_t> written = WriteTree(node);
    // Bytes 20 to 23 are the flag field. If the bit were still set there, the next read would look
    // for a block that is not in the stream.
    EXPECT_EQ(std::vector<uint8_t>(written.begin() + 20, written.begin() + 24),
              std::vector<uint8_t>(expected.data.begin() + 20, expected.data.begin() + 24));
    EXPECT_EQ(written.size(), expected.data.size());
    ObjFree(node);
}

TEST_F(ObjectStream, TheMethodIsBoundByItsName)
{
    // The number 99 in the header must not decide anything; the SMTH text does. "MORPHING OPEN"
    // finds MORPHING and "DRAG" finds SURFACE, while a missing or unknown name leaves the tool at
    // 0.
    struct Case {
        const char *smth;
        const char *method;
    } cases[] = {{"MORPHING OPEN", "MORPHING"}, {"PATH", "PATH"}, {"DRAG", "SURFACE"}, {nullptr, nullptr},
                 {"NO SUCH METHOD", nullptr}};
    for (const Case &c : cases) {
        TagItem *tags = nullptr;
        Bytes b = Header("n", 0, 2, 0, 99);
        if (c.smth) {
            ASSERT_EQ(TagListAdd(&tags, TagId("SMTH"), c.smth, 0), 1);
            // The tag bytes come from the engine's own writer and are placed behind the header.
            // The header is built anew with OBJ_HAS_TAGS, without which the reader would take them
            // for the next part of the stream.
            FILE *f = std::tmpfile();
            ASSERT_EQ(TagListWrite(f, tags), 1);
            std::vector<uint8_t> tagBytes = StreamBytes(f);
            std::fclose(f);
            TagListFree(tags);
            b = Header("n", static_cast<uint8_t>(OBJ_HAS_TAGS), 2, 0, 99);
            b.data.insert(b.data.end(), tagBytes.begin(), tagBytes.end());
        }
        ObjectNode *node = ReadTree(b);
        ASSERT_NE(node, nullptr);
        // The id is looked up and not written as a number, so the test holds whatever numbers the
        // method table gives out.
        MethodEntry *expect = c.method ? GpFindMethodByName(c.method) : nullptr;
        EXPECT_EQ(node->tool, expect ? expect->id : 0) << (c.smth ? c.smth : "(none)");
        ObjFree(node);
    }
}

TEST_F(ObjectStream, TreeOrderChildrenAndSiblings)
{
    // root level { a cube, level { a point } , a link }
    Bytes b = Header("root", OBJ_HAS_CHILDREN, 2);
    b.add(Header("cube", OBJ_HAS_PRIM | OBJ_HAS_NEXT, 11).add(PrimHeader()).add(Body(11)));
    b.add(Header("inner", OBJ_HAS_CHILDREN | OBJ_HAS_NEXT, 1));
    b.add(Header("off", OBJ_HAS_PRIM, 33).add(PrimHeader()).add(Body(33)));
    b.add(Header("link", 0, 28));
    ObjectNode *root = ReadTree(b);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->child, nullptr);
    EXPECT_STREQ(root->child->name, "cube");
    EXPECT_STREQ(root->child->next->name, "inner");
    EXPECT_STREQ(root->child->next->child->name, "off");
    EXPECT_STREQ(root->child->next->next->name, "link");
    EXPECT_EQ(root->child->next->next->prim, nullptr);
    EXPECT_EQ(root->next, nullptr);
    EXPECT_EQ(WriteTree(root), b.data);
    ObjFree(root);
}

TEST_F(ObjectStream, LevelsOfEveryTypeKeepTheirChildrenThroughAWriteAndARead)
{
    // A type-0 level carries the 14-byte class-object header of the root
    // class; a type-3 level carries nothing.
    Bytes classHeader;
    classHeader.i32(0).i32(0).i16(0).i32(0);
    Bytes b = Header("top", OBJ_HAS_CHILDREN, 2);
    // The class header stands between the node and its first child. If the reader left it out,
    // "p0" would be read 14 bytes too early.
    b.add(Header("zero", OBJ_HAS_CHILDREN | OBJ_HAS_NEXT, 0)).add(classHeader);
    b.add(Header("p0", OBJ_HAS_PRIM, 33).add(PrimHeader()).add(Body(33)));
    b.add(Header("three", OBJ_HAS_CHILDREN, 3));
    b.add(Header("p3", OBJ_HAS_PRIM, 33).add(PrimHeader()).add(Body(33)));
    ObjectNode *root = ReadTree(b);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->child, nullptr);
    EXPECT_STREQ(root->child->name, "zero");
    ASSERT_NE(root->child->child, nullptr);
    EXPECT_STREQ(root->child->child->name, "p0");
    ASSERT_NE(root->child->next, nullptr);
    EXPECT_STREQ(root->child->next->name, "three");
    ASSERT_NE(root->child->next->child, nullptr);
    EXPECT_STREQ(root->child->next->child->name, "p3");
    EXPECT_EQ(WriteTree(root), b.data);
    ObjFree(root);
}

TEST_F(ObjectStream, DamagedStreamsFailAndLeaveAPartialTreeToFree)
{
    // The second child still announces a sibling, so the reader goes on to a third one, which the
    // first two cases then cut short.
    Bytes twoGood = Header("root", OBJ_HAS_CHILDREN, 2);
    twoGood.add(Header("a", OBJ_HAS_PRIM | OBJ_HAS_NEXT, 33).add(PrimHeader()).add(Body(33)));
    twoGood.add(Header("b", OBJ_HAS_PRIM | OBJ_HAS_NEXT, 33).add(PrimHeader()).add(Body(33)));

    struct Case {
        const char *what;
        Bytes stream;
    } cases[] = {
        {"third child cut in its body", Bytes(twoGood).add(Header("c", OBJ_HAS_PRIM, 29).add(PrimHeader()).add(Bytes().i16(3)))},
        {"third child cut in its header", Bytes(twoGood).add(Bytes().raw("cc"))},
        {"children said but none follow", Header("root", OBJ_HAS_CHILDREN, 2)},
        {"triangle corner beyond the points", Header("t", OBJ_HAS_PRIM, 29).add(PrimHeader()).add([] {
             Bytes b;
             // Two points have the indices 0 and 1, so the corner 2 of the only triangle is the
             // first one beyond them.
             return b.i16(2).i32(0).i16(1).i32(0).i16(0).i32(0).add(Points(2)).i16(0).i16(1).i16(2).i32(0).i16(0);
         }())},
        {"mesh counts the file cannot hold", Header("m", OBJ_HAS_PRIM, 26).add(PrimHeader()).add(Bytes().i16(-1).i16(-1).i32(0).i16(0x20).i16(3).add(Points(3)))},
        {"polygon count beyond the file", Header("p", OBJ_HAS_PRIM, 14).add(PrimHeader()).add(Bytes().i16(5000).i32(0).v3(0, 0, 1).add(Points(2)))},
        {"geometry without its primitive header", Header("g", 0, 11).add(Body(11))},
        {"a class type with no class", Header("x", 0, 5000)},
        {"a material class as object type", Header("x", 0, 120).add(Bytes().zeros(700))},
        {"an output class as object type", Header("x", 0, 152).add(Bytes().zeros(100))},
        {"a legacy block longer than the file", Header("c", OBJ_HAS_PRIM, 11, 0x10000000).add(PrimHeader()).add(Points(4)).add(Bytes().i16(-1).i16(0).i16(0).i32(2000000000))},
    };
    for (const Case &c : cases) {
        FILE *f = StreamOf(c.stream.data);
        ObjectNode *node = nullptr;
        EXPECT_EQ(ObjReadTree(&node, f), 0) << c.what;
        std::fclose(f);
        // The two good children stay in the tree, and the third is already linked when its body
        // fails. The caller gets this partial tree and has to free it.
        if (node && std::strcmp(c.what, "third child cut in its body") == 0) {
            ASSERT_NE(node->child, nullptr);
            EXPECT_STREQ(node->child->name, "a");
            ASSERT_NE(node->child->next->next, nullptr);
            EXPECT_EQ(node->child->next->next->prim, nullptr);  // kept without its primitive
        }
        ObjFree(node);  // ASan reports anything the reader leaked or left twice
    }
}

TEST_F(ObjectStream, AStreamWithoutPositionsStillBoundsItsArrays)
{
    Bytes b = Header("m", OBJ_HAS_PRIM, 26).add(PrimHeader()).add(Bytes().i16(-1).i16(-1).i32(0).i16(0).i16(3).add(Points(3)));
    // A pipe cannot be positioned, so the bytes left cannot be measured as in a regular file. Both
    // mesh counts are 0xFFFF, and the reader has to fail without that measure.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], b.data.data(), b.data.size()), static_cast<ssize_t>(b.data.size()));
    // With the writing end left open, the reader would wait for more bytes instead of meeting the
    // end of the stream. The few bytes written fit into the pipe, so the write before did not
    // block either.
    close(fds[1]);
    FILE *f = fdopen(fds[0], "rb");
    ObjectNode *node = nullptr;
    EXPECT_EQ(ObjReadTree(&node, f), 0);
    std::fclose(f);
    EXPECT_TRUE(Shown(2064));
    ObjFree(node);
}

TEST_F(ObjectStream, DepthFromAFileIsBounded)
{
    Bytes b;
    // Each level is the only child of the one before, so the nesting passes the limit by 50. The
    // stream is otherwise sound: the depth alone has to make the read fail, with a message.
    for (int i = 0; i < kMaxObjectTreeDepth + 50; ++i)
        b.add(Header("l", OBJ_HAS_CHILDREN, 2));
    b.add(Header("end", 0, 2));
    // Message 2064 is also used for other failures, so an older one must not be found below.
    ClearShown();
    FILE *f = StreamOf(b.data);
    ObjectNode *node = nullptr;
    EXPECT_EQ(ObjReadTree(&node, f), 0);
    std::fclose(f);
    EXPECT_TRUE(Shown(2064));
    ObjFree(node);
}

TEST_F(ObjectStream, AChunkIntoAnEmptySceneGetsARootLevel)
{
    Bytes cube = Header("cube", OBJ_HAS_PRIM, 11).add(PrimHeader()).add(Body(11));
    // Each chunk holds a single cube with no level around it, so the loader has to supply the
    // level that takes them both in.
    Bytes file = Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false).add(Chunk("QOBJ", cube)).add(Chunk("QOBJ", cube)));
    ASSERT_EQ(Load(file), 1);
    ObjectNode *root = vorn.sceneRoot;
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->name, "root");
    EXPECT_EQ(root->type, 2);
    EXPECT_EQ(vorn.currentObject, root);
    ASSERT_NE(root->child, nullptr);
    EXPECT_STREQ(root->child->name, "cube");
    ASSERT_NE(root->child->next, nullptr);  // the second chunk joins the first
    EXPECT_EQ(root->child->next->next, nullptr);
}

TEST_F(ObjectStream, TheSavePathRoundTripsTheScene)
{
    Bytes tree = Header("root", OBJ_HAS_CHILDREN, 2);
    for (size_t i = 0; i < std::size(kLayoutTypes); ++i) {
        // The last node must not announce a sibling, or the reader would look for another header
        // behind the end of the tree.
        bool last = i + 1 == std::size(kLayoutTypes);
        tree.add(Header("t" + std::to_string(i), static_cast<uint8_t>(OBJ_HAS_PRIM | (last ? 0u : unsigned(OBJ_HAS_NEXT))), kLayoutTypes[i])
                     .add(PrimHeader())
                     .add(Body(kLayoutTypes[i])));
    }
    Bytes file = Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false).add(Chunk("QOBJ", tree)));
    ASSERT_EQ(Load(file), 1);
    FILE *saved = std::tmpfile();
    ASSERT_EQ(SaveProjectFile(saved), 1);
    std::vector<uint8_t> bytes = StreamBytes(saved);
    std::fclose(saved);
    // The scene chunk comes right after the version chunk, as it was read.
    // 12 bytes of group header, 20 of "QVRS", 8 of the "QOBJ" header.
    ASSERT_GT(bytes.size(), 40 + tree.data.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 40, bytes.begin() + 40 + static_cast<long>(tree.data.size())), tree.data);

    // Truncated anywhere, the saved project fails with a message.
    for (size_t length = 12; length < bytes.size(); length += 7) {
        // A load adds to the scene that is already there, and a failed one may leave part of a
        // tree. Both pointers are set to null because the freed nodes may not be reached through
        // either of them.
        ObjFreeList(vorn.sceneRoot);
        vorn.sceneRoot = vorn.currentObject = nullptr;
        ClearShown();
        Bytes part;
        part.data.assign(bytes.begin(), bytes.begin() + static_cast<long>(length));
        // The loop stops short of the full length, so something is missing in each round. Steps of
        // 7 let the cuts fall at changing places within the 2, 4 and 8 byte fields.
        EXPECT_EQ(Load(part), 0) << length;
        EXPECT_FALSE(ShownTexts().empty()) << length;
    }
}

}  // namespace
