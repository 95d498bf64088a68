// Textured materials as a user makes them: a 32 x 24 picture tex.ppm mapped
// by a rectangle mapping object onto a card that faces the default camera
// at one texel per pixel, rendered by the program and read back with
// netpbm. The material flag 0x0002 makes each card pixel its diffuse colour
// (less 1 at most), so what the picture shows is what the texture,
// its repeat and mirroring, the key colour and the channels deliver. A
// disc, a cylinder and a sphere, each mapped by a mapping object of its
// own shape, show at chosen pixels the texels that mapped_texels.py works
// out from the mapping's definition. A 4 x 3 picture mapped with column
// interpolation onto part of a card blends into the card's own colour
// across its side edges.
#include "tests/support/ppm_pipe.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kTexW = 32, kTexH = 24;
const uint8_t kKey[3] = {10, 20, 30};

// The texture: red 8x, green 10y, blue 3x + 5y; every texel with x % 4 == 1
// and y % 3 == 1 has the key colour.
void Texel(int x, int y, uint8_t out[3])
{
    if (x % 4 == 1 && y % 3 == 1) {
        std::copy(kKey, kKey + 3, out);
        return;
    }
    out[0] = static_cast<uint8_t>(x * 8);
    out[1] = static_cast<uint8_t>(y * 10);
    out[2] = static_cast<uint8_t>(x * 3 + y * 5);
}

std::string TexturePpm()
{
    std::string data = "P6\n32 24\n255\n";
    for (int y = 0; y < kTexH; ++y)
        for (int x = 0; x < kTexW; ++x) {
            uint8_t t[3];
            Texel(x, y, t);
            data.append(reinterpret_cast<const char *>(t), 3);
        }
    return data;
}

struct Look {
    int materialFlags = 0x0002;
    int mapFlags = 0x02;
    int repeatX = 1, repeatY = 1;
    int effc = 100;
    // The five channels "sco", "map", "bmp", "col", "ind": kind, text, a, b.
    std::string channels[5] = {"0 \"\" 0.0 0.0", "0 \"\" 0.0 0.0", "0 \"\" 0.0 0.0", "0 \"\" 0.0 0.0",
                               "0 \"\" 0.0 0.0"};
    bool fullCard = false;  // 64 x 48 pixels instead of 32 x 24
    bool mapped = true;     // false: the card without its mapping object
    // Another shape in place of the card (the object seen and its mapping
    // object alike): its creation word and the vectors pushed for it.
    std::string word = "C_RECTANGLE";
    std::string vectors;
    // The mapping object's vectors when they are not the card's.
    std::string mapVectors;
};

// The card's corner, the ends of its two edges and its normal: 32 x 24 (or
// 64 x 48) pixels of the default camera, kept off exact pixel rays.
std::string Card(const Look &look)
{
    if (!look.vectors.empty())
        return look.vectors;
    return look.fullCard ? "-1.24 0.9628 0.0  1.26 0.9628 0.0  -1.24 -0.9122 0.0  0.0 0.0 1.0"
                         : "-0.615 0.455 0.0  0.635 0.455 0.0  -0.615 -0.4825 0.0  0.0 0.0 1.0";
}

