// Materials: defaults, control pages with their rounding and clamping,
// stream round trips, the name-ordered list, copies and render instances.
#include "engine_fixture.h"

#include "core/tag_list.h"
#include "model/control_value.h"
#include "model/material_instance.h"
#include "model/message_id.h"
#include "model/object_tags.h"

#include <cstdio>
#include <cstring>

namespace {

class Materials : public EngineFixture {
protected:
    // An ExtMat begins with its Material part, which is why the name can be set through a Material
    // pointer for either class. At most 15 characters are copied, so the last byte of the name
    // keeps what the defaults left there. The caller deletes the object.
    template <class T = Material>
    T *Make(unsigned id, const char *name)
    {
        auto *m = static_cast<T *>(VnObjCreate(id, nullptr));
        VnSendMsg(m, MSG_DEFAULTS, 0);
        std::strncpy(reinterpret_cast<Material *>(m)->name, name, 15);
        return m;
    }
    void Delete(void *m) { VnSendMsg(m, MSG_DELETE, 0); }
};

TEST_F(Materials, DefaultsAreSetByMessage500)
{
    for (unsigned id : {120u, 121u}) {
        auto *m = static_cast<Material *>(VnObjCreate(id, nullptr));
        ASSERT_NE(m, nullptr);
        // Values left from before must not survive the message, so a number, a text and, for an
        // ExtMat, a tag are set first.
        m->spec = 9;
        std::strcpy(m->imag, "old");
        if (id == 121)  // the defaults drop an ExtMat's tags without leaking them
            TagSet(&reinterpret_cast<ExtMat *>(m)->tags, TagId("SNOT"), reinterpret_cast<uintptr_t>("x"));
        // The message answers with the object itself, as setting, writing, reading and inserting
        // do in the tests below.
        EXPECT_EQ(VnSendMsg(m, MSG_DEFAULTS, 0), reinterpret_cast<intptr_t>(m));
        EXPECT_EQ(m->node.type, id);
        EXPECT_EQ(m->spec, 0);
        EXPECT_EQ(m->sbri, 25);
        EXPECT_EQ(m->refr, 75);
        EXPECT_EQ(m->effc, 100);
        EXPECT_EQ(m->tbsa, 25);
        EXPECT_EQ(m->picFlags, 2);
        EXPECT_EQ(m->splw, 1.0);
        EXPECT_EQ(m->splh, 1.0);
        EXPECT_EQ(m->bump, 20);
        EXPECT_STREQ(m->imag, "");
        if (id == 121) {
            EXPECT_EQ(reinterpret_cast<ExtMat *>(m)->tags, nullptr);
        }
        Delete(m);
    }
}

TEST_F(Materials, ControlPagesAreCounted)
{
    auto *m = Make(120, "m");
    auto *e = Make(121, "e");
    ControlValueRequest r{};
    EXPECT_EQ(VnSendMsg(m, MSG_COUNT_CONTROLS, reinterpret_cast<intptr_t>(&r)), 7);
    EXPECT_EQ(r.count, 7);
    // The request still holds 7 from the call before; 11 shows that the count starts afresh
    // instead of being added to. Pages 0 to 6 are thus common to both classes, and 7 to 10 belong
    // to ExtMat alone.
    EXPECT_EQ(VnSendMsg(e, MSG_COUNT_CONTROLS, reinterpret_cast<intptr_t>(&r)), 11);
    EXPECT_EQ(r.count, 11);
    Delete(m);
    Delete(e);
}

// One row is a page number, the three values sent to it and the three values that must come back.
struct PageCase {
    int page;
    V3 set;
    V3 got;  // the page read back
};

// Percent fields are rounded and then held to 0 to 100: 100.5 gives 100 and 50.5 gives 51. Colours
// stop at 255. On page 6 halves go away from zero, so -20.5 gives -21, and 1e9 stops at the
// largest short. Page 4 differs: its second and third values are cut toward zero, so 3.9 gives 3
// and -3.9 gives -3. Page 10 has a single field, and the other two values read as 0.
const PageCase kPages[] = {
    {0, {100.5, -3, 42.49}, {100, 0, 42}},
    {1, {50.5, 99.4, 1000}, {51, 99, 100}},
    {2, {0.125, -0.5, 7.5}, {0.125, 0, 8}},
    {3, {12, -2.5, 3.25}, {12, -2.5, 3.25}},
    {4, {2.0, 3.9, -3.9}, {2.0, 3, -3}},
    {5, {300, 12.5, -0.5}, {255, 13, 0}},
    {6, {-20.5, 100.2, 24.5}, {-21, 100, 25}},
    {6, {1e9, 0, 0}, {32767, 0, 0}},
    {7, {1.5, -2.5, 3.5}, {1.5, -2.5, 3.5}},
    {8, {4, 5, 6}, {4, 5, 6}},
    {9, {7, 8, 9}, {7, 8, 9}},
    {10, {10, 11, 12}, {10, 0, 0}},
};

TEST_F(Materials, PagesRoundAndClampTheirFields)
{
    for (const PageCase &c : kPages) {
        // An ExtMat answers every page in the table, and a fresh one for each row keeps the rows
        // independent of each other.
        auto *e = Make<ExtMat>(121, "e");
        ControlValueRequest r{};
        r.index = c.page;
        r.value = c.set;
        EXPECT_EQ(VnSendMsg(e, MSG_SET_CONTROL, reinterpret_cast<intptr_t>(&r)), reinterpret_cast<intptr_t>(e));
        // The request is filled with -1 so that a value the read-back leaves untouched is noticed;
        // page 10 must therefore write its two unused values as 0.
        r.value = {-1, -1, -1};
        EXPECT_EQ(VnSendMsg(e, MSG_GET_CONTROL, reinterpret_cast<intptr_t>(&r)), reinterpret_cast<intptr_t>(&r));
        EXPECT_EQ(r.value.x, c.got.x) << "page " << c.page;
        EXPECT_EQ(r.value.y, c.got.y) << "page " << c.page;
        EXPECT_EQ(r.value.z, c.got.z) << "page " << c.page;
        Delete(e);
    }
}

// A page that stored its values in the wrong fields would still read back correctly if reading
// made the same exchange. This test looks at the fields themselves.
TEST_F(Materials, PagesSetTheNamedFields)
{
    auto *m = Make(120, "m");
    ControlValueRequest r{};
    // The index is still 0 from the initialisation, so these values go to the first page.
    r.value = {100.5, -3, 42.49};
    VnSendMsg(m, MSG_SET_CONTROL, reinterpret_cast<intptr_t>(&r));
    EXPECT_EQ(m->spec, 100);
    EXPECT_EQ(m->sbri, 0);
    EXPECT_EQ(m->bril, 42);
    r.index = 5;
    r.value = {300, 12.5, -0.5};
    VnSendMsg(m, MSG_SET_CONTROL, reinterpret_cast<intptr_t>(&r));
    EXPECT_EQ(m->colour[0], 255);
    EXPECT_EQ(m->colour[1], 13);
    EXPECT_EQ(m->colour[2], 0);
    // Page 4 mixes kinds: splh is a double and keeps its value, while frex and frey are shorts and
    // lose their fractions.
    r.index = 4;
    r.value = {2.0, 3.9, -3.9};
    VnSendMsg(m, MSG_SET_CONTROL, reinterpret_cast<intptr_t>(&r));
    EXPECT_EQ(m->splh, 2.0);
    EXPECT_EQ(m->frex, 3);
    EXPECT_EQ(m->frey, -3);
    Delete(m);
}

TEST_F(Materials, PagesBeyondTheClassAnswerZero)
{
    auto *m = Make(120, "m");
    auto *e = Make(121, "e");
    ControlValueRequest r{};
    // 7 is the first page past a Material's own, though valid for an ExtMat; 11 is past both
    // classes and -1 is below the range. Setting must be refused as well as getting.
    for (int page : {7, 11, -1}) {
        r.index = page;
        EXPECT_EQ(VnSendMsg(m, MSG_GET_CONTROL, reinterpret_cast<intptr_t>(&r)), 0);
        EXPECT_EQ(VnSendMsg(m, MSG_SET_CONTROL, reinterpret_cast<intptr_t>(&r)), 0);
    }
    // The last ExtMat page is 10, so an index equal to the page count is already outside.
    r.index = 11;
    EXPECT_EQ(VnSendMsg(e, MSG_GET_CONTROL, reinterpret_cast<intptr_t>(&r)), 0);
    EXPECT_EQ(VnSendMsg(e, MSG_SET_CONTROL, reinterpret_cast<intptr_t>(&r)), 0);
    Delete(m);
    Delete(e);
}

// Every field gets a value of its own that is not zero, so a field that is skipped or exchanged
// makes the comparison fail.
void FillMaterial(Material *m)
{
    // The shorts run from 1 in spec to 16 in frey, in the order of the list below.
    int16_t v = 1;
    for (int16_t *f : {&m->spec, &m->sbri, &m->bril, &m->tran, &m->turb, &m->refr, &m->picNumber, &m->effc,
                       &m->reserved1, &m->roug, &m->mapFlags, &m->tbsa, &m->picFlags, &m->reserved2, &m->frex,
                       &m->frey})
        *f = v++;
    m->splu = 0.5;
    m->splv = -1.25;
    m->splw = 2;
    m->splh = 3;
    std::strcpy(m->text, "a note");
    std::strcpy(m->imag, "wood%03d.iff");
    m->colour[0] = 10;
    m->colour[1] = 20;
    m->colour[2] = 30;
    m->colour[3] = 40;
    m->bump = -7;
    m->dith = 33;
}

// Everything after the list node (and, for an ExtMat, before its tags).
void ExpectSameFields(const Material *a, const Material *b, size_t size)
{
    // The node in front is left out because its links and name pointer belong to each object. The
    // comparison is bytewise, so text buffers must agree to their last byte, also behind the
    // terminating zero.
    size_t from = offsetof(Material, name);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char *>(a) + from, reinterpret_cast<const char *>(b) + from,
                          size - from),
              0);
}

