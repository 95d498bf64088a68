// Meshes of degree 3 drawn as bicubic patches, rendered by the program and
// read back with netpbm: a flat 4 x 4 grid is exactly the square between
// its inner control points; a curved mesh looks like its twin, the same
// mesh tessellated at the finest quality (flag 0x8000, 12 segments a span),
// under perspective and parallel rays, lit with shadows and seen one-sided;
// and the pictures do not depend on how much of the patch cache the memory
// budget leaves room for.
//
// The default camera: the eye at (0, 0, 10) looking at the origin, focal
// factor 4, 64 x 48 pixels; the shaded loop traces column c at the
// picture-plane x (c + 1 - 32) / 64 and row j at y (24 - j) / 64.
#include "tests/support/ppm_pipe.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 48;

std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

struct P3 {
    double x, y, z;
};

// The settings line set: mode, flags, patch quality.
std::string Settings(int mode, int flags, int quality)
{
    return "\"\" \"\" \"pic.tga\"\n" + std::to_string(mode) + " 2 0 0 0 " + std::to_string(flags) +
           " 1.0\n64 48 0 0 64 48 1 1 1 1 0 3 50\n"
           "40 40 40 0   0 0 0 0   0 0 0 0   0 0 200 0   0 0 0 0\n"
           "1 " +
           std::to_string(quality) + " 1 RSPEC\n0 \"scene\" 0 \"C\" C_LEVEL DROP\n";
}

// An n x n control grid of degree 3, one point a line (LOAD reads lines of
// at most 255 characters), in storage order: u fastest.
std::string MeshText(int n, const std::function<P3(int, int)> &point, int flags = 0)
{
    std::string s;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const P3 p = point(i, j);
            s += Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + "\n";
        }
    return s + std::to_string(n) + " " + std::to_string(n) + " 3 0 220 200 180 255 \"mesh\" " +
           std::to_string(flags) + " \"C\" C_MESH DROP\n";
}

// A chrome ball at the origin (a white material of brilliance 100 laid on
// it by a mapping object of its shape), and a lamp.
std::string MirrorBall()
{
    std::string chrome = "\"chrome\" 0 0 100 0 0 0 0 100 0 0 0 0 0 0 1 1 0.0 0.0 1.0 1.0 \"\" \"\" 255 255 255 255 0 0";
    for (int i = 0; i < 5; ++i)
        chrome += "  0 \"\" 0.0 0.0";
    const std::string ball = "0.0 0.0 0.0  0.6 0 0  0 0.6 0  0 0 0.6  255 255 255 255 ";
    return chrome + " \"C\" MAT_CREATE DROP\n0 \"chromes\" 0 \"C\" C_LEVEL DROP\n" + ball +
           "\"ball\" 0 \"C\" C_ELLIPSOID DROP\n" + ball + "\"map\" 2048 \"C\" \"chrome\" \"SMAT\" C_ELLIPSOID DROP\n" +
           "0 3 10  255 255 255 255 \"lamp\" 8 \"C\" 30 \"ILBR\" C_OFFSET DROP\n";
}

std::string FloorAndLamp()
{
    return "-3 -1 3  3 -1 3  -3 -1 -3  0 1 0  200 200 200 255 \"floor\" 0 \"C\" C_RECTANGLE DROP\n"
           "-1.5 4 3  255 255 255 255 \"lamp\" 8 \"C\" 30 \"ILBR\" C_OFFSET DROP\n";
}

class PatchPictures : public ::testing::Test {
protected:
    bool Render(const std::string &script, RgbPicture *picture, long budget = 0)
    {
        dir_.write("scene.vnl", script + "RENDER\n");
        std::remove(dir_.file("pic.tga").c_str());
        std::vector<std::string> words;
        if (budget)
            words = {"-m", std::to_string(budget)};
        words.push_back("-c");
        words.push_back("\"scene.vnl\" LOAD");
        last_ = RunProgram(words, "", dir_.path());
        return last_.status == 0 && ReadTargaWithNetpbm(dir_.file("pic.tga"), picture) &&
               picture->width == kWidth && picture->height == kHeight;
    }
    std::string Said() const { return last_.out + last_.err; }
    std::string PictureBytes() const { return ReadFileText(dir_.file("pic.tga")); }

    TempDir dir_;
    ProgramRun last_;
};

bool Covered(const RgbPicture &p, int c, int j) { return p.R(c, j) + p.G(c, j) + p.B(c, j) != 0; }

TEST_F(PatchPictures, AFlatGridIsTheSquareBetweenItsInnerControlPoints)
{
    // Control points 0.4 apart around (0.013, 0.007), tilted a little out
    // of the picture plane; the surface is the square of the inner four.
    auto point = [](int i, int j) {
        const double x = -0.6 + 0.4 * i + 0.013, y = -0.6 + 0.4 * j + 0.007;
        return P3{x, y, 0.2 * x};
    };
    RgbPicture p;
    ASSERT_TRUE(Render(Settings(1, 0, 0) + MeshText(4, point), &p)) << Said();
    int inside = 0;
    for (int j = 0; j < kHeight; ++j)
        for (int c = 0; c < kWidth; ++c) {
            // The ray from the eye through the pixel meets z = 0.2 x at t.
            const double dx = (c + 1 - kWidth / 2.0) / kWidth, dy = (kHeight / 2.0 - j) / kWidth, dz = -4.0;
            const double t = -10.0 / (dz - 0.2 * dx);
            const double x = t * dx, y = t * dy;
            const double lowX = -0.2 + 0.013, highX = 0.2 + 0.013, lowY = -0.2 + 0.007, highY = 0.2 + 0.007;
            const double margin = 0.002;
            if (std::fabs(x - lowX) < margin || std::fabs(x - highX) < margin || std::fabs(y - lowY) < margin ||
                std::fabs(y - highY) < margin)
                continue;
            const bool in = x > lowX && x < highX && y > lowY && y < highY;
            inside += in;
            EXPECT_EQ(Covered(p, c, j), in) << c << "," << j;
        }
    EXPECT_GT(inside, 50);
}

