// Background and environment pictures as a user meets them: a scene script
// of a red ball before a background picture file, rendered by the program
// to a Targa file and read back with tgatoppm. Every pixel off the ball is
// the background picture's texel as the format's own netpbm or ImageMagick
// decoder gives it, for each format the pictures are loaded from. A
// background that cannot be loaded fails the queued file; a mirror ball
// shows the environment picture where the azimuth and polar angle of its
// reflected rays put them.
//
// The default camera: the eye at (0, 0, 10) looking at the origin with the
// focal factor 4; 64 x 48 pixels without anti-aliasing.
#include "tests/support/picture_files.h"
#include "tests/support/run_program.h"

#include "core/error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr double kBall = 0.8;

struct Ray {
    double x, y, z;
};

// The unit ray of pixel (i, j), traced at its right and top edges.
Ray PixelRay(int i, int j)
{
    const double x = (i + 1 - kWidth / 2.0) / kWidth, y = -(j - kHeight / 2.0) / kWidth, z = -4.0;
    const double n = std::sqrt(x * x + y * y + z * z);
    return {x / n, y / n, z / n};
}

// How far the pixel's ray passes from the origin.
double MissesCentre(int i, int j)
{
    const Ray d = PixelRay(i, j);
    const double along = -10.0 * d.z;  // eye (0, 0, 10) toward the origin
    const double x = along * d.x, y = along * d.y, z = 10.0 + along * d.z;
    return std::sqrt(x * x + y * y + z * z);
}

// RSPEC: background and environment names, Targa output "pic.tga" in
// render mode 3, the flags, 64 x 48, reflection depth 3; then a lamp.
std::string Settings(const std::string &background, const std::string &environment, int flags)
{
    return "\"" + background + "\" \"" + environment + "\" \"pic.tga\" 3 2 0 0 0 " + std::to_string(flags) +
           " 1.0\n64 48 0 0 64 48 1 1 1 1 0 3 50\n"
           "40 40 40 0  20 20 20 0  0 0 0 0  0 0 200 0  0 0 0 0\n1 0 1 RSPEC\n"
           "0 \"scene\" 0 \"C\" C_LEVEL DROP\n"
           "0.0 3.0 10.0  255 255 255 255 \"lamp\" 8 \"C\" 30 \"ILBR\" C_OFFSET DROP\n";
}

// A ball of radius kBall at the origin in the colour, with a material laid
// on it by a mapping object when one is named.
std::string BallAtOrigin(const std::string &colour, const std::string &material = "")
{
    const std::string r = std::to_string(kBall);
    const std::string shape =
        "0.0 0.0 0.0  " + r + " 0.0 0.0  0.0 " + r + " 0.0  0.0 0.0 " + r + "  " + colour + " 255 ";
    if (material.empty())
        return shape + "\"ball\" 0 \"C\" C_ELLIPSOID DROP\n";
    // A level of its own holds the ball and the mapping object.
    return "0 \"coat\" 0 \"C\" C_LEVEL DROP\n" + shape + "\"ball\" 0 \"C\" C_ELLIPSOID DROP\n" + shape + "\"map\" 2048 \"C\" \"" + material + "\" \"SMAT\" C_ELLIPSOID DROP\n";
}

// The catalogue text of the message up to its first conversion.
std::string Head(int number)
{
    const std::string text = CatalogueText(number);
    return text.substr(0, text.find('%'));
}

class ScenePictures : public ::testing::Test {
protected:
    // Renders the script with RENDER; the picture read back with tgatoppm,
    // or false with the run kept in `run`.
    bool Render(const std::string &script, RgbPicture *picture)
    {
        dir.write("scene.vnl", script + "RENDER\n");
        std::remove(dir.file("pic.tga").c_str());
        run = RunProgram({"-l", "scene.vnl"}, "", dir.path());
        return run.status == 0 && RunTool(dir.path(), "tgatoppm pic.tga > pic.ppm") &&
               ReadPpmFile(dir.file("pic.ppm"), picture) && picture->width == kWidth && picture->height == kHeight;
    }
    std::string Said() const { return run.out + run.err; }

