// Error reports, the free-memory query, block helpers and the class-call
// wrappers.
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "core/time_stamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks error reports by having Capture collect the caption and text of each one in g_shown
// instead of letting them reach a user. The Requests fixture empties that list and installs
// Capture before each test, then removes the handler, so reports from one test can't be counted in
// the next. The remaining tests need no fixture and call the memory, block, tag, list and stamp
// helpers directly.
std::vector<std::pair<std::string, std::string>> g_shown;

void Capture(const char *caption, const char *text)
{
    g_shown.emplace_back(caption, text);
}

class Requests : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_shown.clear();
        VnSetRequestHandler(Capture);
    }
    void TearDown() override { VnSetRequestHandler(nullptr); }
};

TEST_F(Requests, AReportShowsCaptionPositionAndFormattedText)
{
    EXPECT_EQ(SetErrorPos("resio\\vniff", 120), 0);
    EXPECT_EQ(ShowError(2106, "-q"), 0);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].first, "Vorn Error");
    EXPECT_EQ(g_shown[0].second, "Position: \nresio\\vniff 120\nUnknown word -q");
    EXPECT_STREQ(ErrorPosFile(), "resio\\vniff");
}

// The message text is the last line of the report, so it is cut out after the last newline. Its
// 199 characters include the message's own words: "Unknown word " takes 13, which leaves 186 of
// the 500 w's.
TEST_F(Requests, LongTextsAndPathsAreCutNotOverflowed)
{
    std::string longPath(300, 'p');
    std::string longWord(500, 'w');
    SetErrorPos(longPath.c_str(), 1);
    ShowError(2106, longWord.c_str());
    EXPECT_EQ(std::string(ErrorPosFile()).size(), 79u);
    ASSERT_EQ(g_shown.size(), 1u);
    std::string body = g_shown[0].second;
    std::string text = body.substr(body.rfind('\n') + 1);
    EXPECT_EQ(text.size(), 199u);

    VnWinErrPos("oops\\builtin", 7);
    VnWinError("%s", longWord.c_str());
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_LT(g_shown[1].second.size(), 300u);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(g_shown[1].second.rfind("oops\\builtin(7): www", 0), 0u);
}

TEST(MemoryQuery, WithoutTheKernelFigureTheEnvironmentOrTheDefaultDecides)
{
    // The flag is global to the program, so it is put back at the end for the tests that follow.
    int saved = g_isWindowsNT;
    g_isWindowsNT = 0;
    unsetenv("VNAVAILMEM");
    EXPECT_EQ(MemAvail(8), 33554432);
    setenv("VNAVAILMEM", "1000000", 1);
    EXPECT_EQ(MemAvail(8), 1000000);
    unsetenv("VNAVAILMEM");
    g_isWindowsNT = 1;
    EXPECT_GT(MemAvail(8), 0);
    EXPECT_GT(MemAvail(0x20), 0);
    g_isWindowsNT = saved;
}

TEST(Blocks, ClearCountsWidthTimesHeightWithFlag2)
{
    unsigned char b[16];
    std::fill(b, b + 16, 0xff);
    // With flag 2 the size holds two 16-bit halves that are multiplied: 4 * 3 = 12 bytes, so b[11]
    // is cleared and b[12] keeps 0xff. With flag 0 the 7 below is a plain byte count.
    MemClear(b, (4u << 16) | 3u, 2);
    EXPECT_EQ(b[11], 0);
    EXPECT_EQ(b[12], 0xff);
    std::fill(b, b + 16, 0xff);
    MemClear(b, 7, 0);
    EXPECT_EQ(b[6], 0);
    EXPECT_EQ(b[7], 0xff);
    unsigned char c[16] = {};
    EXPECT_EQ(MemCopy("abcdef", c, 6), 6u);
    EXPECT_STREQ(reinterpret_cast<char *>(c), "abcdef");
}

TEST(Blocks, SwapsReverseTheBytes)
{
    EXPECT_EQ(Swap16(0x1122), 0x2211);
    EXPECT_EQ(Swap32(0x11223344u), 0x44332211u);
}

TEST(ClassCalls, PairsArePackedUpToTheEndingTagAndAtMost49)
{
    ArgTag tags[classcalls::kMaxPairs];
    int cell = 5;
    classcalls::PackTags(tags, 10, &cell, 13, -1, 0, 99);
    EXPECT_EQ(tags[0].tag, 10u);
    EXPECT_EQ(tags[0].value, reinterpret_cast<uintptr_t>(&cell));
    EXPECT_EQ(tags[1].value, static_cast<uintptr_t>(-1));
    EXPECT_EQ(tags[2].tag, 0u);
    EXPECT_EQ(tags[2].value, 0u);  // the value after the ending tag is not taken
}

TEST(ClassCalls, ListHelpersCountAndFindByName)
{
    VnList list;
    VnNewList(&list);
    char a[] = "a", b[] = "b";
    VnNode na{}, nb{};
    na.name = a;
    nb.name = b;
    VnAddTail(&list, &na);
    VnAddTail(&list, &nb);
    EXPECT_EQ(ListCount(&list), 2);
    EXPECT_EQ(ListIndexOfName(&list, "b"), 1);
    EXPECT_EQ(ListIndexOfName(&list, "a"), 0);
    // An unknown name also gives 0, the index of the first node, so 0 alone doesn't prove that the
    // name is in the list.
    EXPECT_EQ(ListIndexOfName(&list, "zz"), 0);
}

TEST(Stamps, UniqueStampsGrowByOneAndTimeStampsCountWithinTheSecond)
{
    long s1, n1, s2, n2;
    UniqueStamp(&s1, &n1);
    UniqueStamp(&s2, &n2);
    EXPECT_EQ(n2, n1 + 1);
    EXPECT_GE(s2, s1);
    long t1, c1, t2, c2;
    TimeStamp(&t1, &c1);
    TimeStamp(&t2, &c2);
    // The clock may pass into a new second between the two calls, and then the count starts again
    // at 0.
    if (t1 == t2) {
        EXPECT_EQ(c2, c1 + 1);
    } else {
        EXPECT_EQ(c2, 0);
    }
}

}  // namespace
