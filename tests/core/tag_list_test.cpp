// Tag lists: items found through TAG_MORE links, values owned and freed
// with their sizes, refusals reported, texts bounded.
#include "core/error.h"
#include "core/tag_list.h"

#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The request handler is a plain function without a context argument, so the texts it catches have
// to be kept in a global.
std::vector<std::string> g_reports;

void Capture(const char *, const char *text) { g_reports.emplace_back(text); }

// The number-specific part of a catalogue text: up to its first conversion.
std::string TextOf(int number)
{
    std::string text = CatalogueText(number);
    // When the text has no '%', find gives npos and substr returns the whole text.
    return text.substr(0, text.find('%'));
}

// The fixture records the memory counters before a test and demands the same numbers after it, so
// a test must free every list it builds. Leaks and frees with a wrong size are found here and not
// in the test bodies.
class Tags : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reports.clear();
        VnSetRequestHandler(Capture);
        VnMemUsage(&blocks_, &bytes_, &mismatches_);
    }
    void TearDown() override
    {
        VnSetRequestHandler(nullptr);
        size_t blocks, bytes, mismatches;
        VnMemUsage(&blocks, &bytes, &mismatches);
        EXPECT_EQ(blocks, blocks_) << "every block goes back";
        EXPECT_EQ(bytes, bytes_);
        EXPECT_EQ(mismatches, mismatches_) << "every block is freed with its size";
    }
    // Compares only the fixed start of the catalogue text, so the arguments filled into a report
    // do not matter. A match is not used up: a test that expects the same number twice must clear
    // g_reports in between.
    static bool Reported(int number)
    {
        for (const std::string &r : g_reports)
            if (r.find(TextOf(number)) != std::string::npos)
                return true;
        return false;
    }
    size_t blocks_ = 0, bytes_ = 0, mismatches_ = 0;
};

constexpr uint32_t kFSIZ = TagId("FSIZ");
constexpr uint32_t kICNT = TagId("ICNT");
constexpr uint32_t kVPOS = TagId("VPOS");
constexpr uint32_t kSNAM = TagId("SNAM");

// Counts the slots of one array, including the closing TAG_END or TAG_MORE, and does not follow
// the link. An array of ICNT and a link gives 2, whereas TagListCount walks the chain and leaves
// the closing slots out.
size_t ArrayItems(const TagItem *array)
{
    size_t n = 0;
    while (array[n].id != TAG_END && array[n].id != TAG_MORE)
        ++n;
    return n + 1;
}

TEST_F(Tags, AnAddPutsANewArrayInFrontAndTheOldListIsFoundThroughTheLink)
{
    TagItem *list = nullptr;
    double size = 2.5;
    // The arguments are pairs of id and value, closed by a single 0. An F value is passed by
    // address and copied.
    ASSERT_EQ(TagListAdd(&list, kFSIZ, &size, 0), 1);
    ASSERT_EQ(ArrayItems(list), 2u);
    EXPECT_EQ(list[1].id, TAG_END);
    TagItem *first = list;
    ASSERT_EQ(TagListAdd(&list, kICNT, 7, 0), 1);
    ASSERT_EQ(ArrayItems(list), 2u);
    EXPECT_EQ(list[1].id, TAG_MORE);
    EXPECT_EQ(list[1].value, reinterpret_cast<uintptr_t>(first));

    TagItem *found = TagFind(list, kFSIZ);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(*reinterpret_cast<double *>(found->value), 2.5);
    EXPECT_NE(reinterpret_cast<double *>(found->value), &size) << "the list holds its own copy";
    EXPECT_EQ(TagListCount(list), 2);
    // A search for TAG_END is allowed and gives the closing item, while a search for TAG_MORE
    // finds nothing although the list holds such an item.
    EXPECT_EQ(TagFind(list, TAG_END)->id, TAG_END);
    EXPECT_EQ(TagFind(list, TAG_MORE), nullptr) << "links are followed, never matched";
    EXPECT_EQ(TagFind(list, TagId("IXXX")), nullptr);
    EXPECT_EQ(TagFind(nullptr, kFSIZ), nullptr);
    TagListFree(list);
}

