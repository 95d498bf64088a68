// The stream form of tag lists against hand-written bytes in both byte
// orders, and damaged streams that must fail cleanly.
#include "core/error.h"
#include "core/tag_list.h"

#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_reports;

// Stands in for the request display, so a refusal ends up in g_reports where Reported can search
// for it.
void Capture(const char *, const char *text) { g_reports.emplace_back(text); }

bool Reported(int number)
{
    std::string text = CatalogueText(number);
    // Cut at the first conversion, because a real report has its arguments filled in there.
    text = text.substr(0, text.find('%'));
    for (const std::string &r : g_reports)
        if (r.find(text) != std::string::npos)
            return true;
    return false;
}

constexpr uint32_t kVPOS = TagId("VPOS");
constexpr uint32_t kFSIZ = TagId("FSIZ");
constexpr uint32_t kICNT = TagId("ICNT");
constexpr uint32_t kSNAM = TagId("SNAM");

// Bytes as a file of either byte order holds them.
struct Bytes {
    // Affects only i32 and f64. Ids and raw text go in as given, since their bytes stand in the
    // same order in both kinds of file.
    bool bigEndian;
    std::vector<unsigned char> b;
    Bytes &raw(const char *s, size_t n)
    {
        b.insert(b.end(), s, s + n);
        return *this;
    }
    Bytes &id(const char *s) { return raw(s, 4); }
    Bytes &i32(uint32_t v)
    {
        // For 0x01020304 the shifts 24, 16, 8, 0 give 01 02 03 04, and the shifts 0, 8, 16, 24
        // give 04 03 02 01. The cast keeps the low eight bits.
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<unsigned char>(v >> (bigEndian ? 24 - 8 * k : 8 * k)));
        return *this;
    }
    Bytes &f64(double d)
    {
        uint64_t v;
        // The bits are copied because reading a double through an integer pointer is undefined.
        std::memcpy(&v, &d, 8);
        for (int k = 0; k < 8; ++k)
            b.push_back(static_cast<unsigned char>(v >> (bigEndian ? 56 - 8 * k : 8 * k)));
        return *this;
    }
};

// Owns a temporary file that disappears when it is closed, so streams of different cases cannot
// mix.
struct Stream {
    FILE *f = std::tmpfile();
    ~Stream() { std::fclose(f); }
    std::vector<unsigned char> bytes()
    {
        // The position serves as the size, so this must be called right after writing, with the
        // file at its end. The flush and the rewind are also what allow a switch from writing to
        // reading.
        std::fflush(f);
        std::vector<unsigned char> out(static_cast<size_t>(std::ftell(f)));
        std::rewind(f);
        EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
        return out;
    }
    void put(const std::vector<unsigned char> &bytes)
    {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Back to the start, so that the reader under test begins at the first byte.
        std::rewind(f);
    }
};

// Each parameter: the stream's byte order is big-endian.
class TagStream : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        g_reports.clear();
        VnSetRequestHandler(Capture);
        // The setting is global: 1 means that files have the byte order of the host. TearDown puts
        // it back to 1 so that other tests are not affected.
        VnSetNative(GetParam() ? 0 : 1);  // the test hosts are little-endian
        VnMemUsage(&blocks_, &bytes_, &mismatches_);
    }
    void TearDown() override
    {
        VnSetNative(1);
        VnSetRequestHandler(nullptr);
        size_t blocks, bytes, mismatches;
        VnMemUsage(&blocks, &bytes, &mismatches);
        EXPECT_EQ(blocks, blocks_);
        EXPECT_EQ(bytes, bytes_);
        EXPECT_EQ(mismatches, mismatches_);
    }
    // An item is four id bytes and a four-byte word, followed by its value. The word is 0 where
    // memory holds a pointer, while an integer appears both in the word and as the value. The
    // string length of 3 counts the closing zero. The items take 32, 16, 12 and 15 bytes and the
    // end item 8, 83 in total.
    Bytes Sample() const
    {
        Bytes b{GetParam(), {}};
        b.id("VPOS").i32(0).f64(1).f64(-2).f64(3.5);
        b.id("FSIZ").i32(0).f64(2.5);
        b.id("ICNT").i32(static_cast<uint32_t>(-7)).i32(static_cast<uint32_t>(-7));
        b.id("SNAM").i32(0).i32(3).raw("ab", 3);
        b.id("\0\0\0\0").i32(0);
        return b;
    }
    size_t blocks_ = 0, bytes_ = 0, mismatches_ = 0;
};

