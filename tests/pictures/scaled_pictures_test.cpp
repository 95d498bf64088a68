// Pictures the program writes through its post-processors, read back with
// netpbm and compared with ImageMagick's scaling of plain renders: a
// supersampled picture is the block average of the render at twice the
// size, a replicated one the render at half the size blown up; a
// depth-of-field picture keeps the ball in focus sharp and blurs the rim of
// the ball four times as far.
#include "tests/support/ppm_pipe.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

const char *const kScene = R"(2 "scene" 0 "C" C_LEVEL DROP
-0.5 0.0 0.0  0.6 0.0 0.0  0.0 0.6 0.0  0.0 0.0 0.6
220 60 40 255 "ball" 0 "C" C_ELLIPSOID DROP
0.2 -0.35 -0.35  0.9 -0.35 -0.35  0.2 0.35 -0.35  0.0 0.0 0.7
60 90 220 255 "box" 0 "C" C_CUBE DROP
-4.0 -0.6 4.0  4.0 -0.6 4.0  -4.0 -0.6 -4.0  0.0 1.0 0.0
200 200 180 255 "floor" 0 "C" C_RECTANGLE DROP
-4.0 5.0 8.0  255 255 255 255 "lamp" 8 "C" 60 "ILBR" C_OFFSET DROP
)";

// A white ball at the focus distance (the default camera looks from
// z = 10 at the origin) and a white ball four times as far, before a black
// background; a bright ambient light gives both a hard rim.
const char *const kFocusScene = R"(2 "scene" 0 "C" C_LEVEL DROP
0.4 0.0 0.0  0.3 0.0 0.0  0.0 0.3 0.0  0.0 0.0 0.3
255 255 255 255 "near" 0 "C" C_ELLIPSOID DROP
-2.0 0.0 -30.0  1.2 0.0 0.0  0.0 1.2 0.0  0.0 0.0 1.2
255 255 255 255 "far" 0 "C" C_ELLIPSOID DROP
0.0 0.0 12.0  255 255 255 255 "lamp" 8 "C" 100 "ILBR" C_OFFSET DROP
)";

// The viewpoint for the focus scene: the camera where the default one is,
// focal factor 4, blur `blur` and range 1 (the eye and target only place
// the camera halfway between them).
std::string Viewpoint(double blur)
{
    return "0.0 0.0 11.0  0.0 0.0 9.0  0.0 1.0 0.0  0.5 " + std::to_string(blur) +
           " 1.0 0 0 0 0 \"cam\" 0 \"C\" C_VIEWPOINT DROP\n";
}

class ScaledPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveCommand("tgatoppm") || !HaveCommand("convert"))
            GTEST_SKIP() << "netpbm and ImageMagick are needed (scripts/setup installs them)";
        dir.write("scene.vnl", kScene);
        dir.write("focus.vnl", kFocusScene);
    }

    // Renders the scene file at w x h with the scale factors and flags into
    // `name`; the picture as netpbm reads it back.
    RgbPicture Render(const std::string &name, const std::string &scene, int w, int h, int sx, int sy,
                      unsigned flags, const std::string &extra = "")
    {
        const std::string ws = std::to_string(w), hs = std::to_string(h);
        dir.write(name + ".vnl", "\"\" \"\" \"" + name + ".tga\"\n4 2 2 64 0 " + std::to_string(flags) +
                                     " 1.0\n" + ws + " " + hs + " 0 0 " + ws + " " + hs + " " +
                                     std::to_string(sx) + " " + std::to_string(sy) +
                                     " 1 1 0 3 50\n" + ambient + " 0  0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0\n"
                                     "1 0 1 RSPEC\n\"" +
                                     scene + "\" LOAD\n" + extra + "RENDER\n");
        const ProgramRun run = RunProgram({"-l", name + ".vnl"}, "", dir.path());
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        RgbPicture picture;
        EXPECT_TRUE(ReadTargaWithNetpbm(dir.file(name + ".tga"), &picture)) << name;
        return picture;
    }

    RgbPicture Convert(const std::string &name, const std::string &operation)
    {
        RgbPicture picture;
        EXPECT_TRUE(ReadPpmFromCommand("convert '" + dir.file(name + ".tga") + "' " + operation + " ppm:-", &picture));
        return picture;
    }

    static int LargestDifference(const RgbPicture &a, const RgbPicture &b)
    {
        int largest = 0;
        for (size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
            largest = std::max(largest, std::abs(a.rgb[i] - b.rgb[i]));
        return largest;
    }

    TempDir dir;
    std::string ambient = "60 60 60";
};

TEST_F(ScaledPictures, SupersamplingIsTheBlockAverageOfTheRenderAtTwiceTheSize)
{
    const RgbPicture scaled = Render("ss", "scene.vnl", 64, 32, 2, 2, 0x80008);
    Render("big", "scene.vnl", 128, 64, 1, 1, 8);
    const RgbPicture half = Convert("big", "-scale 50%");
    ASSERT_EQ(scaled.width, 64);
    ASSERT_EQ(scaled.height, 32);
    ASSERT_EQ(half.width, 64);
    EXPECT_LE(LargestDifference(scaled, half), 1);
}

TEST_F(ScaledPictures, ReplicatingIsTheRenderAtHalfTheSizeBlownUp)
{
    const RgbPicture scaled = Render("rep", "scene.vnl", 64, 32, 2, 2, 8);
    Render("small", "scene.vnl", 32, 16, 1, 1, 8);
    const RgbPicture doubled = Convert("small", "-scale 200%");
    ASSERT_EQ(scaled.width, 64);
    ASSERT_EQ(scaled.height, 32);
    EXPECT_EQ(scaled.rgb, doubled.rgb);
}

TEST_F(ScaledPictures, DepthOfFieldKeepsTheFocusSharpAndBlursTheFarRim)
{
    ambient = "200 200 200";
    const RgbPicture sharp = Render("sharp", "focus.vnl", 256, 128, 1, 1, 8, Viewpoint(0.0));
    const RgbPicture blurred = Render("blurred", "focus.vnl", 256, 128, 1, 1, 8, Viewpoint(5.0));
    ASSERT_EQ(blurred.width, 256);
    ASSERT_EQ(blurred.height, 128);
    // The viewpoint's camera sees the scene mirrored: the near ball in the
    // left half, the far one in the right half.
    int nearChanged = 0, farChanged = 0, nearBall = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference = std::max(difference, std::abs(sharp.at(x, y)[c] - blurred.at(x, y)[c]));
            if (x < 128) {
                nearBall += sharp.at(x, y)[0] > 100;
                nearChanged += difference > 30;
            } else {
                farChanged += difference > 30;
            }
        }
    }
    EXPECT_GT(nearBall, 200);
    EXPECT_EQ(nearChanged, 0);
    EXPECT_GE(farChanged, 150);
}

TEST_F(ScaledPictures, DepthOfFieldBehindASupersamplingScalerWritesThePictureAtItsSize)
{
    const RgbPicture picture = Render("both", "focus.vnl", 128, 64, 2, 2, 0x80008, Viewpoint(5.0));
    EXPECT_EQ(picture.width, 128);
    EXPECT_EQ(picture.height, 64);
}

}  // namespace