TEST_F(Tags, AHoleAmongTheArgumentsStillChainsTheOldList)
{
    TagItem *list = nullptr;
    ASSERT_EQ(TagListAdd(&list, kICNT, 1, 0), 1);
    V3 pos{1, 2, 3};
    // The hole is skipped together with its value. It must neither end the reading of the
    // arguments nor take the place of the link, or the ICNT item added before would be lost.
    ASSERT_EQ(TagListAdd(&list, TAG_UNUSED, 0, kVPOS, &pos, 0), 1);
    EXPECT_EQ(ArrayItems(list), 2u) << "the hole takes no slot";
    EXPECT_EQ(list[0].id, kVPOS);
    EXPECT_EQ(list[1].id, TAG_MORE);
    EXPECT_NE(TagFind(list, kICNT), nullptr);
    TagListFree(list);
}

TEST_F(Tags, AMorePairCopiesTheItemsOfTheListItPointsTo)
{
    TagItem *other = nullptr;
    ASSERT_EQ(TagListAdd(&other, kICNT, 5, kSNAM, "wood", 0), 1);
    TagItem *list = nullptr;
    ASSERT_EQ(TagListAdd(&list, TagId("IONE"), 1, TAG_MORE, other, kICNT, 99, 0), 1);
    // IONE, the two copied items, and the end: the pair after TAG_MORE is not read.
    EXPECT_EQ(ArrayItems(list), 4u);
    EXPECT_EQ(TagListCount(list), 3);
    int32_t n = 0;
    char name[16];
    EXPECT_EQ(TagGet(list, kICNT, &n, kSNAM, name, 0), 1);
    EXPECT_EQ(n, 5);
    EXPECT_STREQ(name, "wood");
    // The copied string has a block of its own, so the two lists can be freed independently and in
    // either order.
    EXPECT_NE(TagFind(list, kSNAM)->value, TagFind(other, kSNAM)->value);
    TagListFree(other);
    TagListFree(list);
}

TEST_F(Tags, GetFillsWhatItFindsAndFailsOnAMissingId)
{
    TagItem *list = nullptr;
    double f = 1.25;
    ASSERT_EQ(TagListAdd(&list, kFSIZ, &f, 0), 1);
    ASSERT_EQ(TagListAdd(&list, kICNT, -7, 0), 1);
    int32_t n = 0;
    double x = 42, got = 0;
    // The missing FXXX in the middle makes the result 0 but does not stop the call: FSIZ after it
    // is still fetched, and x keeps its 42.
    EXPECT_EQ(TagGet(list, kICNT, &n, TagId("FXXX"), &x, kFSIZ, &got, 0), 0);
    EXPECT_EQ(n, -7);
    EXPECT_EQ(got, 1.25);
    EXPECT_EQ(x, 42);
    EXPECT_EQ(TagGet(list, kICNT, &n, kFSIZ, &got, 0), 1);
    // An integer item is just 32 bits and can be read as signed or unsigned: -7 is 2^32 - 7, or
    // 0xFFFFFFF9.
    uint32_t bits = 0;
    EXPECT_EQ(TagGet(list, kICNT, &bits, 0), 1);
    EXPECT_EQ(bits, 0xFFFFFFF9u);
    EXPECT_EQ(TagGet(static_cast<TagItem *>(nullptr), kICNT, &n, 0), 0);
    TagListFree(list);
}

TEST_F(Tags, GetOfAHoleOrIntoTheWrongKindOfDestinationIsReportedAndFails)
{
    TagItem *list = nullptr;
    double f = 3;
    ASSERT_EQ(TagListAdd(&list, kFSIZ, &f, kICNT, 4, 0), 1);
    // Removal turns the item into a hole in its array. The item is then neither found nor counted,
    // and asking for the id of a hole is refused even though the list now contains one.
    TagRemove(TagFind(list, kICNT));
    EXPECT_EQ(TagFind(list, kICNT), nullptr);
    EXPECT_EQ(TagListCount(list), 1);
    int32_t n = 0;
    EXPECT_EQ(TagGet(list, static_cast<uint32_t>(TAG_UNUSED), &n, 0), 0);
    EXPECT_TRUE(Reported(2060));
    // The next refusal has the same number, so the first report must go or it would satisfy the
    // second check.
    g_reports.clear();
    int32_t small = 0;  // an F value does not fit in 4 bytes
    EXPECT_EQ(TagGet(list, kFSIZ, &small, 0), 0);
    EXPECT_TRUE(Reported(2060));
    TagListFree(list);
}