TEST_P(TagStream, AListIsWrittenByteForByte)
{
    V3 v{1, -2, 3.5};
    double f = 2.5;
    TagItem *list = nullptr;
    // SNAM is added first because a later add goes in front of it, and the sample has it last.
    ASSERT_EQ(TagListAdd(&list, kSNAM, "ab", 0), 1);
    ASSERT_EQ(TagListAdd(&list, kVPOS, &v, kFSIZ, &f, TagId("IGON"), 1, kICNT, -7, 0), 1);
    TagRemove(TagFind(list, TagId("IGON")));  // holes are not written
    // The first array's items, then the chained one's.
    Stream s;
    ASSERT_EQ(TagListWrite(s.f, list), 1);
    EXPECT_EQ(s.bytes(), Sample().b);
    TagListFree(list);
}

TEST_P(TagStream, HandWrittenBytesReadIntoOneArray)
{
    Stream s;
    s.put(Sample().b);
    TagItem *list = nullptr;
    ASSERT_EQ(TagListRead(&list, s.f), 1);
    ASSERT_NE(list, nullptr);
    // Indexing straight to the fifth slot works only if the reader made one array without links.
    EXPECT_EQ(list[4].id, TAG_END);
    EXPECT_EQ(list[0].id, kVPOS);
    V3 v{};
    double f = 0;
    int32_t n = 0;
    char name[8];
    ASSERT_EQ(TagGet(list, kVPOS, &v, kFSIZ, &f, kICNT, &n, kSNAM, name, 0), 1);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, -2);
    EXPECT_EQ(v.z, 3.5);
    EXPECT_EQ(f, 2.5);
    EXPECT_EQ(n, -7);
    EXPECT_STREQ(name, "ab");
    // Data that follows a list in a file must be left for the next reader.
    EXPECT_EQ(std::fgetc(s.f), EOF) << "the end item is the last thing read";
    TagListFree(list);
}

TEST_P(TagStream, AStreamOfOnlyTheEndItemReadsAsAnEmptyList)
{
    Stream s;
    Bytes b{GetParam(), {}};
    b.id("\0\0\0\0").i32(0);
    s.put(b.b);
    TagItem *list = nullptr;
    ASSERT_EQ(TagListRead(&list, s.f), 1);
    // An empty list is an array holding just the end item and still has to be freed. Null is what
    // a failed read leaves.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].id, TAG_END);
    EXPECT_EQ(TagListCount(list), 0);
    TagListFree(list);
}

TEST_P(TagStream, WriteThenReadGivesAnEqualList)
{
    // A huge number, a negative zero and a fraction without exact binary form must survive bit for
    // bit, and so must the empty string below, stored with length 1.
    V3 v{0.25, 1e300, -0.0};
    double f = -1.0 / 3;
    TagItem *list = nullptr;
    ASSERT_EQ(TagListAdd(&list, TagId("DDIR"), &v, TagId("MCOG"), &v, TagId("FMAS"), &f, 0), 1);
    ASSERT_EQ(TagListAdd(&list, TagId("IFAD"), 0x7fffffff, TagId("SMTH"), "", 0), 1);
    Stream s;
    ASSERT_EQ(TagListWrite(s.f, list), 1);
    std::rewind(s.f);
    TagItem *back = nullptr;
    ASSERT_EQ(TagListRead(&back, s.f), 1);
    ASSERT_EQ(TagListCount(back), 5);
    for (int i = 0; i < 5; ++i) {
        // The ids differ from one another, so a search by id finds the matching original.
        const TagItem *original = TagFind(list, back[i].id);
        ASSERT_NE(original, nullptr);
        EXPECT_TRUE(TagValueEquals(&back[i], original->id, original->value));
    }
    TagListFree(back);
    TagListFree(list);
}

TEST_P(TagStream, AnItemWithoutValueIsWrittenBareButNotReadBack)
{
    TagItem list[2] = {{TagId("CFLG"), 0}, {TAG_END, 0}};
    Stream s;
    ASSERT_EQ(TagListWrite(s.f, list), 1);
    Bytes expected{GetParam(), {}};
    expected.id("CFLG").i32(0).id("\0\0\0\0").i32(0);
    EXPECT_EQ(s.bytes(), expected.b);
    std::rewind(s.f);
    TagItem *back = nullptr;
    // The writer accepts an item of type C, but the reader refuses it, so such a list does not
    // survive a round trip.
    EXPECT_EQ(TagListRead(&back, s.f), 0);
    EXPECT_EQ(back, nullptr);
    EXPECT_TRUE(Reported(2060));
}