    TempDir dir;
    ProgramRun run;
};

// ---- backgrounds ------------------------------------------------------------

struct BackgroundCase {
    const char *name;
    const char *file;       // the background picture
    const char *make;       // from src.ppm (64 x 48, many colours) to the file
    const char *reference;  // from the file to ref.ppm
    int slack = 0;          // in each channel
    friend void PrintTo(const BackgroundCase &c, std::ostream *os) { *os << c.name; }
};

class Backgrounds : public ScenePictures, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(Backgrounds, EveryPixelOffTheBallIsThePicturesTexel)
{
    const BackgroundCase &c = GetParam();
    WritePpmFile(dir.file("src.ppm"), GradientPicture(kWidth, kHeight));
    ASSERT_TRUE(RunTool(dir.path(), c.make)) << c.make;
    ASSERT_TRUE(RunTool(dir.path(), c.reference)) << c.reference;
    RgbPicture want, got;
    ASSERT_TRUE(ReadPpmFile(dir.file("ref.ppm"), &want));
    ASSERT_TRUE(Render(Settings(c.file, "", 0x808) + BallAtOrigin("220 30 30"), &got)) << Said();
    int background = 0, ball = 0;
    for (int j = 0; j < kHeight; ++j)
        for (int i = 0; i < kWidth; ++i) {
            const double miss = MissesCentre(i, j);
            const uint8_t *p = got.At(i, j);
            if (miss > kBall + 0.02) {
                ++background;
                const uint8_t *w = want.At(i, j);
                EXPECT_TRUE(std::abs(p[0] - w[0]) <= c.slack && std::abs(p[1] - w[1]) <= c.slack &&
                            std::abs(p[2] - w[2]) <= c.slack)
                    << i << ", " << j << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]) << " instead of "
                    << int(w[0]) << " " << int(w[1]) << " " << int(w[2]);
            } else if (miss < kBall - 0.02) {
                ++ball;
                EXPECT_GT(p[0], p[1] + 20) << i << ", " << j << ": the red ball";
                EXPECT_GT(p[0], p[2] + 20) << i << ", " << j << ": the red ball";
            }
        }
    EXPECT_GT(background, 1500);
    EXPECT_GT(ball, 300);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Backgrounds,
    ::testing::Values(
        BackgroundCase{"ppm", "bg.ppm", "cp src.ppm bg.ppm", "cp src.ppm ref.ppm"},
        BackgroundCase{"magickPpm", "bg.ppm", "convert src.ppm bg.ppm", "ppmtoppm < bg.ppm > ref.ppm"},
        BackgroundCase{"targa", "bg.tga", "convert src.ppm -compress none bg.tga", "tgatoppm bg.tga > ref.ppm"},
        BackgroundCase{"bmp24", "bg.bmp", "ppmtobmp -bpp 24 src.ppm > bg.bmp", "bmptopnm bg.bmp > ref.ppm"},
        BackgroundCase{"magickBmp24", "bg.bmp", "convert src.ppm BMP3:bg.bmp", "bmptopnm bg.bmp > ref.ppm"},
        BackgroundCase{"bmp16", "bg.bmp",
                       "convert src.ppm -define bmp:subtype=RGB555 BMP3:bg.bmp && "
                       "printf '\\000' | dd of=bg.bmp bs=1 seek=30 conv=notrunc 2>/dev/null",
                       "bmptopnm bg.bmp > ref.ppm"},
        BackgroundCase{"bmp8", "bg.bmp", "pnmquant 256 src.ppm | ppmtobmp -bpp 8 > bg.bmp", "bmptopnm bg.bmp > ref.ppm"},
        BackgroundCase{"pcx8", "bg.pcx", "pnmquant 256 src.ppm | ppmtopcx > bg.pcx", "pcxtoppm bg.pcx > ref.ppm"},
        BackgroundCase{"deepIlbm", "bg.iff", "ppmtoilbm -24force src.ppm > bg.iff", "ilbmtoppm bg.iff > ref.ppm"},
        BackgroundCase{"colourMapIlbm", "bg.iff", "pnmquant 256 src.ppm | ppmtoilbm -maxplanes 8 > bg.iff",
                       "ilbmtoppm bg.iff > ref.ppm"},
        BackgroundCase{"jpeg", "bg.jpg", "pnmtojpeg src.ppm > bg.jpg", "convert bg.jpg -depth 8 ppm:ref.ppm", 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ScenePictures, ABackgroundOfAnotherSizeIsStretchedOverTheFrame)
{
    // A 32 x 24 picture behind the 64 x 48 frame: each texel covers 2 x 2
    // pixels.
    const RgbPicture small = GradientPicture(32, 24);
    WritePpmFile(dir.file("bg.ppm"), small);
    RgbPicture got;
    ASSERT_TRUE(Render(Settings("bg.ppm", "", 0x808), &got)) << Said();
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t *p = got.At(x, y), *t = small.At(x / 2, y / 2);
            differing += p[0] != t[0] || p[1] != t[1] || p[2] != t[2];
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(ScenePictures, ABackgroundThatCannotBeLoadedFailsTheQueuedFile)
{
    WritePpmFile(dir.file("src.ppm"), GradientPicture(kWidth, kHeight));
    ASSERT_TRUE(RunTool(dir.path(), "ppmtobmp -bpp 24 src.ppm | head -c 3000 > cut.bmp"));
    ASSERT_TRUE(RunTool(dir.path(), "pnmtojpeg src.ppm | head -c 600 > cut.jpg"));
    dir.write("random.pic", std::string("\x93\x17\x5a\xc4\x01\x88\x42\x7e\x19\xd2\x66\x03\xb1\x3c\x54\xef", 16));
    dir.write("huge.ppm", "P6\n99999 99999\n255\n" + std::string(100, '\x55'));
    const struct {
        const char *file;
        int message;
    } cases[] = {{"cut.bmp", 2064}, {"cut.jpg", 2064}, {"random.pic", 2026}, {"huge.ppm", 2026}, {"missing.ppm", 2066}};
    for (const auto &c : cases) {
        RgbPicture got;
        EXPECT_FALSE(Render(Settings(c.file, "", 0x808) + BallAtOrigin("220 30 30"), &got)) << c.file;
        EXPECT_EQ(run.status, 7) << c.file << ": " << Said();
        EXPECT_NE(run.err.find(Head(c.message)), std::string::npos) << c.file << ": " << run.err;
        EXPECT_NE(run.err.find(Head(2020)), std::string::npos) << c.file << ": " << run.err;
    }
}

TEST_F(ScenePictures, AJpegBackgroundWhoseDataEndsEarlyFailsWithoutDecodingWhatItLacks)
{
    WritePpmFile(dir.file("src.ppm"), GradientPicture(kWidth, kHeight));
    ASSERT_TRUE(RunTool(dir.path(), "pnmtojpeg src.ppm > whole.jpg"));
    const std::string whole = ReadFileText(dir.file("whole.jpg"));
    const size_t frame = whole.find("\xff\xc0"), cut = whole.size() - whole.size() / 4;
    ASSERT_NE(frame, std::string::npos);
    ASSERT_LT(whole.find("\xff\xda"), cut);
    // The scan data runs into the end of the image.
    dir.write("ended.jpg", whole.substr(0, cut) + "\xff\xd9");
    // 30000 x 20000 pixels declared, the data of 64 x 48 given.
    std::string huge = whole;
    huge[frame + 5] = char(20000 >> 8), huge[frame + 6] = char(20000 & 0xff);
    huge[frame + 7] = char(30000 >> 8), huge[frame + 8] = char(30000 & 0xff);
    dir.write("huge.jpg", huge);
    for (const char *file : {"ended.jpg", "huge.jpg"}) {
        dir.write("scene.vnl", Settings(file, "", 0x808) + BallAtOrigin("220 30 30") + "RENDER\n");
        // Files of up to a megabyte: the picture of 64 x 48 fits, a
        // temporary copy of the huge frame does not.
        run = RunProgramAt("/bin/bash",
                           {"-c", std::string("ulimit -f 1024; trap '' XFSZ; exec ") + VORN_PROGRAM + " -l scene.vnl"},
                           "", dir.path());
        EXPECT_EQ(run.status, 7) << file << ": " << Said();
        EXPECT_NE(run.err.find(Head(2064)), std::string::npos) << file << ": " << run.err;
        EXPECT_NE(run.err.find(Head(2020)), std::string::npos) << file << ": " << run.err;
    }
}

// ---- environment pictures ------------------------------------------------

// A 64 x 32 environment picture of eight azimuth sectors (red 40 to 215)
// over two hemispheres (green 200 above, 30 below), blue 90.
RgbPicture SectorPicture()
{
    RgbPicture p;
    p.width = 64, p.height = 32;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            p.rgb.insert(p.rgb.end(), {uint8_t(40 + 25 * (x / 8)), uint8_t(y < 16 ? 200 : 30), 90});
    return p;
}

TEST_F(ScenePictures, AMirrorBallShowsTheEnvironmentWhereItsReflectionsPoint)
{
    WritePpmFile(dir.file("env.ppm"), SectorPicture());
    const std::string chrome = "\"chrome\" 0 0 100 0 0 0 0 100 0 0 0 0 0 0 1 1 0.0 0.0 1.0 1.0 \"\" \"\" "
                               "255 255 255 255 0 0  0 \"\" 0.0 0.0  0 \"\" 0.0 0.0  0 \"\" 0.0 0.0  "
                               "0 \"\" 0.0 0.0  0 \"\" 0.0 0.0 \"C\" MAT_CREATE DROP\n";
    RgbPicture got;
    ASSERT_TRUE(Render(Settings("", "env.ppm", 0x200) + chrome + BallAtOrigin("255 255 255", "chrome"), &got))
        << Said();
    constexpr double kPi = 3.14159265358979;
    int checked = 0;
    for (int j = 0; j < kHeight; ++j)
        for (int i = 0; i < kWidth; ++i) {
            if (MissesCentre(i, j) > kBall - 0.05)
                continue;  // off the mirror, or at its rim
            // The hit on the ball, its normal, and the reflected ray.
            const Ray d = PixelRay(i, j);
            const double b = 10.0 * d.z, t = -b - std::sqrt(b * b - (100.0 - kBall * kBall));
            const Ray n{t * d.x / kBall, t * d.y / kBall, (10.0 + t * d.z) / kBall};
            const double dn = d.x * n.x + d.y * n.y + d.z * n.z;
            const Ray r{d.x - 2 * dn * n.x, d.y - 2 * dn * n.y, d.z - 2 * dn * n.z};
            const double theta = std::acos(r.y);
            double phi = std::acos(r.x / std::sqrt(r.x * r.x + r.z * r.z));
            if (r.z > 0)
                phi = 2 * kPi - phi;
            const double column = 64 / (2 * kPi) * phi, row = 32 / kPi * theta;
            // Rays close to a sector's edge could land on either side.
            if (std::fabs(column / 8 - std::round(column / 8)) < 0.1 || std::fabs(row - 16) < 0.5)
                continue;
            ++checked;
            const uint8_t *p = got.At(i, j);
            const int sector = int(column) / 8;
            EXPECT_NEAR(p[0], 40 + 25 * sector, 12) << i << ", " << j << ": sector " << sector;
            if (row < 16) {
                EXPECT_GT(p[1], 150) << i << ", " << j << ": the upper hemisphere";
            } else {
                EXPECT_LT(p[1], 80) << i << ", " << j << ": the lower hemisphere";
            }
        }
    EXPECT_GT(checked, 300);
}

}  // namespace