std::string Scene(const Look &look)
{
    std::string s = "\"\" \"\" \"pic.tga\" 4 2 0 0 0 8 1.0 64 48 0 0 64 48 1 1 1 1 0 3 50 "
                    "60 60 60 0  30 40 80 0  0 0 0 0  0 0 0 0  0 0 0 0  1 0 1 RSPEC\n";
    s += "\"tex\" 0 0 0 0 0 75 0 " + std::to_string(look.effc) + " 0 0 " + std::to_string(look.materialFlags) +
         " 0 " + std::to_string(look.mapFlags) + " 0 " + std::to_string(look.repeatX) + " " +
         std::to_string(look.repeatY) + " 0.0 0.0 1.0 1.0 \"\" \"tex.ppm\" 10 20 30 255 0 0\n";
    for (const std::string &c : look.channels)
        s += c + "\n";
    s += "\"C\" MAT_CREATE DROP\n0 \"cards\" 0 \"C\" C_LEVEL DROP\n";
    s += Card(look) + " 200 200 200 255 \"card\" 0 \"C\" " + look.word + " DROP\n";
    if (look.mapped)
        s += (look.mapVectors.empty() ? Card(look) : look.mapVectors) +
             " 255 255 255 255 \"map\" 2048 \"C\" \"tex\" \"SMAT\" " + look.word + " DROP\n";
    s += "-4.0 5.0 8.0  255 255 255 255 \"lamp\" 8 \"C\" 60 \"ILBR\" C_OFFSET DROP\nRENDER\n";
    return s;
}

class TexturedPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveCommand("tgatoppm"))
            GTEST_SKIP() << "netpbm's tgatoppm is needed (scripts/setup installs it)";
        dir.write("tex.ppm", TexturePpm());
    }

    ProgramRun Render(const Look &look, RgbPicture *picture)
    {
        dir.write("scene.vnl", Scene(look));
        const ProgramRun run = RunProgram({"-l", "scene.vnl"}, "", dir.path());
        if (picture && run.status == 0) {
            EXPECT_TRUE(ReadTargaWithNetpbm(dir.file("pic.tga"), picture));
        }
        return run;
    }

    // The largest channel difference between the card's pixels and what
    // `expected` says for card pixel (i, j), over the card's w x h pixels
    // from (x0, y0).
    static int CardDifference(const RgbPicture &p, int x0, int y0, int w, int h,
                              const std::function<void(int, int, uint8_t[3])> &expected)
    {
        int largest = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                uint8_t e[3];
                expected(i, j, e);
                for (int c = 0; c < 3; ++c)
                    largest = std::max(largest, std::abs(p.at(x0 + i, y0 + j)[c] - e[c]));
            }
        return largest;
    }

    TempDir dir;
};

TEST_F(TexturedPictures, EachCardPixelIsItsTexelAndEverythingElseTheBackground)
{
    RgbPicture p;
    const ProgramRun run = Render(Look{}, &p);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_LE(CardDifference(p, 16, 13, kTexW, kTexH, Texel), 1);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (x < 16 || x >= 48 || y < 13 || y >= 37) {
                const uint8_t *q = p.at(x, y);
                EXPECT_TRUE(q[0] == 30 && q[1] == 40 && q[2] == 80) << x << " " << y;
            }
}

TEST_F(TexturedPictures, RepeatedTilesLieWhereTheirMirroringPutsThem)
{
    for (bool flipRows : {false, true}) {
        SCOPED_TRACE(flipRows);
        Look look;
        look.fullCard = true;
        look.repeatX = look.repeatY = 2;
        look.materialFlags = 0x0002 | 0x0004 | 0x0008 | 0x0010 | (flipRows ? 0x0020 : 0);
        RgbPicture p;
        const ProgramRun run = Render(look, &p);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_LE(CardDifference(p, 0, 0, 64, 48,
                                 [&](int i, int j, uint8_t out[3]) {
                                     const int x = i < kTexW ? i : 2 * kTexW - 1 - i;
                                     const int y = j < kTexH ? j : (flipRows ? 2 * kTexH - 1 - j : j - kTexH);
                                     Texel(x, y, out);
                                 }),
                  1);
    }
}