TEST_F(Tags, AStringIsCutToItsDestination)
{
    TagItem *list = nullptr;
    ASSERT_EQ(TagListAdd(&list, kSNAM, "a rather long material name", 0), 1);
    // No size is passed, so it comes from the array type: 8 bytes take seven characters and the
    // zero. A plain char pointer would not carry that bound.
    char name[8];
    EXPECT_EQ(TagGet(list, kSNAM, name, 0), 1);
    EXPECT_STREQ(name, "a rathe");
    TagListFree(list);
}

TEST_F(Tags, SetRewritesInPlaceOrAdds)
{
    TagItem *list = nullptr;
    ASSERT_EQ(TagListAdd(&list, kSNAM, "wood", 0), 1);
    ASSERT_EQ(TagListAdd(&list, kICNT, 1, 0), 1);
    // Remembers the address of the text, since "iron" is as long as "wood" and must reuse the
    // block.
    const uintptr_t before = TagFind(list, kSNAM)->value;
    EXPECT_EQ(TagSet(&list, kSNAM, "iron"), 1);
    EXPECT_EQ(TagFind(list, kSNAM)->value, before) << "same length: rewritten in place";
    EXPECT_STREQ(reinterpret_cast<char *>(TagFind(list, kSNAM)->value), "iron");
    // A longer and then a shorter text follow. Whatever block TagSet ends up with must still be
    // freed with its true size, which the teardown checks.
    EXPECT_EQ(TagSet(&list, kSNAM, "polished brass"), 1);
    EXPECT_STREQ(reinterpret_cast<char *>(TagFind(list, kSNAM)->value), "polished brass");
    EXPECT_EQ(TagSet(&list, kSNAM, "x"), 1);
    EXPECT_STREQ(reinterpret_cast<char *>(TagFind(list, kSNAM)->value), "x");

    V3 a{1, 2, 3}, b{4, 5, 6};
    // VPOS is not in the list yet, so the first call adds it and the second overwrites it. That
    // makes three items with SNAM and ICNT.
    EXPECT_EQ(TagSet(&list, kVPOS, &a), 1);
    EXPECT_EQ(TagSet(&list, kVPOS, &b), 1);
    V3 got{};
    EXPECT_EQ(TagGet(list, kVPOS, &got, 0), 1);
    EXPECT_EQ(got.z, 6);
    EXPECT_EQ(TagSet(&list, kICNT, 9), 1);
    EXPECT_EQ(static_cast<int32_t>(TagFind(list, kICNT)->value), 9);
    EXPECT_EQ(TagListCount(list), 3);
    // ICNT exists and is rewritten, FNEW does not and is added, so the count rises by one only.
    EXPECT_EQ(TagSetMany(&list, kICNT, 10, TagId("FNEW"), &a.x, 0), 1);
    EXPECT_EQ(TagListCount(list), 4);
    TagListFree(list);
}

TEST_F(Tags, SetOfAnIdWithoutAValueTypeIsReportedAndFails)
{
    TagItem *list = nullptr;
    ASSERT_EQ(TagListAdd(&list, kICNT, 1, 0), 1);
    // A hand-made item of type C sits in the list; it has no value to set.
    TagItem c[2] = {{TagId("CFLG"), 0}, {TAG_MORE, reinterpret_cast<uintptr_t>(list)}};
    TagItem *chained = c;
    EXPECT_EQ(TagSet(&chained, TagId("CFLG"), 5), 0);
    EXPECT_TRUE(Reported(2060));
    g_reports.clear();
    EXPECT_EQ(TagSet(&list, static_cast<uint32_t>(TAG_END), 5), 0);
    EXPECT_EQ(TagSet(&list, static_cast<uint32_t>(TAG_UNUSED), 5), 0);
    EXPECT_TRUE(Reported(2060));
    g_reports.clear();
    TagItem *const old = list;
    // An unknown letter is reported as 2136, whereas a known id that cannot be set gives 2060. The
    // list pointer must not move in the failed call.
    EXPECT_EQ(TagSet(&list, TagId("XBAD"), 5), 0);
    EXPECT_TRUE(Reported(2136));
    EXPECT_EQ(list, old);
    TagListFree(list);
}