TEST_P(TagStream, TheWriterRefusesBadLettersAndBrokenChains)
{
    TagItem bad[2] = {{TagId("XBAD"), 0}, {TAG_END, 0}};
    Stream s;
    EXPECT_EQ(TagListWrite(s.f, bad), 0);
    EXPECT_TRUE(Reported(2136));
    g_reports.clear();
    TagItem broken[2] = {{TagId("ICNT"), 1}, {TAG_MORE, 0}};
    EXPECT_EQ(TagListWrite(s.f, broken), 0);
    // The writer reports a link to nowhere as 2060, not as the 2148 that TagListCount gives.
    EXPECT_TRUE(Reported(2060));
}

struct BadStream {
    const char *what;
    Bytes bytes;
};

TEST_P(TagStream, DamagedStreamsFailWithNothingKept)
{
    const bool be = GetParam();
    std::vector<BadStream> cases;
    // The cases cover lengths that are zero, negative (0xfffffff0 is -16) or far beyond the file,
    // a text without its zero, and ids that have no place in a stream. The last one stops after a
    // complete item, without an end item.
    cases.push_back({"string without its zero", Bytes{be, {}}.id("SNAM").i32(0).i32(3).raw("abc", 3).id("\0\0\0\0").i32(0)});
    cases.push_back({"string of length 0", Bytes{be, {}}.id("SNAM").i32(0).i32(0).id("\0\0\0\0").i32(0)});
    cases.push_back({"negative length", Bytes{be, {}}.id("SNAM").i32(0).i32(0xfffffff0u).id("\0\0\0\0").i32(0)});
    cases.push_back({"huge length in a short file", Bytes{be, {}}.id("SNAM").i32(0).i32(0x7fffffff).raw("ab", 3)});
    cases.push_back({"a link", Bytes{be, {}}.id("\1\0\0\0").i32(0).id("\0\0\0\0").i32(0)});
    cases.push_back({"a hole", Bytes{be, {}}.id("\2\0\0\0").i32(0).id("\0\0\0\0").i32(0)});
    cases.push_back({"unknown letter", Bytes{be, {}}.id("QABC").i32(0).id("\0\0\0\0").i32(0)});
    cases.push_back({"no end", Bytes{be, {}}.id("ICNT").i32(1).i32(1)});
    for (BadStream &c : cases) {
        Stream s;
        s.put(c.bytes.b);
        TagItem *list = nullptr;
        EXPECT_EQ(TagListRead(&list, s.f), 0) << c.what;
        EXPECT_EQ(list, nullptr) << c.what;
    }
}

TEST_P(TagStream, EveryCutOfAGoodStreamFailsCleanly)
{
    const std::vector<unsigned char> full = Sample().b;
    // Cuts from 0 to 82 bytes. A cut between two items, such as after the 32 bytes of VPOS, must
    // fail just like one inside an item, since only the end item completes a list. Values read
    // before the cut have to be released, which the teardown checks.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        Stream s;
        s.put(std::vector<unsigned char>(full.begin(), full.begin() + static_cast<long>(cut)));
        TagItem *list = nullptr;
        EXPECT_EQ(TagListRead(&list, s.f), 0) << cut;
        EXPECT_EQ(list, nullptr);
    }
}

TEST_P(TagStream, AStringWithAnInnerZeroKeepsTheTextBeforeIt)
{
    Stream s;
    // The stored length of 5 covers a, b, zero, c, zero, but the text ends after two characters. A
    // block of 5 bytes freed by the length of its text would be given back as 3.
    s.put(Bytes{GetParam(), {}}.id("SNAM").i32(0).i32(5).raw("ab\0c", 5).id("\0\0\0\0").i32(0).b);
    TagItem *list = nullptr;
    ASSERT_EQ(TagListRead(&list, s.f), 1);
    EXPECT_STREQ(reinterpret_cast<char *>(list[0].value), "ab");
    TagListFree(list);  // the teardown checks the freed size matched
}

// Runs each TEST_P once per byte order and puts the order into the test name.
INSTANTIATE_TEST_SUITE_P(ByteOrders, TagStream, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "BigEndian" : "LittleEndian"; });

}  // namespace
