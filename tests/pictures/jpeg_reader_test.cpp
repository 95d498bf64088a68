// JPEG pictures decoded through jpeglib: texel for texel as jpegtopnm
// gives them and within 3 of ImageMagick's decoding, grey pictures as RGB,
// the file found along the texture directories rather than the name, and
// damaged or truncated files failing cleanly without a temporary file left.
#include "tests/support/picture_files.h"

#include "pictures/picture.h"
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class JpegPictures : public PictureFiles {
protected:
    void TearDown() override
    {
        KernelSetProfileFiles({});
        PictureFiles::TearDown();
    }
    // The engine's temporary directory holds nothing once a load is over.
    bool NoTemporaryLeft() const
    {
        const std::string &d = KernelPrivateDir();
        return d.empty() || !std::filesystem::exists(d) || std::filesystem::is_empty(d);
    }
};

TEST_F(JpegPictures, DecodesAsJpegtopnmAndCloseToImageMagick)
{
    WritePpmFile(dir.file("src.ppm"), GradientPicture(23, 13));
    const struct {
        const char *make;
        const char *reference;
        int slack;
    } cases[] = {
        {"pnmtojpeg src.ppm > t.jpg", "jpegtopnm t.jpg > ref.ppm", 0},
        {"pnmtojpeg src.ppm > t.jpg", "convert t.jpg -depth 8 ppm:ref.ppm", 3},
        {"pnmtojpeg -quality 40 -progressive src.ppm > t.jpg", "jpegtopnm t.jpg > ref.ppm", 0},
        {"ppmtopgm src.ppm | pnmtojpeg > t.jpg", "jpegtopnm t.jpg | ppmtoppm > ref.ppm", 0},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(RunTool(dir.path(), c.make)) << c.make;
        ASSERT_TRUE(RunTool(dir.path(), c.reference)) << c.reference;
        RgbPicture want;
        ASSERT_TRUE(ReadPpmFile(dir.file("ref.ppm"), &want));
        Picture *p = Load("t.jpg");
        ASSERT_NE(p, nullptr) << c.make << ": " << ShownText();
        EXPECT_EQ(p->format, PICTURE_PPM);
        EXPECT_EQ(p->depth, 24);
        EXPECT_EQ(FirstDifference(PictureTexels(p), want, c.slack), "") << c.make << " / " << c.reference;
        FreePicture(p);
        EXPECT_TRUE(NoTemporaryLeft());
    }
}

TEST_F(JpegPictures, TheFileFoundAlongTheTextureDirectoriesIsDecoded)
{
    WritePpmFile(dir.file("src.ppm"), GradientPicture(5, 4));
    std::filesystem::create_directories(dir.file("tex/photos"));
    ASSERT_TRUE(RunTool(dir.path(), "pnmtojpeg src.ppm > tex/photos/p.jpg"));
    dir.write("vorn.ini", "[Paths]\nTexturesPaths=" + dir.file("tex") + "\n");
    KernelSetProfileFiles({dir.file("vorn.ini")});
    int code = LOAD_NORMAL;
    Picture *p = LoadPicture("p.jpg", &code);
    ASSERT_NE(p, nullptr) << ShownText();
    EXPECT_EQ(p->width, 5);
    EXPECT_EQ(p->height, 4);
    FreePicture(p);
}

TEST_F(JpegPictures, DamagedAndTruncatedFilesFailWithoutATemporaryFileLeft)
{
    WritePpmFile(dir.file("src.ppm"), GradientPicture(40, 30));
    ASSERT_TRUE(RunTool(dir.path(), "pnmtojpeg src.ppm > whole.jpg && head -c 400 whole.jpg > cut.jpg"));
    ASSERT_TRUE(RunTool(dir.path(), "head -c 120 whole.jpg > header.jpg"));
    Write("noise.jpg", std::string("\xff\xd8\xff\x13\x57\x9b\xdf\x02\x46\x8a\xce\x11\x22", 13));
    Write("marker.jpg", std::string("\xff", 1));
    for (const char *name : {"cut.jpg", "header.jpg", "noise.jpg", "marker.jpg"}) {
        Shown().clear();
        int code = 0;
        EXPECT_EQ(Load(name, &code), nullptr) << name;
        EXPECT_EQ(code, PICTURE_LOAD_FAILED) << name;
        EXPECT_TRUE(Reported(2064)) << name << ": " << ShownText();
        EXPECT_TRUE(NoTemporaryLeft()) << name;
    }
}

}  // namespace
