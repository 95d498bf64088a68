// Materials read from a project file written byte by byte: the real
// Material and ExtMat classes take their fields from "QMTR" chunks in both
// byte orders and land in the material list in name order.
#include "engine_fixture.h"

#include "core/iff.h"
#include "core/tag_list.h"
#include "model/project_read.h"
#include "tests/support/project_bytes.h"

#include <cstring>

namespace {

// The stream form of a Material after its class header.
Bytes MaterialFields(const std::string &name, int16_t first, bool big)
{
    // The pieces follow the stream order and add up to 600 bytes: 16 for the name, 32 for the
    // shorts, 32 for the doubles, 512 for the texts, 4 colour bytes and 4 for the last two shorts.
    Bytes b(big);
    b.text(name, 16);
    // Counting up lets each short tell its own place: with first 10, spec reads 10, the seventh
    // short, picNumber, 16 and the sixteenth, frey, 25.
    for (int16_t i = 0; i < 16; ++i)
        b.i16(static_cast<int16_t>(first + i));
    b.f64(0.25).f64(0.5).f64(2).f64(3);
    b.text("notes", 256).text("brick%02d.iff", 256);
    b.i8(200).i8(100).i8(50).i8(7);
    b.i16(-30).i16(60);
    return b;
}

Bytes ExtMatFields(bool big, bool withTag)
{
    Bytes b(big);
    // The values depend on the slot so that exchanged channels show up: slot 2 holds a = 2.5 and b
    // = -2, slot 4 has kind 4.
    for (int16_t slot = 0; slot < 5; ++slot)
        b.i16(slot).text("slot text", 256).f64(slot + 0.5).f64(-slot);
    for (int32_t w = 0; w < 8; ++w)
        b.i32(w * 11);
    b.i32(withTag ? 1 : 0);
    // The string length 6 counts the terminating zero, which the std::string constructor copies
    // from the literal along with the five letters.
    if (withTag) {
        // One "SNOT" string item and the end item; the id as four raw bytes.
        b.raw("SNOT").i32(0).i32(6).raw(std::string("hello", 6));
        b.zeros(8);
    }
    return b;
}

class MaterialProject : public EngineFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(MaterialProject, MaterialChunksFillTheMaterialList)
{
    bool big = GetParam();
    Bytes chunks = VersionChunk(big ? "AMIG" : "WIND", 3, 2, big);
    // wood goes into the file before glass, so glass at the head of the list can only come from
    // ordering by name.
    chunks.add(Chunk("QMTR", ObjectHeaderBytes(120, big).add(MaterialFields("wood", 10, big))));
    // Class id 0 in the header stands for ExtMat.
    chunks.add(Chunk("QMTR", ObjectHeaderBytes(0, big)
                                 .add(MaterialFields("glass", 1, big))
                                 .add(ExtMatFields(big, true))));
    Bytes file = Group("FORM", "VORN", chunks);
    FILE *stream = StreamOf(file.data);
    LoadRequest request{};
    request.selectMask = 0x1FFFFFFF;
    EXPECT_GT(VnIffReadFile(stream, ProjectChunkDispatch, &request), 0);
    std::fclose(stream);
    // Put the byte-order setting back to 1, so that no later test inherits what this load left
    // behind.
    VnSetNative(1);

    EXPECT_TRUE(CapturedRequests().empty());
    ASSERT_FALSE(VnIsListEmpty(&g_vorn->materials));
    auto *glass = reinterpret_cast<ExtMat *>(g_vorn->materials.head);
    auto *wood = reinterpret_cast<Material *>(glass->base.node.succ);
    // The list ends in a node whose succ is null; wood must be followed by exactly that node,
    // which makes two materials in all.
    ASSERT_NE(wood->node.succ, nullptr);
    EXPECT_EQ(wood->node.succ->succ, nullptr);
    EXPECT_EQ(FindMaterial("wood"), wood);

    EXPECT_EQ(wood->node.type, 120);
    EXPECT_EQ(wood->spec, 10);
    EXPECT_EQ(wood->picNumber, 16);
    EXPECT_EQ(wood->frey, 25);
    EXPECT_EQ(wood->splv, 0.5);
    EXPECT_STREQ(wood->imag, "brick%02d.iff");
    EXPECT_EQ(wood->colour[0], 200);
    EXPECT_EQ(wood->colour[3], 7);
    EXPECT_EQ(wood->bump, -30);
    EXPECT_EQ(wood->dith, 60);

    EXPECT_EQ(glass->base.node.type, 121);
    EXPECT_STREQ(glass->base.name, "glass");
    EXPECT_EQ(glass->channel[CH_IND].kind, 4);
    EXPECT_STREQ(glass->channel[CH_MAP].text, "slot text");
    EXPECT_EQ(glass->channel[CH_BMP].a, 2.5);
    EXPECT_EQ(glass->channel[CH_BMP].b, -2);
    EXPECT_EQ(glass->words[7], 77);
    TagItem *tag = TagFind(glass->tags, TagId("SNOT"));
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(tag->value), "hello");
}

TEST_P(MaterialProject, ATruncatedMaterialIsDeleted)
{
    bool big = GetParam();
    Bytes body = ObjectHeaderBytes(121, big).add(MaterialFields("cut", 1, big));
    // Of the 600 field bytes 500 remain, which ends the stream inside the second text, before the
    // ExtMat fields would begin.
    body.data.resize(body.data.size() - 100);
    Bytes chunks = VersionChunk(big ? "AMIG" : "WIND", 3, 2, big);
    chunks.add(Chunk("QMTR", body));
    Bytes file = Group("FORM", "VORN", chunks);
    FILE *stream = StreamOf(file.data);
    LoadRequest request{};
    request.selectMask = 0x1FFFFFFF;
    VnIffReadFile(stream, ProjectChunkDispatch, &request);
    std::fclose(stream);
    VnSetNative(1);
    // A half-read material must not stay in the list, where a search by name could meet it.
    EXPECT_TRUE(VnIsListEmpty(&g_vorn->materials));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, MaterialProject, ::testing::Values(false, true));

}  // namespace
