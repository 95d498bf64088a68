// The loaded-picture list and LoadPicture's search: a picture keeps the
// name it was asked for wherever it was found, the purge frees exactly the
// unmarked pictures, and the picture operations (32-bit conversion,
// average colour, material picture names) read through the fetch.
#include "tests/support/picture_files.h"

#include "core/engine_globals.h"
#include "model/material.h"
#include "pictures/picture.h"
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Exercises the list of loaded pictures in the global context and the functions that search, purge
// and convert pictures. The fixture writes small PPM files into the test's directory, loads them
// by full path or through a configured texture path, and counts the list nodes directly. An
// entry's inUse mark decides whether it survives PurgePictures, while FreeAllPictures empties the
// list whatever the marks. The last two tests check plain functions and need no fixture.
class PictureList : public PictureFiles {
protected:
    void TearDown() override
    {
        // One test points the profile files at a vorn.ini in its own directory; the setting is
        // cleared before the base class tears down so that it does not carry over to the next
        // test.
        KernelSetProfileFiles({});
        PictureFiles::TearDown();
    }
    void WritePicture(const std::string &name, int width = 2, int height = 1)
    {
        std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
        WritePpmFile(dir.file(name), GradientPicture(width, height));
    }
    int ListLength() const
    {
        int n = 0;
        // The list closes with an end node whose succ is null. It is not counted, and in an empty
        // list it is the head, which gives 0.
        for (VnNode *node = g_vorn->pictures.head; node->succ; node = node->succ)
            ++n;
        return n;
    }
};

TEST_F(PictureList, AnEmptyOrMissingNameFailsWith2066)
{
    for (const std::string &name : {std::string(), dir.file("missing.ppm"), std::string(300, 'x')}) {
        // Clears the messages of the previous name, which would otherwise satisfy the check for
        // 2066.
        Shown().clear();
        int code = LOAD_NORMAL;
        EXPECT_EQ(LoadPicture(name.c_str(), &code), nullptr);
        EXPECT_EQ(code, PICTURE_NOT_FOUND);
        EXPECT_TRUE(Reported(2066)) << ShownText();
    }
}

TEST_F(PictureList, APictureFoundInATextureSubdirectoryKeepsTheNameAskedFor)
{
    WritePicture("tex/deep/bg.ppm", 3, 2);
    // The first path does not exist and the second holds the file only one level down, so the
    // search must get past a missing directory and descend below a given one.
    dir.write("vorn.ini", "[Paths]\nTexturesPaths=" + dir.file("none") + ";" + dir.file("tex") + "\n");
    KernelSetProfileFiles({dir.file("vorn.ini")});
    int code = LOAD_NORMAL;
    Picture *p = LoadListedPicture("bg.ppm", &code);
    ASSERT_NE(p, nullptr) << ShownText();
    EXPECT_STREQ(p->fileName, "bg.ppm");
    EXPECT_EQ(p->inUse, 1u);
    EXPECT_EQ(FindPicture("bg.ppm"), p);
    EXPECT_EQ(p->width, 3);
    EXPECT_EQ(p->height, 2);
}

TEST_F(PictureList, PurgeFreesTheUnmarkedPicturesOnly)
{
    for (const char *name : {"a.ppm", "b.ppm", "c.ppm"})
        WritePicture(name);
    int code = LOAD_NORMAL;
    Picture *a = LoadListedPicture(dir.file("a.ppm").c_str(), &code);
    Picture *b = LoadListedPicture(dir.file("b.ppm").c_str(), &code);
    Picture *c = LoadListedPicture(dir.file("c.ppm").c_str(), &code);
    ASSERT_TRUE(a && b && c) << ShownText();
    PurgePictures();
    EXPECT_EQ(ListLength(), 3) << "every mark set: nothing goes";
    // Loading sets the mark, so it is cleared by hand here. The next purge frees b, and the
    // pointer must not be used after it.
    b->inUse = 0;
    PurgePictures();
    EXPECT_EQ(ListLength(), 2);
    EXPECT_EQ(FindPicture(dir.file("b.ppm").c_str()), nullptr);
    EXPECT_EQ(FindPicture(dir.file("c.ppm").c_str()), c);
    a->inUse = c->inUse = 0;
    PurgePictures();
    EXPECT_EQ(ListLength(), 0);
    // The freshly loaded picture is still marked, which shows that FreeAllPictures does not spare
    // marked entries.
    LoadListedPicture(dir.file("a.ppm").c_str(), &code);
    FreeAllPictures();
    EXPECT_EQ(ListLength(), 0);
}