// The parameter is the value for VnSetNative. Writing and reading happen under the same setting,
// so each byte order is tested against itself.
class MaterialStreams : public Materials, public ::testing::WithParamInterface<int> {};

TEST_P(MaterialStreams, MaterialsComeBackFromTheirStreamForm)
{
    VnSetNative(GetParam());
    FILE *f = std::tmpfile();
    auto *m = Make(120, "stone");
    FillMaterial(m);
    EXPECT_EQ(VnSendMsg(m, MSG_WRITE, reinterpret_cast<intptr_t>(f)), reinterpret_cast<intptr_t>(m));
    // Header, name, 16 shorts, 4 doubles, two texts, colour, two shorts.
    EXPECT_EQ(std::ftell(f), 14 + 16 + 32 + 32 + 512 + 4 + 4);
    // MSG_READ expects the stream behind the 14-byte object header, so the header is skipped by
    // hand.
    std::fseek(f, 14, SEEK_SET);
    // The new object gets no defaults message, so that matching fields can only come from the
    // stream.
    auto *back = static_cast<Material *>(VnObjCreate(120, nullptr));
    EXPECT_EQ(VnSendMsg(back, MSG_READ, reinterpret_cast<intptr_t>(f)), reinterpret_cast<intptr_t>(back));
    ExpectSameFields(back, m, sizeof(Material));
    // A stream cut short fails.
    std::rewind(f);
    // From the very start of the 614 bytes this read takes 600, header included, and succeeds with
    // shifted contents. Only 14 bytes are left for the next read, which must answer 0.
    EXPECT_EQ(VnSendMsg(back, MSG_READ, reinterpret_cast<intptr_t>(f)), reinterpret_cast<intptr_t>(back));
    EXPECT_EQ(VnSendMsg(back, MSG_READ, reinterpret_cast<intptr_t>(f)), 0);
    Delete(m);
    Delete(back);
    std::fclose(f);
    VnSetNative(1);
}

