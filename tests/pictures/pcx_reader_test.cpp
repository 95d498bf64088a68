// PCX pictures as ppmtopcx writes them, texel for texel as pcxtoppm
// decodes them, and hand-made files for the run-length and palette cases
// and the layouts that are refused.
#include "tests/support/picture_files.h"

#include "pictures/picture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ToolCase {
    const char *name;
    const char *make;  // from src.ppm to t.pcx
    int depth;
};

class PcxTools : public PictureFiles, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(PcxTools, EveryTexelIsWhatPcxtoppmDecodes)
{
    const ToolCase &c = GetParam();
    WritePpmFile(dir.file("src.ppm"), GradientPicture(23, 13));
    ASSERT_TRUE(RunTool(dir.path(), c.make)) << c.make;
    ASSERT_TRUE(RunTool(dir.path(), "pcxtoppm t.pcx > ref.ppm"));
    RgbPicture want;
    ASSERT_TRUE(ReadPpmFile(dir.file("ref.ppm"), &want));
    Picture *p = Load("t.pcx");
    ASSERT_NE(p, nullptr) << ShownText();
    EXPECT_EQ(p->depth, c.depth);
    EXPECT_EQ(p->format, PICTURE_PCX);
    EXPECT_EQ(FirstDifference(PictureTexels(p), want), "");
    FreePicture(p);
}

INSTANTIATE_TEST_SUITE_P(Files, PcxTools,
                         ::testing::Values(ToolCase{"eightBits", "pnmquant 256 src.ppm | ppmtopcx > t.pcx", 8},
                                           ToolCase{"fourPlanes", "pnmquant 16 src.ppm | ppmtopcx > t.pcx", 4},
                                           ToolCase{"twoBits", "pnmquant 4 src.ppm | ppmtopcx -packed > t.pcx", 2},
                                           ToolCase{"oneBit", "pnmquant 2 src.ppm | ppmtopcx > t.pcx", 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// A 128-byte header; the colour map holds grey levels 0, 16, 32, ...
std::string PcxHeader(int bits, int planes, int width, int height, int bytesPerLine)
{
    std::string h(128, '\0');
    h[0] = 10, h[1] = 5, h[2] = 1, h[3] = char(bits);
    h[8] = char((width - 1) & 0xFF), h[9] = char((width - 1) >> 8);
    h[10] = char((height - 1) & 0xFF), h[11] = char((height - 1) >> 8);
    for (int i = 0; i < 16; ++i)
        h[16 + 3 * i] = h[17 + 3 * i] = h[18 + 3 * i] = char(i * 16);
    h[65] = char(planes);
    h[66] = char(bytesPerLine & 0xFF), h[67] = char(bytesPerLine >> 8);
    return h;
}

// The 256 colours after the marker: entry i is (i, 255 - i, 7).
std::string TailPalette()
{
    std::string t(1, '\x0c');
    for (int i = 0; i < 256; ++i)
        t += std::string{char(i), char(255 - i), '\x07'};
    return t;
}

// xmax = xmin - 1: no columns at all.
std::string EmptyHeader()
{
    std::string h = PcxHeader(8, 1, 1, 1, 2);
    h[4] = 1;
    return h;
}

using PcxBytes = PictureFiles;

TEST_F(PcxBytes, RunsAndPalettesDecodeAsCoded)
{
    struct Case {
        const char *name;
        std::string file;
        RgbPicture want;
    } cases[] = {
        // 0x1B holds the indices 0, 1, 2, 3, leftmost in the highest bits.
        {"twoBits", PcxHeader(2, 1, 4, 1, 2) + std::string("\x1b\x00", 2), {4, 1, {0, 0, 0, 16, 16, 16, 32, 32, 32, 48, 48, 48}}},
        // A run count of 0 eats its value and writes nothing.
        {"emptyRun", PcxHeader(8, 1, 2, 1, 2) + std::string("\xc0\x09\x05\x06", 4) + TailPalette(),
         {2, 1, {5, 250, 7, 6, 249, 7}}},
        // A run longer than the row is cut at the row's end.
        {"longRun", PcxHeader(8, 1, 2, 2, 2) + std::string("\xc5\x03\x04\x04", 4) + TailPalette(),
         {2, 2, {3, 252, 7, 3, 252, 7, 4, 251, 7, 4, 251, 7}}},
        // Without the marker 256 colours stay black.
        {"noMarker", PcxHeader(8, 1, 1, 1, 1) + "\x05", {1, 1, {0, 0, 0}}},
        // Four planes of one bit, the colours from the header's map; the
        // byte 0xC0 is coded as a run of one.
        {"fourPlanes", PcxHeader(1, 4, 2, 1, 1) + std::string("\x80\x40\xc1\xc0\x00", 5),
         {2, 1, {80, 80, 80, 96, 96, 96}}},
    };
    for (const Case &c : cases) {
        Write("t.pcx", c.file);
        RgbPicture t;
        ASSERT_TRUE(Texels("t.pcx", &t)) << c.name << ShownText();
        EXPECT_EQ(FirstDifference(t, c.want), "") << c.name;
    }
}

TEST_F(PcxBytes, LayoutsItCannotReadAndDamagedFilesAreRefused)
{
    struct Case {
        const char *name;
        std::string file;
        int message;  // 0: fails without a message of its own
    } cases[] = {
        {"threePlanesOf8Bits", PcxHeader(8, 3, 1, 1, 1) + "\x01\x02\x03", 2026},
        {"onePlaneOf4Bits", PcxHeader(4, 1, 2, 1, 1) + "\x12", 2026},
        {"eightPlanes", PcxHeader(1, 8, 1, 1, 1) + std::string(8, '\x80'), 2026},
        {"fourBitsFourPlanes", PcxHeader(4, 4, 1, 1, 1) + std::string(4, '\x10'), 2026},
        {"shortLines", PcxHeader(8, 1, 4, 1, 3) + "\x01\x02\x03", 2064},
        {"empty", EmptyHeader() + "\x01\x02", 2064},
        {"endsInsideTheRows", PcxHeader(8, 1, 2, 2, 2) + "\x01\x02\x03", 0},
        {"shortHeader", PcxHeader(8, 1, 2, 2, 2).substr(0, 100), 0},
    };
    for (const Case &c : cases) {
        Write("t.pcx", c.file);
        Shown().clear();
        int code = 0;
        EXPECT_EQ(Load("t.pcx", &code), nullptr) << c.name;
        EXPECT_EQ(code, PICTURE_LOAD_FAILED) << c.name;
        if (c.message) {
            EXPECT_TRUE(Reported(c.message)) << c.name << ": " << ShownText();
        }
    }
}

}  // namespace