TEST_F(Tags, ARefusedAddLeavesTheListAsItWasAndKeepsNothing)
{
    TagItem *list = nullptr;
    ASSERT_EQ(TagListAdd(&list, kICNT, 1, 0), 1);
    TagItem *const old = list;
    V3 v{1, 1, 1};
    // The refused id comes last, after two items whose values need memory of their own. Those
    // copies have to be given back, which the teardown counts, and the list must keep its old
    // front array.
    EXPECT_EQ(TagListAdd(&list, kVPOS, &v, kSNAM, "kept?", TagId("CNOV"), 0, 0), 0);
    EXPECT_TRUE(Reported(2136));
    EXPECT_EQ(list, old);
    EXPECT_EQ(TagListCount(list), 1);
    TagListFree(list);
}

TEST_F(Tags, ACloneIsOneArrayWithoutHolesOrLinksAndOwnsItsValues)
{
    TagItem *list = nullptr;
    V3 v{1, 2, 3};
    double f = 0.5;
    ASSERT_EQ(TagListAdd(&list, kVPOS, &v, TagId("IGON"), 3, 0), 1);
    ASSERT_EQ(TagListAdd(&list, kFSIZ, &f, kSNAM, "glass", 0), 1);
    ASSERT_EQ(TagListAdd(&list, kICNT, 8, 0), 1);
    TagRemove(TagFind(list, TagId("IGON")));

    TagItem *clone = TagListClone(list);
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(ArrayItems(clone), 5u);
    EXPECT_EQ(clone[4].id, TAG_END);
    // The newest array comes first: ICNT, then FSIZ and SNAM, then VPOS, whose neighbour IGON was
    // removed. Four items and the end make the five slots.
    const uint32_t order[] = {kICNT, kFSIZ, kSNAM, kVPOS};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(clone[i].id, order[i]);
        const TagItem *original = TagFind(list, order[i]);
        EXPECT_TRUE(TagValueEquals(&clone[i], original->id, original->value));
        // An integer sits in the item, so its value is equal in both lists. The other kinds are
        // pointers and must differ, or freeing the original would take the clone's values with it.
        if (order[i] != kICNT) {
            EXPECT_NE(clone[i].value, original->value);
        }
    }
    EXPECT_EQ(TagFindValue(clone, kSNAM, MakeTagValue("glass")), &clone[2]);
    // Strings are compared by their whole text, so a mere beginning of "glass" does not match.
    EXPECT_EQ(TagFindValue(clone, kSNAM, MakeTagValue("glas")), nullptr);
    TagListFree(list);
    EXPECT_STREQ(reinterpret_cast<char *>(clone[2].value), "glass") << "the clone outlives the list";
    TagListFree(clone);

    TagItem empty[1] = {{TAG_END, 0}};
    // A list without items has a null clone, which is therefore not a failure here.
    EXPECT_EQ(TagListClone(empty), nullptr);
}

// Two ids found in one walk are the items TagFind gives for each, across
// links and past holes; an absent one gives null.
TEST_F(Tags, TwoIdsFoundInOneWalkAreTheFirstOfEach)
{
    TagItem *list = nullptr;
    V3 v{1, 2, 3};
    double f = 0.5;
    ASSERT_EQ(TagListAdd(&list, kVPOS, &v, kICNT, 3, 0), 1);
    // ICNT now occurs twice, and the walk must give the front one with value 4 and not go on to
    // the older 3.
    ASSERT_EQ(TagListAdd(&list, kFSIZ, &f, kICNT, 4, 0), 1);
    TagRemove(TagFind(list, kFSIZ));
    const uint32_t ids[] = {kVPOS, kICNT, kFSIZ, kSNAM};
    for (uint32_t a : ids)
        for (uint32_t b : ids) {
            if (a == b)
                continue;
            // Both pointers start out non-null, so an absent id passes only if the call really
            // writes null.
            TagItem *first = &list[0], *second = &list[0];
            TagFindTwo(list, a, b, &first, &second);
            EXPECT_EQ(first, TagFind(list, a));
            EXPECT_EQ(second, TagFind(list, b));
        }
    TagItem *first = &list[0], *second = &list[0];
    TagFindTwo(nullptr, kVPOS, kICNT, &first, &second);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    TagListFree(list);
}