// A curved mesh and its tessellated twin: covered pixels that differ, and
// how far the colours of pixels both cover lie apart.
struct Comparison {
    int covered = 0, coverageDiffers = 0, shadeDiffers = 0;
    int meshColoured = 0;  // pixels with red, which only the mesh has
};

Comparison Compare(const RgbPicture &a, const RgbPicture &b)
{
    Comparison k;
    for (int j = 0; j < kHeight; ++j)
        for (int c = 0; c < kWidth; ++c) {
            const bool ca = Covered(a, c, j), cb = Covered(b, c, j);
            k.covered += ca;
            k.coverageDiffers += ca != cb;
            k.meshColoured += a.R(c, j) > 0;
            if (ca && cb && (std::abs(a.R(c, j) - b.R(c, j)) > 12 || std::abs(a.G(c, j) - b.G(c, j)) > 12 ||
                             std::abs(a.B(c, j) - b.B(c, j)) > 12))
                ++k.shadeDiffers;
        }
    return k;
}

TEST_F(PatchPictures, ACurvedMeshLooksLikeItsFinestTessellation)
{
    // A wave over 6 x 6 control points: two-sided as seen from the eye.
    auto wave = [](int i, int j) {
        const double x = -0.75 + 0.3 * i + 0.011, y = -0.75 + 0.3 * j + 0.006;
        return P3{x, y, 0.25 * std::sin(2.5 * x) * std::cos(2.0 * y)};
    };
    // A shallow bowl over 4 x 4: every orientation test agrees (one-sided).
    auto bowl = [](int i, int j) {
        const double x = -1.2 + 0.8 * i + 0.011, y = -1.2 + 0.8 * j + 0.006;
        return P3{x, y, -0.2 * (x * x + y * y)};
    };
    // Behind the eye, seen only in the mirror ball.
    auto behind = [&](int i, int j) {
        P3 p = wave(i, j);
        return P3{p.x * 40.0, p.y * 40.0, 12.0 + 20.0 * p.z};
    };
    // Under parallel rays a unit is 256 pixels: the mesh shrinks to fit.
    auto small = [&](int i, int j) {
        P3 p = wave(i, j);
        return P3{p.x * 0.12, p.y * 0.12, p.z * 0.12};
    };
    const struct {
        const char *what;
        int mode, flags, n;
        std::function<P3(int, int)> mesh;
        std::string extra;
    } cases[] = {
        {"perspective", 1, 0, 6, wave, ""},
        {"one-sided", 1, 0, 4, bowl, ""},
        {"parallel", 1, 32, 6, small, ""},
        {"shadows on a floor", 4, 0, 6, wave, FloorAndLamp()},
        {"seen in a mirror ball", 3, 0, 6, behind, MirrorBall()},
    };
    for (const auto &k : cases) {
        RgbPicture patches, twin;
        ASSERT_TRUE(Render(Settings(k.mode, k.flags, 0) + MeshText(k.n, k.mesh) + k.extra, &patches))
            << k.what << Said();
        ASSERT_TRUE(Render(Settings(k.mode, k.flags | 0x8000, 10) + MeshText(k.n, k.mesh) + k.extra, &twin))
            << k.what << Said();
        const Comparison c = Compare(patches, twin);
        EXPECT_GT(c.covered, 300) << k.what;
        EXPECT_GT(c.meshColoured, 150) << k.what << ": the mesh itself is seen";
        EXPECT_LE(c.coverageDiffers, c.covered / 100) << k.what;
        EXPECT_LE(c.shadeDiffers, c.covered / 50) << k.what;
    }
}

TEST_F(PatchPictures, TheCacheSizeLeavesThePictureAsItIs)
{
    // 9 x 9 control points: 36 patches, lit with shadows. 200000 bytes
    // leave room for the smallest cache only, 40000000 for the largest.
    auto wave = [](int i, int j) {
        const double x = -0.8 + 0.2 * i + 0.011, y = -0.8 + 0.2 * j + 0.006;
        return P3{x, y, 0.2 * std::sin(3.0 * x + 1.0 * y)};
    };
    const std::string script = Settings(4, 0, 0) + MeshText(9, wave) + FloorAndLamp();
    RgbPicture tight, generous;
    ASSERT_TRUE(Render(script, &tight, 200000)) << Said();
    const std::string small = PictureBytes();
    ASSERT_TRUE(Render(script, &generous, 40000000)) << Said();
    EXPECT_EQ(PictureBytes(), small);
    int covered = 0;
    for (int j = 0; j < kHeight; ++j)
        for (int c = 0; c < kWidth; ++c)
            covered += Covered(tight, c, j);
    EXPECT_GT(covered, 500);
}

}  // namespace