TEST_F(TexturedPictures, AKeyColourPunchesHolesOrLetsTheObjectColourShow)
{
    RgbPicture plain;
    Look bare;
    bare.mapped = false;  // the card lit in its own colour
    ASSERT_EQ(Render(bare, &plain).status, 0);

    Look holes;
    holes.materialFlags = 0x0002 | 0x0001;
    holes.mapFlags = 0x02 | 0x20;
    RgbPicture p;
    ASSERT_EQ(Render(holes, &p).status, 0);
    Look covers;
    covers.materialFlags = 0x0002 | 0x0001 | 0x0200;
    RgbPicture q;
    ASSERT_EQ(Render(covers, &q).status, 0);
    int keyTexels = 0;
    for (int j = 0; j < kTexH; ++j)
        for (int i = 0; i < kTexW; ++i) {
            uint8_t t[3];
            Texel(i, j, t);
            const uint8_t *hole = p.at(16 + i, 13 + j), *shown = q.at(16 + i, 13 + j);
            if (std::equal(t, t + 3, kKey)) {
                ++keyTexels;
                EXPECT_TRUE(hole[0] == 30 && hole[1] == 40 && hole[2] == 80) << i << " " << j;
                EXPECT_TRUE(std::equal(shown, shown + 3, plain.at(16 + i, 13 + j))) << i << " " << j;
            } else {
                EXPECT_LE(std::abs(hole[0] - t[0]), 1) << i << " " << j;
            }
        }
    EXPECT_EQ(keyTexels, 8 * 8);
}

TEST_F(TexturedPictures, ColourChannelsChangeTheTexelAsFormulaTextOrBuiltIn)
{
    const auto inverted = [](int i, int j, uint8_t out[3]) {
        Texel(i, j, out);
        out[0] = static_cast<uint8_t>(255 - out[0]);
        out[1] = static_cast<uint8_t>(7 * i);
    };
    for (const char *channel : {"1 \"R = 255 - R, G = floor(x) * 7\" 0.0 0.0",
                                "2 \"255 R FETCH - R STORE x FFETCH F>I 7 * G STORE\" 0.0 0.0"}) {
        SCOPED_TRACE(channel);
        Look look;
        look.channels[3] = channel;
        RgbPicture p;
        const ProgramRun run = Render(look, &p);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_LE(CardDifference(p, 16, 13, kTexW, kTexH, inverted), 1);
    }
    Look key;
    key.channels[3] = "9 \"\" 0.0 0.0";
    RgbPicture p;
    ASSERT_EQ(Render(key, &p).status, 0);
    EXPECT_LE(CardDifference(p, 16, 13, kTexW, kTexH, [](int, int, uint8_t out[3]) { std::copy(kKey, kKey + 3, out); }),
              1);
}

TEST_F(TexturedPictures, ACoverageOfFiftyBlendsHalfTexelHalfObjectColour)
{
    RgbPicture plain, half, full;
    Look bare;
    bare.mapFlags = 0;
    ASSERT_EQ(Render(bare, &plain).status, 0);
    ASSERT_EQ(Render(Look{}, &full).status, 0);
    Look look;
    look.channels[0] = "1 \"s = 50\" 0.0 0.0";
    const ProgramRun run = Render(look, &half);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    int largest = 0;
    for (int j = 0; j < kTexH; ++j)
        for (int i = 0; i < kTexW; ++i)
            for (int c = 0; c < 3; ++c) {
                const int mean = (plain.at(16 + i, 13 + j)[c] + full.at(16 + i, 13 + j)[c]) / 2;
                largest = std::max(largest, std::abs(half.at(16 + i, 13 + j)[c] - mean));
            }
    EXPECT_LE(largest, 2);
}

TEST_F(TexturedPictures, TheSwapChannelTransposesTheTexture)
{
    Look look;
    look.channels[1] = "5 \"\" 0.0 0.0";
    RgbPicture p;
    const ProgramRun run = Render(look, &p);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Card pixel (i, j) reads texel (j, i) where that lies inside the picture.
    EXPECT_LE(CardDifference(p, 16, 13, kTexH, kTexH, [](int i, int j, uint8_t out[3]) { Texel(j, i, out); }), 1);
}

// A shape that maps its own surface, and the pixels where its texels are
// checked.
struct MappedShape {
    const char *name;
    const char *word;
    const char *vectors;  // pushed for the word, deepest first
    std::vector<std::pair<int, int>> pixels;
};