// A joined list is one array in the order of the chain, holes left out,
// with the very value blocks of the old items; a list of one array without
// holes is left as it is.
TEST_F(Tags, AJoinedListIsOneArrayKeepingOrderAndValues)
{
    TagItem *list = nullptr;
    V3 v{1, 2, 3};
    double f = 0.5;
    ASSERT_EQ(TagListAdd(&list, kVPOS, &v, kICNT, 3, 0), 1);
    ASSERT_EQ(TagListAdd(&list, kFSIZ, &f, TagId("IGON"), 1, 0), 1);
    ASSERT_EQ(TagListAdd(&list, kSNAM, "glass", kICNT, 4, 0), 1);
    TagRemove(TagFind(list, TagId("IGON")));
    // The addresses are taken before the join to prove that the value blocks are moved into the
    // new array and not copied.
    const uintptr_t position = TagFind(list, kVPOS)->value, size = TagFind(list, kFSIZ)->value;

    ASSERT_EQ(TagListJoin(&list), 1);
    ASSERT_EQ(ArrayItems(list), 6u);
    // Front array first: SNAM and ICNT, then FSIZ without the removed IGON, then VPOS and the
    // older ICNT.
    const uint32_t order[] = {kSNAM, kICNT, kFSIZ, kVPOS, kICNT};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(list[i].id, order[i]) << i;
    EXPECT_EQ(list[5].id, TAG_END);
    EXPECT_EQ(TagFind(list, kICNT)->value, 4u) << "the first of two items still comes first";
    EXPECT_EQ(TagFind(list, kVPOS)->value, position);
    EXPECT_EQ(TagFind(list, kFSIZ)->value, size);

    TagItem *joined = list;
    ASSERT_EQ(TagListJoin(&list), 1);
    EXPECT_EQ(list, joined) << "one array without holes stays";
    TagListFree(list);

    TagItem *none = nullptr;
    EXPECT_EQ(TagListJoin(&none), 1);
    EXPECT_EQ(none, nullptr);
}

TEST_F(Tags, ALongChainIsWalkedAndFreedWithoutRecursion)
{
    TagItem *list = nullptr;
    // One call per item makes 20000 linked arrays. A recursive walk or free would need a stack
    // frame for each of them.
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(TagListAdd(&list, kICNT, i, 0), 1);
    EXPECT_EQ(TagListCount(list), 20000);
    TagItem *clone = TagListClone(list);
    ASSERT_NE(clone, nullptr);
    TagListFree(clone);
    ASSERT_EQ(TagListJoin(&list), 1);
    EXPECT_EQ(ArrayItems(list), 20001u);
    TagListFree(list);
}

TEST_F(Tags, ABrokenChainIsReported)
{
    // The link leads nowhere. The count is 0 and not 1 despite the good item in front, so a broken
    // chain gives no partial count.
    TagItem broken[2] = {{kICNT, 1}, {TAG_MORE, 0}};
    EXPECT_EQ(TagListCount(broken), 0);
    EXPECT_TRUE(Reported(2148));
    EXPECT_EQ(TagFind(broken, kFSIZ), nullptr);
}

struct FormatCase {
    uint32_t id;
    uintptr_t value;
    const char *text;
};