TEST_P(MaterialStreams, ExtMatsComeBackWithTheirChannelsAndTags)
{
    VnSetNative(GetParam());
    for (bool withTags : {false, true}) {
        FILE *f = std::tmpfile();
        auto *e = Make<ExtMat>(121, "glass");
        FillMaterial(&e->base);
        // Kinds, texts and numbers change with the slot. Kinds repeat after four, so slots 0 and 4
        // share a kind but differ in their text and numbers.
        for (int i = 0; i < CH_COUNT; ++i) {
            e->channel[i].kind = static_cast<int16_t>(i % 4);
            std::snprintf(e->channel[i].text, sizeof e->channel[i].text, "x %d +", i);
            e->channel[i].a = i + 0.5;
            e->channel[i].b = -i;
        }
        for (int i = 0; i < 8; ++i)
            e->words[i] = i * 1000;
        if (withTags)
            TagSet(&e->tags, TagId("SNOT"), reinterpret_cast<uintptr_t>("kept"));
        ASSERT_NE(VnSendMsg(e, MSG_WRITE, reinterpret_cast<intptr_t>(f)), 0);
        long size = std::ftell(f);
        // The sum is 2020: 614 as for a Material, 5 x 274 for the channels, 32 for the words and 4
        // for the number that says whether tags follow. Those last four bytes are there even
        // without tags.
        long plain = 14 + 16 + 32 + 32 + 512 + 4 + 4 + 5 * (2 + 256 + 16) + 32 + 4;
        if (withTags)
            EXPECT_GT(size, plain);
        else
            EXPECT_EQ(size, plain);
        std::fseek(f, 14, SEEK_SET);
        auto *back = static_cast<ExtMat *>(VnObjCreate(121, nullptr));
        ASSERT_EQ(VnSendMsg(back, MSG_READ, reinterpret_cast<intptr_t>(f)), reinterpret_cast<intptr_t>(back));
        // The comparison runs through the channels and words and stops before the tags pointer,
        // which differs between the objects. The tags are compared by content below.
        ExpectSameFields(&back->base, &e->base, offsetof(ExtMat, tags));
        if (withTags) {
            ASSERT_NE(back->tags, nullptr);
            TagItem *t = TagFind(back->tags, TagId("SNOT"));
            ASSERT_NE(t, nullptr);
            EXPECT_STREQ(reinterpret_cast<const char *>(t->value), "kept");
        } else {
            EXPECT_EQ(back->tags, nullptr);
        }
        Delete(e);
        Delete(back);
        std::fclose(f);
    }
    VnSetNative(1);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, MaterialStreams, ::testing::Values(1, 0));