const MappedShape kMappedShapes[] = {
    // A disc tilted back, its half-axes 0.85 and 0.65 (so an extent of
    // 0.75): its second half-axis runs against the normal direction, which
    // turns the angle clockwise as seen from the camera. Pixels: either
    // side of the angle's seam, two beside the centre, one inside the rim
    // and one outside the picture along the long half-axis, two others.
    {"disc", "C_ELLIPSE", "0.1 -0.05 0.0  0.68 0.408 -0.306  0.39 -0.416 0.312  0.0 0.6 0.8",
     {{38, 22}, {38, 23}, {33, 25}, {33, 26}, {15, 28}, {14, 28}, {20, 30}, {45, 20}}},
    // An upright cylinder of radius 0.6 whose first end is the upper one
    // (heights count downward), the seam on the side facing the camera.
    // Pixels: either side of the seam, the top and the bottom row, both
    // silhouettes, one other.
    {"cylinder", "C_CYLINDER",
     "-0.1 0.05 0.0  -0.36 0.0 0.48  0.48 0.0 0.36  0.0 1.0 0.0  -0.1 0.7 0.0  0.0 0.0 1.0  1.0 0.0 0.0  "
     "-0.1 -0.7 0.0  0.0 0.0 1.0  1.0 0.0 0.0",
     {{18, 22}, {20, 22}, {26, 6}, {26, 42}, {14, 25}, {43, 25}, {36, 33}}},
    // A sphere of radius 0.8 whose pole leans toward the camera; its second
    // half-axis is turned so that a1 x a2 points away from the pole, and
    // the angle runs the other way round. Pixels: four around the pole (row
    // 0, far apart in angle), either side of the seam near the pole and
    // near the equator, the left silhouette, two others.
    {"sphere", "C_ELLIPSOID", "0.05 0.0 0.0  -0.48 -0.384 0.512  -0.64 0.288 -0.384  0.0 0.64 0.48",
     {{31, 7}, {33, 7}, {32, 8}, {31, 8}, {29, 9}, {30, 9}, {18, 27}, {22, 27}, {13, 28}, {44, 40}, {48, 20}}},
};

TEST_F(TexturedPictures, DiscCylinderAndSphereShowTheTexelsTheirMappingsSelect)
{
    if (!HaveCommand("python3"))
        GTEST_SKIP() << "python3 is needed (scripts/setup installs it)";
    const std::string script = std::string(VORN_SOURCE_DIR) + "/tests/stand/mapped_texels.py";
    for (const MappedShape &shape : kMappedShapes) {
        SCOPED_TRACE(shape.name);
        Look look;
        look.word = shape.word;
        look.vectors = shape.vectors;
        RgbPicture p;
        const ProgramRun run = Render(look, &p);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        std::string command = "python3 " + script + " " + shape.word + " 32 24 " + shape.vectors + " --";
        for (const auto &[i, j] : shape.pixels)
            command += " " + std::to_string(i) + "," + std::to_string(j);
        int status = 0;
        std::istringstream lines(CommandOutput(command, &status));
        ASSERT_EQ(status, 0) << command;
        size_t checked = 0;
        for (std::string line; std::getline(lines, line); ++checked) {
            SCOPED_TRACE(line);
            std::istringstream in(line);
            int i = 0, j = 0;
            std::string column;
            in >> i >> j >> column;
            ASSERT_NE(column, "miss");
            int row = 0;
            if (column != "outside")
                in >> row;
            double margin = 0.0;
            in >> margin;
            // Chosen away from texel edges, so that the check is sharp.
            EXPECT_GE(margin, 0.1);
            uint8_t expected[3] = {200, 200, 200};  // the object's own colour
            if (column != "outside")
                Texel(std::stoi(column), row, expected);
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(p.at(i, j)[c] - expected[c]), 1) << "channel " << c;
        }
        EXPECT_EQ(checked, shape.pixels.size());
    }
}

