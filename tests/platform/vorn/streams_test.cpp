// Typed streams: numbers go out and come back in either byte order; a
// short stream fails the read.
#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Writes typed arrays through the Vn stream calls into a temporary file, then checks the raw bytes
// or reads them back with the matching calls. The helper struct owns the file, and its bytes()
// takes the current position as the length, so it has to be called straight after the last write;
// it leaves the file rewound for the reads that follow. The byte order is state outside the
// stream, so tests that switch it to 0 put it back to 1.
struct TmpStream {
    FILE *f = std::tmpfile();
    ~TmpStream() { std::fclose(f); }
    std::vector<unsigned char> bytes()
    {
        std::fflush(f);
        long end = std::ftell(f);
        std::vector<unsigned char> out(static_cast<size_t>(end));
        std::rewind(f);
        EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
        std::rewind(f);
        return out;
    }
};

class Streams : public ::testing::TestWithParam<int> {
protected:
    // Runs even when an ASSERT has ended the test early, so the foreign order does not reach the
    // next test.
    void TearDown() override { VnSetNative(1); }
};

TEST_P(Streams, EveryElementTypeRoundTrips)
{
    VnSetNative(GetParam());
    TmpStream s;
    int8_t i8[3] = {1, -2, 3};
    int16_t i16[2] = {0x1122, -3};
    int32_t i32[2] = {0x11223344, -70000};
    double f64[2] = {1.5, -2.25e10};
    double v3[6] = {1, 2, 3, 4, 5, 6};
    unsigned char c4[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(VnWriteI8(i8, 3, s.f));
    ASSERT_TRUE(VnWriteI16(i16, 2, s.f));
    ASSERT_TRUE(VnWriteI32(i32, 2, s.f));
    ASSERT_TRUE(VnWriteF64(f64, 2, s.f));
    ASSERT_TRUE(VnWriteV3(v3, 2, s.f));
    ASSERT_TRUE(VnWriteC4(c4, 2, s.f));
    // 3 x 1, 2 x 2, 2 x 4, 2 x 8, 2 x 3 x 8 and 2 x 4 bytes make 87, so nothing is padded between
    // the arrays.
    EXPECT_EQ(s.bytes().size(), 3u + 4 + 8 + 16 + 48 + 8);
    EXPECT_EQ(i16[0], 0x1122);  // the writer leaves the caller's data alone

    int8_t ri8[3];
    int16_t ri16[2];
    int32_t ri32[2];
    double rf64[2], rv3[6];
    unsigned char rc4[8];
    ASSERT_TRUE(VnReadI8(ri8, 3, s.f));
    ASSERT_TRUE(VnReadI16(ri16, 2, s.f));
    ASSERT_TRUE(VnReadI32(ri32, 2, s.f));
    ASSERT_TRUE(VnReadF64(rf64, 2, s.f));
    ASSERT_TRUE(VnReadV3(rv3, 2, s.f));
    ASSERT_TRUE(VnReadC4(rc4, 2, s.f));
    EXPECT_EQ(std::memcmp(ri8, i8, 3), 0);
    EXPECT_EQ(std::memcmp(ri16, i16, 4), 0);
    EXPECT_EQ(std::memcmp(ri32, i32, 8), 0);
    EXPECT_EQ(std::memcmp(rf64, f64, 16), 0);
    EXPECT_EQ(std::memcmp(rv3, v3, 48), 0);
    EXPECT_EQ(std::memcmp(rc4, c4, 8), 0);
    // The reads above used up all 87 bytes, so one more meets the end of the file.
    EXPECT_FALSE(VnReadI8(ri8, 1, s.f));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, Streams, ::testing::Values(1, 0));

TEST(StreamOrder, ForeignOrderReversesNumbersButNotBytesOrColours)
{
    TmpStream s;
    VnSetNative(0);
    int32_t word = 0x11223344;
    int16_t half = 0x5566;
    unsigned char colour[4] = {1, 2, 3, 4};
    ASSERT_TRUE(VnWriteI32(&word, 1, s.f));
    ASSERT_TRUE(VnWriteI16(&half, 1, s.f));
    ASSERT_TRUE(VnWriteC4(colour, 1, s.f));
    ASSERT_TRUE(VnWrite("ab", 2, s.f));
    VnSetNative(1);
    // On a little-endian host the foreign order is big-endian.
    EXPECT_EQ(s.bytes(), (std::vector<unsigned char>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 1, 2, 3, 4, 'a', 'b'}));
}

TEST(StreamOrder, ATruncatedElementFailsTheRead)
{
    TmpStream s;
    // Three bytes are one short of an int32_t and 21 short of the 24 bytes of a vector.
    ASSERT_TRUE(VnWrite("\x01\x02\x03", 3, s.f));
    std::rewind(s.f);
    int32_t word;
    EXPECT_FALSE(VnReadI32(&word, 1, s.f));
    double v[3];
    std::rewind(s.f);
    EXPECT_FALSE(VnReadV3(v, 1, s.f));
}

TEST(StreamOrder, SwapReversesFourBytesWhateverTheFlag)
{
    unsigned char b[4] = {0x11, 0x22, 0x33, 0x44};
    VnSetNative(0);
    VnSwap(b, 4);
    VnSetNative(1);
    EXPECT_EQ(b[0], 0x44);
    EXPECT_EQ(b[3], 0x11);
    // This time the flag is 1; the second reversal brings back the first order.
    VnSwap(b, 4);
    EXPECT_EQ(b[0], 0x11);
}

}  // namespace
