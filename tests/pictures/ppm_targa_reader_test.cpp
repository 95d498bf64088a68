// Binary PPM and uncompressed Targa pictures, texel for texel as netpbm
// decodes them; the byte cases of their headers and row orders; and the
// files LoadPicture refuses as formats it does not read.
#include "tests/support/picture_files.h"

#include "pictures/picture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using PpmTarga = PictureFiles;

TEST_F(PpmTarga, ToolMadeFilesReadAsNetpbmDecodesThem)
{
    WritePpmFile(dir.file("src.ppm"), GradientPicture(23, 13));
    const struct {
        const char *file, *make, *reference;
        uint32_t format;
    } cases[] = {
        {"src.ppm", "true", "cp src.ppm ref.ppm", PICTURE_PPM},
        {"magick.ppm", "convert src.ppm magick.ppm", "ppmtoppm < magick.ppm > ref.ppm", PICTURE_PPM},
        // ImageMagick's uncompressed Targa: type 2 without an image ID.
        {"t.tga", "convert src.ppm -compress none t.tga", "tgatoppm t.tga > ref.ppm", PICTURE_TARGA},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(RunTool(dir.path(), c.make)) << c.make;
        ASSERT_TRUE(RunTool(dir.path(), c.reference)) << c.reference;
        RgbPicture want;
        ASSERT_TRUE(ReadPpmFile(dir.file("ref.ppm"), &want));
        Picture *p = Load(c.file);
        ASSERT_NE(p, nullptr) << c.file << ShownText();
        EXPECT_EQ(p->format, c.format);
        EXPECT_EQ(p->depth, 24);
        EXPECT_EQ(FirstDifference(PictureTexels(p), want), "") << c.file;
        FreePicture(p);
    }
}

std::string Targa(int width, int height, int bits, int descriptor, const std::string &pixels)
{
    std::string h(18, '\0');
    h[2] = 2;
    h[12] = char(width), h[14] = char(height);
    h[16] = char(bits), h[17] = char(descriptor);
    return h + pixels;
}

TEST_F(PpmTarga, HandMadeFilesGiveTheirTexels)
{
    // Four pixels B, G, R: 1 2 3, 4 5 6 (first file row), 7 8 9, 10 11 12.
    const std::string rows("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12);
    const struct {
        const char *name;
        std::string file;
        std::vector<uint8_t> texels;  // R, G, B, A from the top row
    } cases[] = {
        // The first data byte 10 is a pixel although it is white space.
        {"ppmWhiteSpaceByte", std::string("P6\n2 1\n255\n\x0a\x14\x1e\x28\x32\x3c", 17),
         {10, 20, 30, 0, 40, 50, 60, 0}},
        {"ppmAnyWhiteSpace", std::string("P6 1\t1\r\r7\n\x01\x02\x03", 14), {1, 2, 3, 0}},
        // Without descriptor bits the first file row is the bottom row.
        {"targaBottomUp", Targa(2, 2, 24, 0, rows), {9, 8, 7, 0, 12, 11, 10, 0, 3, 2, 1, 0, 6, 5, 4, 0}},
        {"targaTopDown", Targa(2, 2, 24, 0x20, rows), {3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 0}},
        // 0x30: top row first, pixels right to left.
        {"targaTopDownRightToLeft", Targa(2, 2, 24, 0x30, rows),
         {6, 5, 4, 0, 3, 2, 1, 0, 12, 11, 10, 0, 9, 8, 7, 0}},
        {"targaAlpha", Targa(1, 1, 32, 8, std::string("\x01\x02\x03\x04", 4)), {3, 2, 1, 4}},
    };
    for (const auto &c : cases) {
        Write("t.pic", c.file);
        Picture *p = Load("t.pic");
        ASSERT_NE(p, nullptr) << c.name << ShownText();
        std::vector<uint8_t> got;
        for (int y = 0; y < p->height; ++y)
            for (int x = 0; x < p->width; ++x) {
                uint8_t t[4];
                p->fetch(t, p, x, y);
                got.insert(got.end(), t, t + 4);
            }
        EXPECT_EQ(got, c.texels) << c.name;
        FreePicture(p);
    }
}

// Files no reader takes, and files a reader refuses: each fails with the
// message (0: none of its own) and the error code 2058.
TEST_F(PpmTarga, RefusedFilesFailWithTheirMessage)
{
    WritePpmFile(dir.file("src.ppm"), GradientPicture(5, 3));
    ASSERT_TRUE(RunTool(dir.path(), "ppmtotga src.ppm > netpbm.tga || pamtotga src.ppm > netpbm.tga"));
    ASSERT_TRUE(RunTool(dir.path(), "convert src.ppm -compress RLE rle.tga"));
    ASSERT_TRUE(RunTool(dir.path(), "pnmtoplainpnm src.ppm > plain.ppm"));
    ASSERT_TRUE(RunTool(dir.path(), "convert src.ppm -depth 16 deep.ppm"));
    ASSERT_TRUE(RunTool(dir.path(), "convert src.ppm -compress none little.tif"));
    ASSERT_TRUE(RunTool(dir.path(), "convert src.ppm -endian MSB -compress none big.tif"));
    ASSERT_TRUE(RunTool(dir.path(), "convert src.ppm gif87:old.gif && convert src.ppm new.gif"));
    ASSERT_TRUE(RunTool(dir.path(), "ppmtopgm src.ppm > grey.pgm && convert src.ppm pic.png"));
    Write("huge.ppm", "P6\n99999 99999\n255\n" + std::string(64, '\x55'));
    Write("zero.ppm", "P6\n0 4\n255\n");
    Write("comment.ppm", "P6\n# made by hand\n1 1\n255\n\x01\x02\x03");
    Write("longmagic.ppm", "P6" + std::string(40, 'x') + " 1 1 255\n\x01\x02\x03");
    Write("short.ppm", "P6\n2 2\n255\n\x01\x02\x03");
    Write("short.tga", Targa(2, 2, 24, 0, "\x01\x02\x03"));
    Write("empty.tga", Targa(0, 2, 24, 0, ""));
    Write("otherform.iff", std::string("FORM\0\0\0\x04VORN", 12));
    Write("random.bin", "\x93\x17\x5a\xc4\x01\x88\x42\x7e\x19\xd2\x66\x03\xb1\x3c\x54\xef\x21\x9a");
    const struct {
        const char *file;
        int message;
    } cases[] = {
        {"netpbm.tga", 2026}, {"rle.tga", 2026},    {"plain.ppm", 2026},     {"deep.ppm", 2026},
        {"little.tif", 2026}, {"big.tif", 2026},    {"old.gif", 2026},       {"new.gif", 2026},
        {"huge.ppm", 2026},   {"zero.ppm", 0},      {"comment.ppm", 0},      {"longmagic.ppm", 0},
        {"short.ppm", 0},     {"short.tga", 0},     {"empty.tga", 2064},      {"otherform.iff", 2026},
        {"random.bin", 2026}, {"grey.pgm", 2026},  {"pic.png", 2026},
    };
    for (const auto &c : cases) {
        Shown().clear();
        int code = 0;
        EXPECT_EQ(Load(c.file, &code), nullptr) << c.file;
        EXPECT_EQ(code, PICTURE_LOAD_FAILED) << c.file;
        if (c.message) {
            EXPECT_TRUE(Reported(c.message)) << c.file << ": " << ShownText();
        } else {
            EXPECT_EQ(ShownText(), "") << c.file;
        }
    }
}

}  // namespace