// A 4 x 3 picture for column interpolation: four strong colours, the blue
// rising from row to row.
void SmallTexel(int x, int y, uint8_t out[3])
{
    static const uint8_t kColumns[4][3] = {{250, 20, 10}, {20, 240, 30}, {30, 40, 150}, {240, 230, 20}};
    std::copy(kColumns[x], kColumns[x] + 3, out);
    out[2] = static_cast<uint8_t>(out[2] + 50 * y);
}

std::string SmallPpm()
{
    std::string data = "P6\n4 3\n255\n";
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t t[3];
            SmallTexel(x, y, t);
            data.append(reinterpret_cast<const char *>(t), 3);
        }
    return data;
}

// What column interpolation gives at picture column x on texel row `row`:
// the column x falls in blended with the nearer neighbour column, by how
// far x lies from the centre; a column beside the picture is the card's
// colour (200, 200, 200).
void ColumnBlend(double x, int row, uint8_t out[3])
{
    const auto column = [row](int c, uint8_t t[3]) {
        if (c < 0 || c >= 4)
            std::fill(t, t + 3, 200);
        else
            SmallTexel(c, row, t);
    };
    const int c = static_cast<int>(std::floor(x));
    const double fx = x - c, tx = std::fabs(0.5 - fx);
    uint8_t centre[3], neighbour[3];
    column(c, centre);
    column(fx >= 0.5 ? c + 1 : c - 1, neighbour);
    const int wa = static_cast<int>((1.0 - tx) * 4096), wb = static_cast<int>(tx * 4096);
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<uint8_t>((wb * neighbour[k] + wa * centre[k]) >> 12);
}

TEST_F(TexturedPictures, ColumnInterpolationFadesThePictureIntoTheCardAcrossItsSideEdges)
{
    // The picture lies on the middle 32 x 24 pixels of a card of 64 x 48
    // (8 pixels a texel), without repeat: half a texel beyond its left and
    // right edges it still blends with its outer columns, as half a texel
    // within them does, and no seam runs along the edges.
    dir.write("tex.ppm", SmallPpm());
    Look look;
    look.materialFlags = 0x0002 | 0x0040;
    look.fullCard = true;
    look.mapVectors = "-0.615 0.455 0.0  0.635 0.455 0.0  -0.615 -0.4825 0.0  0.0 0.0 1.0";
    RgbPicture p;
    const ProgramRun run = Render(look, &p);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Column i is traced at its right edge, row j at its top edge; the
    // rows are in the middle of the picture's three texel rows.
    for (int j : {16, 24, 32}) {
        const double Y = -2.5 * (j - 24) / 64.0;
        const int row = static_cast<int>(std::floor((0.455 - Y) * 3 / 0.9375));
        for (int i = 4; i < 60; ++i) {
            const double X = 2.5 * (i + 1 - 32) / 64.0;
            const double x = (X + 0.615) * 4 / 1.25;
            uint8_t expected[3];
            ColumnBlend(x, row, expected);
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::abs(p.at(i, j)[c] - expected[c]), 2)
                    << "pixel " << i << ", " << j << " at picture x " << x << ", channel " << c;
        }
    }
}

TEST_F(TexturedPictures, AChannelFormulaWithASyntaxErrorFailsThePictureOnce)
{
    Look look;
    look.channels[3] = "1 \"R = (255\" 0.0 0.0";
    const ProgramRun run = Render(look, nullptr);
    EXPECT_EQ(run.status, 7);
    const std::string all = run.out + run.err;
    const size_t first = all.find("Missing )");
    ASSERT_NE(first, std::string::npos) << all;
    // Shown in the status line and on standard error for the failed entry,
    // but the formula is not run again for the other pixels.
    size_t count = 0;
    for (size_t at = run.out.find("Missing )"); at != std::string::npos; at = run.out.find("Missing )", at + 1))
        ++count;
    EXPECT_LE(count, 1u) << run.out;
}

}  // namespace
