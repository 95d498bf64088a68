// The ByteRun1 packer: the byte streams of hand-made rows, and rows of
// every kind packed and unpacked again within the packed-size limit.
#include "pictures/byte_run1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Packs one row and checks the pointer contract on the way: the source ends just behind the row,
// the target moves by the returned count, and that count stays within PackedRowLimit. Callers
// therefore need no limit check of their own.
Bytes Pack(const Bytes &row)
{
    // The 16 spare bytes keep a packer that runs slightly over the limit inside this buffer, so
    // the expectation below reports it.
    Bytes out(static_cast<size_t>(PackedRowLimit(int(row.size()))) + 16, 0xEE);
    const uint8_t *src = row.data();
    uint8_t *dst = out.data();
    const int n = PackRow(&src, &dst, int(row.size()));
    EXPECT_EQ(src, row.data() + row.size());
    EXPECT_EQ(dst, out.data() + n);
    EXPECT_LE(n, PackedRowLimit(int(row.size())));
    out.resize(static_cast<size_t>(n));
    return out;
}

// Decodes the packed bytes; empty when the stream is malformed.
Bytes Unpack(const Bytes &packed)
{
    Bytes out;
    for (size_t i = 0; i < packed.size();) {
        // The control byte is signed: 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats the
        // next byte 1 - n times, and -128 yields nothing. 0xFD is -3, so four copies.
        const int n = static_cast<int8_t>(packed[i++]);
        if (n >= 0) {
            if (i + size_t(n) + 1 > packed.size())
                return {};
            out.insert(out.end(), packed.begin() + long(i), packed.begin() + long(i) + n + 1);
            i += size_t(n) + 1;
        } else if (n != -128) {
            if (i >= packed.size())
                return {};
            out.insert(out.end(), size_t(-n + 1), packed[i++]);
        }
    }
    return out;
}

Bytes Repeat(size_t n, uint8_t b) { return Bytes(n, b); }

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ByteRun1, HandMadeRowsPackToTheirByteStreams)
{
    // 0x81 is -127, a run of 128, the longest possible; 0xB9 is -71, the remaining 72.
    const struct {
        const char *what;
        Bytes row, packed;
    } cases[] = {
        {"one byte", {9}, {0x00, 9}},
        {"four equal bytes", {1, 1, 1, 1}, {0xFD, 1}},
        {"three different bytes", {1, 2, 3}, {0x02, 1, 2, 3}},
        {"a pair at the start, then a literal", {1, 1, 2}, {0xFF, 1, 0x00, 2}},
        {"a pair after a literal stays literal", {1, 2, 2}, {0x02, 1, 2, 2}},
        {"three equal after a literal become a run", {5, 1, 1, 1}, {0x00, 5, 0xFE, 1}},
        {"200 equal bytes: 128 then 72", Repeat(200, 7), {0x81, 7, 0xB9, 7}},
        {"129 equal bytes: 128 then a single", Repeat(129, 4), {0x81, 4, 0x00, 4}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Pack(c.row), c.packed) << c.what;
}

TEST(ByteRun1, LongLiteralsSplitAt128Bytes)
{
    Bytes row(300);
    // Neighbouring bytes differ by at least 6, so the row holds no run.
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = uint8_t(i * 7 % 251 + (i & 1));
    const Bytes packed = Pack(row);
    // Literals of 128, 128 and 44 bytes, each behind one control byte, at offsets 0, 129 and 258.
    ASSERT_EQ(packed.size(), 300u + 3u);
    EXPECT_EQ(packed[0], 127);
    EXPECT_EQ(packed[129], 127);
    EXPECT_EQ(packed[258], 300 - 256 - 1);
    EXPECT_EQ(Unpack(packed), row);
}

TEST(ByteRun1, EveryKindOfRowUnpacksToItselfWithinTheLimit)
{
    // The fixed seed gives the same rows on each run.
    std::mt19937 random(20);
    std::vector<Bytes> rows = {
        Join({Repeat(127, 3), Repeat(2, 9), Repeat(130, 3)}),
        Join({{1, 2, 3}, Repeat(128, 0), {4}, Repeat(129, 0)}),
        Join({Repeat(1, 1), Repeat(127, 2), Repeat(1, 3)}),
    };
    for (int n = 0; n < 400; ++n) {
        // At least one byte long, so the empty result of a malformed stream cannot pass for the
        // row.
        Bytes row(size_t(1 + random() % 700));
        const unsigned alphabet = 1 + random() % 4;  // few values make runs
        for (uint8_t &b : row)
            b = uint8_t(random() % alphabet);
        rows.push_back(row);
    }
    for (const Bytes &row : rows)
        EXPECT_EQ(Unpack(Pack(row)), row) << row.size();
}

}  // namespace
