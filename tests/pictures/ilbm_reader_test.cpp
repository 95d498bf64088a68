// ILBM pictures as ppmtoilbm writes them, texel for texel as ilbmtoppm
// decodes them, and hand-made files for the IFF structure (pads, PROP in
// LIST, bounds), the body (ByteRun1, masks, widths at the scratch
// buffer's limit) and the colour schemes (colour map, half-brite,
// hold-and-modify control bits, deep pictures, pixel aspect).
#include "tests/support/picture_files.h"

#include "pictures/byte_run1.h"
#include "pictures/picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// ---- ByteRun1 ---------------------------------------------------------------

TEST(UnpackByteRun1, WritesExactlyTheDestinationAndNoMore)
{
    // By ByteRun1's rule a control byte n below 128 copies the next n + 1 bytes, one above 128
    // repeats the next byte 257 - n times, and 128 does nothing: 0xfd is 253, so 0x07 is written
    // four times. A step that would overrun either side writes nothing of itself. In oneTooMany
    // the literal 5 is kept, then 0xfe asks for three bytes where two are left; in sourceEnds 0x03
    // asks for four bytes and two follow.
    const struct {
        const char *name;
        // Packed strings with a zero byte need the explicit length, since a plain literal would
        // stop at it.
        std::string packed;
        int want;          // destination bytes asked for
        int result;
        std::string made;  // what was written
    } cases[] = {
        {"literal", std::string("\x02\x01\x02\x03", 4), 3, 0, "\x01\x02\x03"},
        {"replicate", std::string("\xfd\x07", 2), 4, 0, "\x07\x07\x07\x07"},
        {"noOperationThenRun", std::string("\x80\xff\x09", 3), 2, 0, "\x09\x09"},
        {"oneTooMany", std::string("\x00\x05\xfe\x06", 4), 3, 1, "\x05"},
        {"sourceEnds", std::string("\x03\x01\x02", 3), 4, 1, ""},
    };
    for (const auto &c : cases) {
        uint8_t out[8] = {};
        const uint8_t *from = reinterpret_cast<const uint8_t *>(c.packed.data());
        // The call moves both pointers forward, so to - out is the number of bytes written, even
        // when it fails part way.
        uint8_t *to = out;
        EXPECT_EQ(UnpackByteRun1(&from, &to, int(c.packed.size()), c.want), c.result) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char *>(out), size_t(to - out)), c.made) << c.name;
    }
}

// ---- tool-made files --------------------------------------------------------

struct ToolCase {
    const char *name;
    const char *make;  // from src.ppm to t.iff
    int depth;
    // 8 leaves the reference as it is; 4 clears the low half of each channel, so that 0xF7 is
    // compared as 0xF0.
    int keptBits;  // the reference's channels cut to this many high bits
};

class IlbmTools : public PictureFiles, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(IlbmTools, EveryTexelIsWhatIlbmtoppmDecodes)
{
    const ToolCase &c = GetParam();
    // A width of 23 is no multiple of 16, so each plane row ends in padding bits: 32 bits are
    // stored for 23 pixels.
    WritePpmFile(dir.file("src.ppm"), GradientPicture(23, 13));
    ASSERT_TRUE(RunTool(dir.path(), c.make)) << c.make;
    ASSERT_TRUE(RunTool(dir.path(), "ilbmtoppm t.iff > ref.ppm"));
    RgbPicture want;
    ASSERT_TRUE(ReadPpmFile(dir.file("ref.ppm"), &want));
    for (uint8_t &v : want.rgb)
        v = uint8_t(v >> (8 - c.keptBits) << (8 - c.keptBits));
    Picture *p = Load("t.iff");
    // The assertion ends the test here, before the null pointer would be read below.
    ASSERT_NE(p, nullptr) << ShownText();
    EXPECT_EQ(p->depth, c.depth);
    EXPECT_EQ(p->format, PICTURE_ILBM);
    EXPECT_EQ(FirstDifference(PictureTexels(p), want), "");
    FreePicture(p);
}