TEST_F(PictureList, TheRgbaConversionKeepsEveryTexel)
{
    WritePpmFile(dir.file("src.ppm"), GradientPicture(7, 5));
    ASSERT_TRUE(RunTool(dir.path(), "pnmquant 16 src.ppm | ppmtobmp -bpp 4 > t.bmp"));
    Picture *p = Load("t.bmp");
    ASSERT_NE(p, nullptr) << ShownText();
    // Taken before the conversion, which replaces the fetch and drops the palette in the same
    // Picture.
    const RgbPicture before = PictureTexels(p);
    ASSERT_EQ(ToRgbaBuffer(p), 1);
    EXPECT_EQ(p->fetch, &FetchRgbaTexel);
    EXPECT_EQ(p->paletteCount, 0);
    EXPECT_EQ(p->palette, nullptr);
    EXPECT_EQ(FirstDifference(PictureTexels(p), before), "");
    FreePicture(p);
}

TEST_F(PictureList, TheAverageColourIsTheMeanOfTheRowMeans)
{
    // Row means (integer): R 1 and 9, G 0 and 85, B 3 and 0.
    dir.write("t.ppm", std::string("P6\n3 2\n255\n"
                                   "\x00\x00\x03\x00\x00\x03\x05\x01\x03"
                                   "\x09\xff\x00\x09\x00\x00\x09\x00\x00",
                                   29));
    Picture *p = Load("t.ppm");
    ASSERT_NE(p, nullptr) << ShownText();
    uint8_t mean[3];
    PictureAverageColour(p, mean);
    // The row means are averaged in integers: (1 + 9) / 2 = 5, (0 + 85) / 2 = 42 and (3 + 0) / 2 =
    // 1.
    EXPECT_EQ(mean[0], 5);
    EXPECT_EQ(mean[1], 42);
    EXPECT_EQ(mean[2], 1);
    FreePicture(p);
}

TEST(PictureIndex, PositionsAreKeptInsideThePicture)
{
    // Positions past either end go to the nearest texel and NaN goes to 0. The limits must apply
    // before the conversion to int, which is undefined for values such as 1e300.
    const struct {
        double position;
        int size, index;
    } cases[] = {{0.0, 64, 0},  {63.99, 64, 63}, {64.0, 64, 63}, {1e300, 64, 63},
                 {-0.5, 64, 0}, {-1e300, 64, 0}, {std::nan(""), 64, 0}, {2.5, 1, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(PictureIndex(c.position, c.size), c.index) << c.position;
}

TEST(MaterialPictureName, FormatsThePictureNumberAndNothingElse)
{
    Material m{};
    char name[256];
    const struct {
        const char *format;
        int number;
        const char *name;
    } cases[] = {
        {"tex%03d.bmp", 7, "tex007.bmp"},
        {"%s%n%d.ppm", 2, "%s%n2.ppm"},
        {"plain.ppm", 5, "plain.ppm"},
    };
    for (const auto &c : cases) {
        // The pattern is copied as data. Only its number conversion may be filled in: %s and %n
        // have to come out as plain text, since a real printf would look for arguments that are
        // not there.
        std::snprintf(m.imag, sizeof m.imag, "%s", c.format);
        m.picNumber = int16_t(c.number);
        EXPECT_EQ(FormatMaterialPictureName(name, &m), int(std::strlen(c.name)));
        EXPECT_STREQ(name, c.name);
    }
}

}  // namespace
