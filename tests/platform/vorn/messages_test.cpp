// The catalogue never gives null, and sized frees are checked.
#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Looks up catalogue texts and watches the allocator's counters around a free with a wrong size.
TEST(Catalogue, KnownNumbersHaveTextsAndUnknownOnesNameTheNumber)
{
    EXPECT_STREQ(GetString(nullptr, 2058), "Not enough memory");
    const char *a = GetString(nullptr, 31337);
    const char *b = GetString(nullptr, 31339);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(std::string(a).find("31337"), std::string::npos);
    EXPECT_NE(std::string(b).find("31339"), std::string::npos);
    EXPECT_NE(std::string(a).find("31337"), std::string::npos) << "a second lookup must not overwrite the first";
}

TEST(Memory, AFreeWithAnotherSizeIsReportedAndStillReleases)
{
    size_t blocks0, bytes0, bad0;
    // The counters cover the whole process, so the test compares with their starting values.
    VnMemUsage(&blocks0, &bytes0, &bad0);
    void *p = AllocMem(64, VN_MEM_CLEAR);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<unsigned char *>(p)[63], 0);
    // Allocated with 64 and freed as 32. The byte count still returns to its start, so the release
    // goes by the real size.
    VnFree("test", 1, p, 32);
    size_t blocks1, bytes1, bad1;
    VnMemUsage(&blocks1, &bytes1, &bad1);
    EXPECT_EQ(bad1, bad0 + 1);
    EXPECT_EQ(blocks1, blocks0);
    EXPECT_EQ(bytes1, bytes0);
}

TEST(Memory, AnImpossibleSizeGivesNull)
{
    EXPECT_EQ(AllocMem(SIZE_MAX, 0), nullptr);
}

}  // namespace