TEST_F(Tags, ItemsAsText)
{
    static V3 pos{1, 2, 3};
    static double f = 0.5;
    const FormatCase cases[] = {
        {kVPOS, MakeTagValue(&pos), "VPOS=1 2 3"},
        {TAG_MORE, 0, "TAG_MORE"},
        {TAG_END, 0, "TAG_END"},
        {TAG_UNUSED, 0, "TAG_UNUSED"},
        {TagId("CFLG"), 0, "CFLG=????"},
        {TagId("XYZW"), 0, "XYZW=????"},
        {TagId("FREB"), MakeTagValue(&f), "FREB=0.5"},
        {kICNT, MakeTagValue(-7), "ICNT=-7"},
        {kSNAM, MakeTagValue("wood"), "SNAM=wood"},
    };
    for (const FormatCase &c : cases) {
        char text[TAG_TEXT_SIZE];
        EXPECT_EQ(TagFormat(text, c.id, c.value), 1);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(Tags, ALongStringValueIsCutAtTheTextSize)
{
    const std::string value(1000, 'q');
    // TagFormat is given no size and relies on TAG_TEXT_SIZE bytes. The 16 extra ones, filled with
    // 'z', show whether it writes beyond them.
    char text[TAG_TEXT_SIZE + 16];
    std::memset(text, 'z', sizeof text);
    TagFormat(text, kSNAM, MakeTagValue(value.c_str()));
    EXPECT_EQ(std::strlen(text), TAG_TEXT_SIZE - 1);
    EXPECT_EQ(text[TAG_TEXT_SIZE], 'z') << "nothing written past the buffer";
}

TEST_F(Tags, ParsedItemsKeepTheirValueInTheCallersBuffer)
{
    // Parsed values of the kinds F, V and S lie in this buffer, so it must outlive the item, and
    // parsing into it again may overwrite an earlier value. Nothing is allocated, so nothing is
    // freed here.
    TagParseBuffer buffer;
    TagItem item{};
    ASSERT_EQ(TagParse(&item, "FREB=0.5", &buffer), 1);
    EXPECT_EQ(item.id, TagId("FREB"));
    EXPECT_EQ(item.value, reinterpret_cast<uintptr_t>(&buffer.number));
    EXPECT_EQ(buffer.number, 0.5);

    ASSERT_EQ(TagParse(&item, "VPOS=1.5 -2 3e2", &buffer), 1);
    EXPECT_EQ(item.value, reinterpret_cast<uintptr_t>(&buffer.vector));
    EXPECT_EQ(buffer.vector.x, 1.5);
    EXPECT_EQ(buffer.vector.y, -2);
    EXPECT_EQ(buffer.vector.z, 300);

    ASSERT_EQ(TagParse(&item, "ICNT=-12", &buffer), 1);
    EXPECT_EQ(static_cast<int32_t>(item.value), -12);

    ASSERT_EQ(TagParse(&item, "SMTH=Path follow", &buffer), 1);
    EXPECT_STREQ(reinterpret_cast<char *>(item.value), "Path follow");
    EXPECT_EQ(g_reports.size(), 0u);
}

TEST_F(Tags, BadTagTextsAreRefusedWithTheirMessage)
{
    const std::string tooLong = "SNAM=" + std::string(TAG_TEXT_SIZE, 'a');
    // In order: a vector with two numbers and with one, an unknown letter, a kind without value, a
    // text with no equals sign, an empty text, and one longer than TAG_TEXT_SIZE.
    const char *bad[] = {"VSCA=1 2", "VSCA=1", "XABC=1", "CFLG=1", "FRE", "", tooLong.c_str()};
    for (const char *text : bad) {
        g_reports.clear();
        TagParseBuffer buffer;
        TagItem item{};
        EXPECT_EQ(TagParse(&item, text, &buffer), 0) << text;
        EXPECT_TRUE(Reported(2136)) << text;
    }
}

TEST_F(Tags, ItemsBecomeNamedListNodes)
{
    TagItem *list = nullptr;
    double f = 0.5;
    ASSERT_EQ(TagListAdd(&list, kICNT, 3, 0), 1);
    ASSERT_EQ(TagListAdd(&list, kICNT, 3, TagId("FREB"), &f, 0), 1);
    VnList names;
    VnNewList(&names);
    // With 1 as last argument, an item whose text is already in the list is left out.
    ASSERT_EQ(TagListToNames(&names, list, 1), 1);
    std::vector<std::string> texts;
    // The list ends in a marker node whose succ is null. Testing n->succ stops before that node,
    // which has no name to read, and also handles an empty list.
    for (VnNode *n = names.head; n->succ; n = n->succ)
        texts.emplace_back(n->name);
    EXPECT_EQ(texts, (std::vector<std::string>{"ICNT=3", "FREB=0.5"})) << "the second ICNT=3 is not repeated";
    EXPECT_EQ(reinterpret_cast<TagNameNode *>(names.head)->id, kICNT);
    // With 0, repeats are kept, and the call appends to what is there: two names from before and
    // three now make five.
    ASSERT_EQ(TagListToNames(&names, list, 0), 1);
    size_t count = 0;
    for (VnNode *n = names.head; n->succ; n = n->succ)
        ++count;
    EXPECT_EQ(count, 5u);
    TagNamesFree(&names);
    EXPECT_TRUE(VnIsListEmpty(&names));

    TagItem odd[2] = {{TagId("QXYZ"), 0}, {TAG_END, 0}};
    // An item of unknown letter is reported and left out, yet the call as a whole succeeds.
    ASSERT_EQ(TagListToNames(&names, odd, 0), 1);
    EXPECT_TRUE(VnIsListEmpty(&names));
    EXPECT_TRUE(Reported(2136));
    TagListFree(list);
}

TEST_F(Tags, AReportNamesTheItem)
{
    const TagItem item{kICNT, 12};
    EXPECT_EQ(TagReportItem(5, &item), 0);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("ICNT=12"), std::string::npos);
}

}  // namespace