// The last argument names each test after its case. GoogleTest takes letters, digits and
// underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Files, IlbmTools,
    ::testing::Values(ToolCase{"deep24", "ppmtoilbm -24force src.ppm > t.iff", 24, 8},
                      ToolCase{"colourMap8", "pnmquant 256 src.ppm | ppmtoilbm -maxplanes 8 > t.iff", 8, 8},
                      ToolCase{"colourMap4", "pnmquant 16 src.ppm | ppmtoilbm -maxplanes 4 > t.iff", 4, 8},
                      ToolCase{"uncompressed", "pnmquant 256 src.ppm | ppmtoilbm -nocompress -maxplanes 8 > t.iff",
                               8, 8},
                      // Hold-and-modify keeps four bits a channel: 0 to 240.
                      ToolCase{"holdAndModify", "ppmtoilbm -hamforce src.ppm > t.iff", 6, 4}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- hand-made files --------------------------------------------------------

std::string Be(uint32_t v, int bytes)
{
    // Highest byte first, as IFF stores its numbers: Be(0x0102, 2) gives 01 02. Bits above the
    // asked width are dropped without notice.
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s += char((v >> (8 * i)) & 0xFF);
    return s;
}

std::string Chunk(const std::string &id, const std::string &data)
{
    // The length counts the data without the pad byte. "abc" is stored with length 3 followed by
    // one zero byte, 12 bytes in all with the id and length.
    return id + Be(uint32_t(data.size()), 4) + data + (data.size() & 1 ? std::string(1, '\0') : "");
}
std::string Group(const std::string &id, const std::string &type, const std::string &chunks)
{
    // A group is a chunk whose data starts with a four-letter type, so its length covers the type
    // and the chunks inside, and groups nest by passing one as the chunks of another.
    return Chunk(id, type + chunks);
}

std::string Bmhd(int width, int height, int planes, int masking = 0, int compression = 0)
{
    // The header must come to 20 bytes: 2 + 2 for the size, 4 for the position, one each for
    // planes, masking and compression, and 9 zero bytes for the remaining fields.
    return Chunk("BMHD", Be(uint32_t(width), 2) + Be(uint32_t(height), 2) + Be(0, 4) + char(planes) +
                             char(masking) + char(compression) + std::string(9, '\0'));
}

// The uncompressed body of a picture whose pixel (x, y) is value(x, y),
// with an all-ones mask plane when asked.
std::string Body(int width, int height, int planes, const std::function<uint32_t(int, int)> &value, bool mask = false)
{
    // Bytes in one plane row, rounded up to a multiple of two: width 2 takes 2 bytes, 17 takes 4,
    // 4080 takes 510.
    const int r = ((width + 15) >> 3) & ~1;
    std::string body;
    // Planes are interleaved by row: row 0 of plane 0, row 0 of plane 1 and so on, the mask row
    // last, then row 1.
    for (int y = 0; y < height; ++y)
        for (int k = 0; k < planes + (mask ? 1 : 0); ++k) {
            std::string row(size_t(r), '\0');
            // Plane k collects bit k of every value, the leftmost pixel in the highest bit of its
            // byte. The value is widened to 64 bits because 33 planes shift by as much as 32,
            // which is undefined for a 32-bit type.
            for (int x = 0; x < width; ++x)
                if (k == planes || (uint64_t{value(x, y)} >> k) & 1)
                    row[size_t(x >> 3)] = char(row[size_t(x >> 3)] | (0x80 >> (x & 7)));
            body += row;
        }
    return Chunk("BODY", body);
}

std::string Cmap(int count)
{
    // Entry 3 is (24, 231, 3), so a wrong index or swapped channels show in the result. Beyond 32
    // entries the first channel would wrap back to 0.
    std::string c;
    for (int i = 0; i < count; ++i)
        c += std::string{char(i * 8), char(255 - i * 8), char(i)};
    return Chunk("CMAP", c);
}

std::string Camg(uint32_t mode) { return Chunk("CAMG", Be(mode, 4)); }

std::string Ilbm(const std::string &chunks) { return Group("FORM", "ILBM", chunks); }

using IlbmBytes = PictureFiles;

TEST_F(IlbmBytes, TheStructureOfTheFileIsFollowed)
{
    // The pixels take the indices 0, 1, 2, 3 in reading order, so the wanted picture is simply the
    // first four colours of Cmap.
    auto index = [](int x, int y) { return uint32_t(x + 2 * y); };
    const std::string body = Body(2, 2, 2, index);
    const RgbPicture want{2, 2, {0, 255, 0, 8, 247, 1, 16, 239, 2, 24, 231, 3}};
    // Every case must give the same picture by another route. In propInList the form carries just
    // the body and takes its header and colours from the PROP. In packed, 01 40 00 is row 0 of
    // plane 0 with pixel 1 set, ff 00 the two zero bytes of plane 1, then 01 40 00 and 01 c0 00
    // make row 1 with the indices 2 and 3.
    const struct {
        const char *name;
        std::string file;
    } cases[] = {
        {"plain", Ilbm(Bmhd(2, 2, 2) + Cmap(4) + body)},
        // An odd chunk the reader does not know, skipped with its pad byte.
        {"oddChunkBefore", Ilbm(Bmhd(2, 2, 2) + Chunk("ANNO", "abc") + Cmap(4) + body)},
        {"propInList", Group("LIST", "ILBM", Group("PROP", "ILBM", Bmhd(2, 2, 2) + Cmap(4)) + Ilbm(body))},
        {"formInsideAnotherForm",
         Group("LIST", "ILBM", Group("FORM", "ANIM", Ilbm(Bmhd(2, 2, 2) + Cmap(4) + body)))},
        {"packed", Ilbm(Bmhd(2, 2, 2, 0, 1) + Cmap(4) +
                        Chunk("BODY", std::string("\x01\x40\x00\xff\x00\x01\x40\x00\x01\xc0\x00", 11)))},
        {"masked", Ilbm(Bmhd(2, 2, 2, 1) + Cmap(4) + Body(2, 2, 2, index, true))},
    };
    for (const auto &c : cases) {
        // Messages of an earlier case would otherwise appear in this one's failure text.
        Shown().clear();
        Write("t.iff", c.file);
        RgbPicture t;
        ASSERT_TRUE(Texels("t.iff", &t)) << c.name << ": " << ShownText();
        EXPECT_EQ(FirstDifference(t, want), "") << c.name;
    }
}

TEST_F(IlbmBytes, BrokenAndUnreadableFilesFailWithTheirMessage)
{
    auto zero = [](int, int) { return 0u; };
    // Some cases rest on exact sizes. The shortBody picture needs two rows of 2 bytes and gets 2
    // bytes in total. The truncated file is cut at 40 bytes, right after the 12 bytes of the FORM
    // head and the 28 of the BMHD chunk, while the FORM length still counts the body. The files
    // expecting 2026 are well formed, but their plane count fits no colour scheme.
    const struct {
        const char *name;
        std::string file;
        int message;
    } cases[] = {
        {"bodyBeforeHeader", Ilbm(Body(2, 1, 1, zero) + Bmhd(2, 1, 1)), 2044},
        {"noBody", Ilbm(Bmhd(2, 1, 1) + Cmap(2)), 2044},
        {"compression2", Ilbm(Bmhd(2, 1, 1, 0, 2) + Body(2, 1, 1, zero)), 2044},
        {"noPlanes", Ilbm(Bmhd(2, 1, 0) + Chunk("BODY", "")), 2044},
        {"33Planes", Ilbm(Bmhd(2, 1, 33) + Body(2, 1, 33, zero)), 2044},
        {"shortBody", Ilbm(Bmhd(2, 2, 1) + Chunk("BODY", "\x01\x02")), 2044},
        {"propAfterAForm",
         Group("LIST", "ILBM",
               Group("FORM", "XXXX", Chunk("ABCD", "")) + Group("PROP", "ILBM", Bmhd(2, 1, 1)) +
                   Ilbm(Cmap(2) + Body(2, 1, 1, zero))),
         2044},
        {"fourBytesLeft", Group("FORM", "ILBM", Bmhd(2, 1, 1) + "abcd"), 2044},
        {"chunkBeyondItsForm", Ilbm(Bmhd(2, 1, 1)) + Body(2, 1, 1, zero), 2044},
        {"truncated", Ilbm(Bmhd(2, 1, 1) + Body(2, 1, 1, zero)).substr(0, 40), 2044},
        {"paletteDeeperThan8", Ilbm(Bmhd(1, 1, 9) + Cmap(4) + Body(1, 1, 9, zero)), 2026},
        {"deep27", Ilbm(Bmhd(1, 1, 27) + Body(1, 1, 27, zero)), 2026},
        {"holdAndModifyOf2Planes", Ilbm(Bmhd(1, 1, 2) + Camg(0x800) + Cmap(4) + Body(1, 1, 2, zero)), 2026},
    };
    for (const auto &c : cases) {
        // Without this a message left by the case before could satisfy Reported.
        Shown().clear();
        Write("t.iff", c.file);
        int code = 0;
        EXPECT_EQ(Load("t.iff", &code), nullptr) << c.name;
        EXPECT_EQ(code, PICTURE_LOAD_FAILED) << c.name;
        EXPECT_TRUE(Reported(c.message)) << c.name << ": " << ShownText();
    }
}

TEST_F(IlbmBytes, RowsUpTo4064PixelsFitTheScratchBuffer)
{
    auto zero = [](int, int) { return 0u; };
    // 4064 pixels take 508 bytes: three runs of 128 (0x81 is 129, 257 - 129) and one of 124
    // (0x85).
    Write("4064.iff", Ilbm(Bmhd(4064, 1, 1, 0, 1) + Cmap(2) + Chunk("BODY", std::string("\x81\x00\x81\x00\x81\x00\x85\x00", 8))));
    // 4080 is the next multiple of 16, and its row of 510 bytes must already be refused.
    Write("4080.iff", Ilbm(Bmhd(4080, 1, 1) + Cmap(2) + Body(4080, 1, 1, zero)));
    RgbPicture t;
    EXPECT_TRUE(Texels("4064.iff", &t)) << ShownText();
    EXPECT_EQ(t.width, 4064);
    EXPECT_EQ(Load("4080.iff"), nullptr);
    EXPECT_TRUE(Reported(2044)) << ShownText();
}

TEST_F(IlbmBytes, ColourSchemesGiveTheirColours)
{
    // Hold-and-modify, six planes: palette entry 0 is (0x37, 0x9a, 0xf0).
    const std::string ham6Palette = Chunk("CMAP", std::string("\x37\x9a\xf0\x10\x20\x30", 6));
    // 0x25: red := 5; 0x13: blue := 3; 0x3f: green := 15; 0x01: entry 1.
    const uint32_t ham6[] = {0x25, 0x13, 0x3f, 0x01};
    // Eight planes: 0x85 red, 0x43 blue, 0xc1 green, data of six bits.
    const uint32_t ham8[] = {0x85, 0x43, 0xc1, 0x01};
    // Six-plane pixels hold two control bits above four data bits, scaled by 16: 0x25 sets red to
    // 5 * 16 = 80 and keeps green and blue of entry 0, cut to 0x90 and 0xf0. With eight planes the
    // data has six bits, scaled by 4: red is 5 * 4 = 20 and 0x9a is cut to 0x98. Half brightness
    // rounds down, 247 to 123. In deep12 the lowest four bits are red, so 0x0F1 gives (16, 240,
    // 0), and full intensity is 240, not 255.
    const struct {
        const char *name;
        std::string file;
        RgbPicture want;
    } cases[] = {
        {"holdAndModify6", Ilbm(Bmhd(4, 1, 6) + Camg(0x800) + ham6Palette + Body(4, 1, 6, [&](int x, int) {
                                    return ham6[x];
                                })),
         {4, 1, {80, 0x90, 0xf0, 80, 0x90, 48, 80, 240, 48, 16, 32, 48}}},
        {"holdAndModify8", Ilbm(Bmhd(4, 1, 8) + Camg(0x800) + ham6Palette + Body(4, 1, 8, [&](int x, int) {
                                    return ham8[x];
                                })),
         {4, 1, {20, 0x98, 0xf0, 20, 0x98, 12, 20, 4, 12, 16, 32, 48}}},
        // Half-brite: index 0x21 is entry 1 at half brightness.
        {"halfBrite", Ilbm(Bmhd(2, 1, 6) + Camg(0x80) + Cmap(32) + Body(2, 1, 6, [](int x, int) {
                               return x ? 0x21u : 0x01u;
                           })),
         {2, 1, {8, 247, 1, 4, 123, 0}}},
        // A colour map of 16 on five planes: the other 16 entries are black.
        {"shortColourMap", Ilbm(Bmhd(2, 1, 5) + Cmap(16) + Body(2, 1, 5, [](int x, int) {
                                   return x ? 17u : 15u;
                               })),
         {2, 1, {120, 135, 15, 0, 0, 0}}},
        // Twelve planes without a colour map: four bits a channel.
        {"deep12", Ilbm(Bmhd(3, 1, 12) + Body(3, 1, 12, [](int x, int) {
                           return x == 0 ? 0u : x == 1 ? 0x0F1u : 0xFFFu;
                       })),
         {3, 1, {0, 0, 0, 16, 240, 0, 240, 240, 240}}},
    };
    for (const auto &c : cases) {
        Shown().clear();
        Write("t.iff", c.file);
        RgbPicture t;
        ASSERT_TRUE(Texels("t.iff", &t)) << c.name << ": " << ShownText();
        EXPECT_EQ(FirstDifference(t, c.want), "") << c.name;
    }
}

TEST_F(IlbmBytes, TheViewModeGivesThePixelAspect)
{
    // 0x8000 doubles the aspect, 0x0004 halves it, and both together cancel out.
    const struct {
        uint32_t mode;
        double aspect;
    } cases[] = {{0x8004, 1.0}, {0x8000, 2.0}, {0x0004, 0.5}, {0, 1.0}};
    for (const auto &c : cases) {
        Write("t.iff", Ilbm(Bmhd(1, 1, 1) + Camg(c.mode) + Cmap(2) + Body(1, 1, 1, [](int, int) { return 1u; })));
        Picture *p = Load("t.iff");
        ASSERT_NE(p, nullptr) << ShownText();
        // Exact comparison works because 0.5, 1 and 2 have exact binary forms.
        EXPECT_EQ(p->pixelAspect, c.aspect) << std::hex << c.mode;
        EXPECT_EQ(p->viewMode, c.mode);
        FreePicture(p);
    }
}

}  // namespace
