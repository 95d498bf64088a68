// BMP pictures as netpbm and ImageMagick write them, texel for texel as
// those tools decode them, and hand-made files for the byte cases: the
// 16- and 32-bit pixel layouts, RLE8 pads, deltas and runs that overrun,
// truncated files, and the headers that are refused.
#include "tests/support/picture_files.h"

#include "pictures/picture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// ---- tool-made files --------------------------------------------------------

struct ToolCase {
    const char *name;
    const char *make;       // from src.ppm to t.bmp
    const char *reference;  // from t.bmp to ref.ppm
    int bits;
    uint32_t compression;
};

const char *const kNetpbm = "bmptopnm t.bmp | ppmtoppm > ref.ppm";
const char *const kMagick = "convert t.bmp -depth 8 ppm:ref.ppm";

class BmpTools : public PictureFiles, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(BmpTools, EveryTexelIsWhatTheToolsDecode)
{
    const ToolCase &c = GetParam();
    WritePpmFile(dir.file("src.ppm"), GradientPicture(23, 13));
    ASSERT_TRUE(RunTool(dir.path(), c.make)) << c.make;
    ASSERT_TRUE(RunTool(dir.path(), c.reference)) << c.reference;
    RgbPicture want, got;
    ASSERT_TRUE(ReadPpmFile(dir.file("ref.ppm"), &want));
    Picture *p = Load("t.bmp");
    ASSERT_NE(p, nullptr) << ShownText();
    EXPECT_EQ(p->depth, c.bits);
    EXPECT_EQ(p->viewMode, c.compression);
    EXPECT_EQ(p->format, PICTURE_BMP);
    EXPECT_EQ(p->pixelAspect, 1.0);
    EXPECT_EQ(FirstDifference(PictureTexels(p), want), "");
    FreePicture(p);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BmpTools,
    ::testing::Values(ToolCase{"ppmtobmp24", "ppmtobmp -bpp 24 src.ppm > t.bmp", kNetpbm, 24, 0},
                      ToolCase{"ppmtobmp8", "pnmquant 256 src.ppm | ppmtobmp -bpp 8 > t.bmp", kNetpbm, 8, 0},
                      ToolCase{"ppmtobmp4", "pnmquant 16 src.ppm | ppmtobmp -bpp 4 > t.bmp", kNetpbm, 4, 0},
                      ToolCase{"ppmtobmp1", "pnmquant 2 src.ppm | ppmtobmp -bpp 1 > t.bmp", kNetpbm, 1, 0},
                      ToolCase{"bmp3rle8",
                               "pnmquant 256 src.ppm > q.ppm && convert q.ppm -type Palette -compress RLE BMP3:t.bmp",
                               kMagick, 8, 1},
                      ToolCase{"bmp3", "convert src.ppm BMP3:t.bmp", kNetpbm, 24, 0},
                      // ImageMagick marks its 5-5-5 pixels as bit fields without
                      // giving masks; plain 16-bit data is what it holds.
                      ToolCase{"bmp3rgb555",
                               "convert src.ppm -define bmp:subtype=RGB555 BMP3:t.bmp && "
                               "printf '\\000' | dd of=t.bmp bs=1 seek=30 conv=notrunc 2>/dev/null",
                               kNetpbm, 16, 0},
                      ToolCase{"bmp2", "convert src.ppm BMP2:t.bmp", kNetpbm, 24, 0},
                      ToolCase{"bmp2palette", "pnmquant 256 src.ppm > q.ppm && convert q.ppm -type Palette BMP2:t.bmp",
                               kNetpbm, 8, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- hand-made files --------------------------------------------------------

std::string Le(uint32_t v, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s += char((v >> (8 * i)) & 0xFF);
    return s;
}

// A file with the Windows info header; the palette and pixel bytes as
// given, the pixel offset right after the palette.
struct BmpBytes {
    int32_t width = 1, height = 1;
    int bits = 24;
    uint32_t compression = 0, imageSize = 0, coloursUsed = 0;
    uint32_t headerSize = 40;
    std::string palette, pixels;
    bool sizeFieldZero = false;

    std::string File() const
    {
        std::string info = Le(uint32_t(width), 4) + Le(uint32_t(height), 4) + Le(1, 2) + Le(bits, 2) +
                           Le(compression, 4) + Le(imageSize, 4) + Le(0, 4) + Le(0, 4) + Le(coloursUsed, 4) +
                           Le(0, 4);
        if (headerSize == 12)
            info = Le(uint32_t(width), 2) + Le(uint32_t(height), 2) + Le(1, 2) + Le(bits, 2);
        const uint32_t offset = uint32_t(14 + 4 + info.size() + palette.size());
        const uint32_t size = sizeFieldZero ? 0 : uint32_t(offset + pixels.size());
        return "BM" + Le(size, 4) + Le(0, 4) + Le(offset, 4) + Le(headerSize, 4) + info + palette + pixels;
    }
};

std::string Grey(int count)
{
    std::string p;
    for (int i = 0; i < count; ++i)
        p += std::string(3, char(i * 10)) + '\0';
    return p;
}

using BmpBytesTest = PictureFiles;

TEST_F(BmpBytesTest, SixteenBitChannelsWidenToEightBitsAndThirtyTwoBitPixelsKeepTheirs)
{
    BmpBytes b;
    b.bits = 16;
    b.pixels = Le(0x7FFF, 2) + Le(0, 2);
    Write("16.bmp", b.File());
    // 5-bit red 16, green 1, blue 30, and the top bit set: it is not read.
    b.width = 2;
    b.pixels = Le(0xC03E, 2) + Le(0x0421, 2);
    Write("mid.bmp", b.File());
    b.width = 1;
    b.bits = 32;
    b.pixels = std::string("\x0a\x14\x1e\x28", 4);
    Write("32.bmp", b.File());
    b.headerSize = 12;
    b.bits = 16;
    b.pixels = Le(0x7C00, 2) + Le(0, 2);
    Write("os2.bmp", b.File());
    RgbPicture t;
    ASSERT_TRUE(Texels("16.bmp", &t)) << ShownText();
    EXPECT_EQ(FirstDifference(t, {1, 1, {255, 255, 255}}), "");
    ASSERT_TRUE(Texels("mid.bmp", &t)) << ShownText();
    EXPECT_EQ(FirstDifference(t, {2, 1, {131, 8, 246, 8, 8, 8}}), "");
    ASSERT_TRUE(Texels("32.bmp", &t)) << ShownText();
    EXPECT_EQ(FirstDifference(t, {1, 1, {30, 20, 10}}), "");
    ASSERT_TRUE(Texels("os2.bmp", &t)) << "an OS/2 16-bit file has no palette: " << ShownText();
    EXPECT_EQ(FirstDifference(t, {1, 1, {255, 0, 0}}), "");
}

TEST_F(BmpBytesTest, RowsArePaddedToFourBytesAndStoredBottomUp)
{
    BmpBytes b;
    b.width = 3, b.height = 2;
    // Bottom row blue, green, red; top row white, black, grey; 3 bytes pad.
    b.pixels = std::string("\xff\0\0\0\xff\0\0\0\xff\0\0\0" "\xff\xff\xff\0\0\0\x80\x80\x80\0\0\0", 24);
    Write("t.bmp", b.File());
    RgbPicture t;
    ASSERT_TRUE(Texels("t.bmp", &t)) << ShownText();
    EXPECT_EQ(FirstDifference(t, {3, 2, {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 255, 0, 255, 0, 255, 0, 0}}),
              "");
}

TEST_F(BmpBytesTest, AShortPaletteLeavesTheUnusedColoursBlack)
{
    BmpBytes b;
    b.bits = 8, b.width = 2, b.coloursUsed = 2;
    b.palette = Grey(2);
    b.pixels = std::string("\x01\x00\x00\x00", 4);
    Write("t.bmp", b.File());
    Picture *p = Load("t.bmp");
    ASSERT_NE(p, nullptr) << ShownText();
    EXPECT_EQ(p->paletteCount, 256);
    EXPECT_EQ(FirstDifference(PictureTexels(p), {2, 1, {10, 10, 10, 0, 0, 0}}), "");
    FreePicture(p);
}

// RLE8 streams into a 4 x 2 picture of the grey palette.
struct RleCase {
    const char *name;
    std::string data;
    std::vector<uint8_t> texels;  // the top row first; empty: the load fails
};

class BmpRle8 : public PictureFiles, public ::testing::WithParamInterface<RleCase> {};

TEST_P(BmpRle8, DecodesInsideItsBlockAndData)
{
    const RleCase &c = GetParam();
    BmpBytes b;
    b.bits = 8, b.width = 4, b.height = 2, b.compression = 1;
    b.imageSize = uint32_t(c.data.size());
    b.palette = Grey(256);
    b.pixels = c.data;
    Write("t.bmp", b.File());
    int code = 0;
    Picture *p = Load("t.bmp", &code);
    if (c.texels.empty()) {
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(code, PICTURE_LOAD_FAILED);
        EXPECT_TRUE(Reported(2064)) << ShownText();
        FreePicture(p);
        return;
    }
    ASSERT_NE(p, nullptr) << ShownText();
    RgbPicture want{4, 2, {}};
    for (uint8_t v : c.texels)
        want.rgb.insert(want.rgb.end(), 3, uint8_t(v * 10));
    EXPECT_EQ(FirstDifference(PictureTexels(p), want), "");
    FreePicture(p);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BmpRle8,
    ::testing::Values(
        // An absolute run of 3 bytes has a pad byte; one of 4 has none.
        RleCase{"absoluteRuns", std::string("\x00\x03\x01\x02\x03\xEE\x01\x04\x00\x00\x00\x04\x05\x06\x07\x08\x00\x01", 18),
                {5, 6, 7, 8, 1, 2, 3, 4}},
        // A delta of no columns and one row moves from the bottom row's third
        // texel to the top row's.
        RleCase{"delta", std::string("\x02\x09\x00\x02\x00\x01\x02\x03\x00\x01", 10), {0, 0, 3, 3, 9, 9, 0, 0}},
        // Data that ends before the end-of-bitmap code decodes what it has.
        RleCase{"noEndCode", std::string("\x04\x02", 2), {0, 0, 0, 0, 2, 2, 2, 2}},
        // A run beyond the block's 8 bytes, an absolute run that claims more
        // bytes than there are, a count byte without its value.
        RleCase{"runPastTheBlock", std::string("\x04\x01\x00\x00\x04\x01\x00\x00\x01\x05", 10), {}},
        RleCase{"rowsPastTheBlock", std::string("\x00\x02\x00\x07\x01\x01", 6), {}},
        RleCase{"absolutePastTheData", std::string("\x00\x05\x01\x02", 4), {}},
        RleCase{"countWithoutValue", std::string("\x02", 1), {}}),
    [](const auto &info) { return std::string(info.param.name); });

struct Refusal {
    const char *name;
    BmpBytes bytes;
    int message;
};

class BmpRefused : public PictureFiles, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BmpRefused, FailsWithItsMessage)
{
    const Refusal &c = GetParam();
    Write("t.bmp", c.bytes.File());
    int code = 0;
    Picture *p = Load("t.bmp", &code);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(code, PICTURE_LOAD_FAILED);
    EXPECT_TRUE(Reported(c.message)) << ShownText();
    FreePicture(p);
}

BmpBytes With(void (*change)(BmpBytes &))
{
    BmpBytes b;
    b.pixels = std::string(4, '\0');
    change(b);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Headers, BmpRefused,
    ::testing::Values(Refusal{"bitFields", With([](BmpBytes &b) { b.compression = 3; }), 2026},
                      Refusal{"rle4", With([](BmpBytes &b) { b.bits = 4, b.compression = 2, b.palette = Grey(16); }), 2026},
                      Refusal{"twoBits", With([](BmpBytes &b) { b.bits = 2; }), 2026},
                      Refusal{"headerOf64", With([](BmpBytes &b) { b.headerSize = 64; }), 2026},
                      Refusal{"topDown", With([](BmpBytes &b) { b.height = -1; }), 2026},
                      Refusal{"widthZero", With([](BmpBytes &b) { b.width = 0; }), 2064},
                      Refusal{"tooWide", With([](BmpBytes &b) { b.width = 70000; }), 2026},
                      Refusal{"rowsOver64k", With([](BmpBytes &b) { b.width = 30000; }), 2026},
                      Refusal{"truncatedRows", With([](BmpBytes &b) { b.height = 2; }), 2064},
                      Refusal{"truncatedPalette", With([](BmpBytes &b) { b.bits = 8, b.palette = Grey(3); }), 2064}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(BmpBytesTest, ASizeFieldOfZeroOrBeyondTheFileGivesWayToItsLength)
{
    BmpBytes b;
    b.pixels = std::string("\x01\x02\x03\0", 4);
    b.sizeFieldZero = true;
    Write("zero.bmp", b.File());
    std::string beyond = b.File();
    beyond.replace(2, 4, Le(100000, 4));
    Write("beyond.bmp", beyond);
    RgbPicture t;
    for (const char *name : {"zero.bmp", "beyond.bmp"}) {
        ASSERT_TRUE(Texels(name, &t)) << name << ShownText();
        EXPECT_EQ(FirstDifference(t, {1, 1, {3, 2, 1}}), "") << name;
    }
    // A file cut inside its rows is damaged, whatever its size field says.
    b.width = 2, b.sizeFieldZero = false;
    std::string cut = b.File();
    Write("cut.bmp", cut);
    EXPECT_EQ(Load("cut.bmp"), nullptr);
    EXPECT_TRUE(Reported(2064)) << ShownText();
}

}  // namespace