TEST_F(Materials, TextFieldsReadFromAStreamAreTerminated)
{
    FILE *f = std::tmpfile();
    auto *m = Make(120, "m");
    // The three texts are filled to the last byte, so the stream holds no terminating zero for
    // them. Reading has to put one into the last byte, which leaves 15 and 255 characters.
    std::memset(m->name, 'n', sizeof m->name);
    std::memset(m->imag, 'i', sizeof m->imag);
    std::memset(m->text, 't', sizeof m->text);
    ASSERT_NE(VnSendMsg(m, MSG_WRITE, reinterpret_cast<intptr_t>(f)), 0);
    std::fseek(f, 14, SEEK_SET);
    auto *back = static_cast<Material *>(VnObjCreate(120, nullptr));
    ASSERT_NE(VnSendMsg(back, MSG_READ, reinterpret_cast<intptr_t>(f)), 0);
    EXPECT_EQ(std::strlen(back->name), 15u);
    EXPECT_EQ(std::strlen(back->text), 255u);
    EXPECT_EQ(std::strlen(back->imag), 255u);
    Delete(m);
    Delete(back);
    std::fclose(f);
}

TEST_F(Materials, TheListStaysInNameOrder)
{
    for (const char *name : {"wood", "glass", "stone", "glass", "air"}) {
        // Names with g become ExtMats, so both classes stand in one list and the order cannot
        // depend on the class.
        auto *m = Make(name[0] == 'g' ? 121 : 120, name);
        EXPECT_EQ(VnSendMsg(m, MSG_INSERT, 0), reinterpret_cast<intptr_t>(m));
    }
    std::string order;
    // The walk stops at the closing node, the one without a successor, whose name is not read.
    for (VnNode *n = g_vorn->materials.head; n->succ; n = n->succ)
        order += std::string(n->name) + " ";
    EXPECT_EQ(order, "air glass glass stone wood ");
    Material *first = FindMaterial("glass");
    ASSERT_NE(first, nullptr);
    // Of two materials with the same name the search finds the one nearer the head, here directly
    // behind air.
    EXPECT_EQ(&first->node, g_vorn->materials.head->succ);
    EXPECT_EQ(FindMaterial("steel"), nullptr);
    VnSendMsg(first, MSG_UNLINK, 0);
    VnSendMsg(first, MSG_UNLINK, 0);  // a second unlink does nothing
    // Unlinking does not free the material, so it still has to be deleted here; DeleteMaterials
    // then frees the four that are left in the list.
    Delete(first);
    DeleteMaterials();
    EXPECT_TRUE(VnIsListEmpty(&g_vorn->materials));
}

