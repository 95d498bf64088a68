// JPEG pictures decoded through jpeglib: texel for texel as jpegtopnm
// gives them and within 3 of ImageMagick's decoding, grey pictures as RGB,
// the file found along the texture directories rather than the name, and
// damaged or truncated files failing cleanly without a temporary file left,
// files whose data is corrupt or ends early among them, before more is
// decoded than their data carries.
#include "tests/support/file_limit.h"
#include "tests/support/picture_files.h"

#include "pictures/picture.h"
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>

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

std::string Segment(int marker, const std::string &body)
{
    const size_t n = body.size() + 2;
    return std::string{'\xff', char(marker), char(n >> 8), char(n & 0xff)} + body;
}

// 201 bytes: a frame header of 27152 x 20481 pixels in three components
// and 95 bytes of scan data before the end of the image.
std::string HugeFrameWithLittleData()
{
    const std::string frame{8, char(20481 >> 8), char(20481 & 0xff), char(27152 >> 8), char(27152 & 0xff), 3,
                            1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0};
    const std::string scan{3, 1, 0, 2, 0x11, 3, 0x11, 0, 63, 0};
    std::string data;
    for (int i = 0; i < 95; ++i)
        data += char((i * 73 + 41) % 255);
    return std::string("\xff\xd8") + Segment(0xDB, std::string(1, '\0') + std::string(64, '\1')) +
           Segment(0xC0, frame) + Segment(0xDA, scan) + data + "\xff\xd9";
}

TEST_F(JpegPictures, CorruptDataOrDataThatEndsEarlyFailsBeforeMoreIsDecodedThanItCarries)
{
    WritePpmFile(dir.file("src.ppm"), GradientPicture(40, 30));
    ASSERT_TRUE(RunTool(dir.path(), "pnmtojpeg src.ppm > whole.jpg"));
    const std::string whole = ReadFileText(dir.file("whole.jpg"));
    const size_t frame = whole.find("\xff\xc0"), scan = whole.find("\xff\xda");
    ASSERT_NE(frame, std::string::npos);
    ASSERT_NE(scan, std::string::npos);
    const size_t data = scan + 2 + (uint8_t(whole[scan + 2]) << 8 | uint8_t(whole[scan + 3]));
    ASSERT_LT(data + 40, whole.size());

    std::string taller = whole;  // 3000 rows declared, 30 coded
    taller[frame + 5] = char(3000 >> 8), taller[frame + 6] = char(3000 & 0xff);
    std::string badCode = whole;  // 24 one bits are no Huffman code
    badCode.replace(data + 20, 6, std::string("\xff\x00\xff\x00\xff\x00", 6));
    std::string extraneous = whole;
    extraneous.insert(frame, std::string("\x00\x11\x22", 3));
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"ended.jpg", whole.substr(0, (data + whole.size()) / 2) + "\xff\xd9"},
        {"taller.jpg", taller},
        {"badcode.jpg", badCode},
        {"extraneous.jpg", extraneous},
        {"huge.jpg", HugeFrameWithLittleData()},
    };
    ASSERT_EQ(cases[4].bytes.size(), 201u);
    // A megabyte is far more than these files carry and far less than the
    // huge frame would take.
    WithFileLimit(1 << 20, [&] {
        for (const auto &c : cases) {
            Write(c.name, c.bytes);
            Shown().clear();
            int code = 0;
            EXPECT_EQ(Load(c.name, &code), nullptr) << c.name;
            EXPECT_EQ(code, PICTURE_LOAD_FAILED) << c.name;
            EXPECT_TRUE(Reported(2064)) << c.name << ": " << ShownText();
            EXPECT_TRUE(NoTemporaryLeft()) << c.name;
        }
    });
    // The file they were made from loads.
    Picture *p = Load("whole.jpg");
    ASSERT_NE(p, nullptr) << ShownText();
    EXPECT_EQ(p->height, 30);
    FreePicture(p);
}

}  // namespace