TEST_F(Materials, CopiesTakeEveryFieldAndCloneTheTags)
{
    auto *src = Make<ExtMat>(121, "src");
    FillMaterial(&src->base);
    src->channel[CH_COL].kind = CHANNEL_FORMULA;
    std::strcpy(src->channel[CH_COL].text, "R=255");
    TagSet(&src->tags, TagId("SNOT"), reinterpret_cast<uintptr_t>("x"));
    auto *dst = Make<ExtMat>(121, "dst");
    // The target starts with a tag of its own, which shows that the copy replaces the tags instead
    // of merging them.
    TagSet(&dst->tags, TagId("SOLD"), reinterpret_cast<uintptr_t>("gone"));
    // The name pointer is aimed at the target's own buffer. The copy must leave it there, because
    // a pointer taken over from the source would dangle once the source is deleted.
    dst->base.node.name = dst->base.name;
    EXPECT_EQ(VnSendMsg(dst, MSG_SET, reinterpret_cast<intptr_t>(src)), reinterpret_cast<intptr_t>(dst));
    ExpectSameFields(&dst->base, &src->base, offsetof(ExtMat, tags));
    // Each object deletes its own tag list, so the two must not share one.
    EXPECT_NE(dst->tags, src->tags);
    EXPECT_NE(TagFind(dst->tags, TagId("SNOT")), nullptr);
    EXPECT_EQ(TagFind(dst->tags, TagId("SOLD")), nullptr);
    EXPECT_EQ(dst->base.node.name, dst->base.name);

    // A plain Material gives only its Material part.
    auto *plain = Make(120, "plain");
    EXPECT_EQ(VnSendMsg(dst, MSG_SET, reinterpret_cast<intptr_t>(plain)), reinterpret_cast<intptr_t>(dst));
    EXPECT_STREQ(dst->base.name, "plain");
    EXPECT_STREQ(dst->channel[CH_COL].text, "R=255");
    // And a Material is not overrun by an ExtMat source.
    EXPECT_EQ(VnSendMsg(plain, MSG_SET, reinterpret_cast<intptr_t>(src)), reinterpret_cast<intptr_t>(plain));
    EXPECT_STREQ(plain->name, "src");
    Delete(src);
    Delete(dst);
    Delete(plain);
}

TEST_F(Materials, EveryMaterialGetsARenderInstance)
{
    VnList instances;
    SurfaceProperties defaults{};
    // With an empty material list neither a context nor a place for the defaults is needed, and
    // the call still succeeds.
    EXPECT_EQ(CreateMaterialInstances(nullptr, &instances, &g_vorn->materials, nullptr), 1);
    EXPECT_TRUE(VnIsListEmpty(&instances));

    VnSendMsg(Make(120, "stone"), MSG_INSERT, 0);
    VnSendMsg(Make(121, "glass"), MSG_INSERT, 0);
    // The context is only stored and compared in this test, so the address of any object will do.
    auto *context = reinterpret_cast<RenderContext *>(&instances);
    ASSERT_EQ(CreateMaterialInstances(context, &instances, &g_vorn->materials, &defaults), 1);
    // Matte and opaque where no layer covers a surface.
    EXPECT_EQ(defaults.notBright, 255);
    EXPECT_EQ(defaults.notClear, 255);
    EXPECT_EQ(defaults.litSolid, 255);
    EXPECT_EQ(defaults.bright + defaults.clear + defaults.litClear + defaults.brightSolid, 0);
    EXPECT_EQ(defaults.specular, 0.0);
    EXPECT_EQ(defaults.evalFlags, 0);
    // Added at the head: the list is in reverse material order.
    auto *first = reinterpret_cast<MaterialInstance *>(instances.head);
    EXPECT_STREQ(first->node.name, "stone");
    // The instance carries the class id of its material: 120 for stone, 121 for glass.
    EXPECT_EQ(first->node.type, 120);
    EXPECT_EQ(first->context, context);
    auto *second = reinterpret_cast<MaterialInstance *>(first->node.succ);
    EXPECT_STREQ(second->name, "glass");
    EXPECT_EQ(second->node.type, 121);
    EXPECT_NE(VnFindName(&instances, "glass"), nullptr);

    // Without a picture an evaluation delivers the object colour.
    uint8_t objectColour[4] = {1, 2, 3, 4};
    SurfaceColours colours{};
    first->objectColour = objectColour;
    first->colours = &colours;
    // The coverage is written directly, without a set-up, and the evaluation must hand back just
    // this value.
    first->coverage = 200;
    EXPECT_EQ(VnSendMsg(first, MSG_EVAL_INSTANCE, reinterpret_cast<intptr_t>(first)), 200);
    EXPECT_EQ(colours.colour[2][3], 4);
    FreeMaterialInstances(&instances);
    EXPECT_TRUE(VnIsListEmpty(&instances));

    // No memory for the second instance: 0, and the first is freed with the list.
    VnFailAllocation(2);
    // The second allocation is made to fail. The call answers 0 but leaves the instance already
    // made in the list, so the caller has to free the list on failure too.
    EXPECT_EQ(CreateMaterialInstances(context, &instances, &g_vorn->materials, &defaults), 0);
    VnFailAllocation(0);
    FreeMaterialInstances(&instances);
}

}  // namespace
