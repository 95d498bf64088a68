// Pictures made end to end: a VNL scene script run by the program writes a
// small Targa picture, which is read back through netpbm's tgatoppm and
// looked at as a user would: an empty scene is all background, a centred
// ball is round and symmetric, anti-aliasing touches only the rim, a ball
// lit from one side is brighter there, a cube from triangles has the
// outline of the cube primitive, a CSG difference cuts a hole, a faded
// ball lets what lies behind it through, closed meshes have no seams for
// camera or shadow rays, a triset shows one picture in batch records and
// as single triangles under either projection, and PLAY runs once per
// frame and writes one numbered picture for each.
#include "core/vector.h"
#include "tests/support/pixel_neighbours.h"
#include "tests/support/ppm_pipe.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <iomanip>
#include <cstdio>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 48;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

const Rgb kBackground{30, 40, 80};

struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    const Rgb &at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool hit(int x, int y) const { return !(at(x, y) == kBackground); }
    int hits() const
    {
        int n = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                n += hit(x, y);
        return n;
    }
};

// The picture as netpbm's tgatoppm decodes it.
bool ReadTarga(const std::string &path, Image &image)
{
    RgbPicture picture;
    if (!ReadTargaWithNetpbm(path, &picture))
        return false;
    image.width = picture.width;
    image.height = picture.height;
    image.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            image.pixels[static_cast<size_t>(y) * picture.width + x] =
                Rgb{picture.R(x, y), picture.G(x, y), picture.B(x, y)};
    return true;
}

// RSPEC for a 64 x 48 Targa picture named `name`: render mode, anti-aliasing
// level and flags as given, background colour 30 40 80, reflection depth 3.
std::string RenderSettings(const std::string &name, int mode, int antiAlias, int flags = 8, int format = 2)
{
    std::ostringstream s;
    s << "\"\" \"\" \"" << name << "\" " << mode << " " << format << " 0 0 " << antiAlias << " " << flags << " 1.0 "
      << kWidth << " " << kHeight << " 0 0 " << kWidth << " " << kHeight << " 1 1 1 1 0 3 50 "
      << "40 40 40 0  30 40 80 0  0 0 0 0  0 0 0 0  0 0 0 0  1 0 1 RSPEC\n";
    return s.str();
}

const std::string kLevel = "2 \"scene\" 0 \"C\" C_LEVEL DROP\n";

// A ball of radius r at the origin, and a cube with its corner at c and edge e.
std::string Ball(double r, const std::string &flags = "0", double x = 0.0)
{
    std::ostringstream s;
    s << x << " 0.0 0.0  " << r << " 0.0 0.0  0.0 " << r << " 0.0  0.0 0.0 " << r << "  220 60 40 255 \"ball\" "
      << flags << " \"C\" C_ELLIPSOID DROP\n";
    return s.str();
}

std::string Cube(double cx, double cy, double cz, double e, double depth)
{
    std::ostringstream s;
    s << cx << " " << cy << " " << cz << "  " << cx + e << " " << cy << " " << cz << "  " << cx << " " << cy + e
      << " " << cz << "  0.0 0.0 " << depth << "  60 90 220 255 \"box\" 0 \"C\" C_CUBE DROP\n";
    return s.str();
}

class RenderedScenes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveCommand("tgatoppm"))
            GTEST_SKIP() << "netpbm's tgatoppm is not installed (scripts/setup installs it)";
    }
    // Runs the script and reads back the picture it wrote.
    Image Render(const std::string &script, const std::string &picture = "pic.tga",
                 const std::vector<std::string> &options = {})
    {
        dir.write("scene.vnl", script);
        std::vector<std::string> words = options;
        words.insert(words.end(), {"-c", "\"scene.vnl\" LOAD"});
        ProgramRun run = RunProgram(words, "", dir.path());
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        Image image;
        EXPECT_TRUE(ReadTarga(dir.file(picture), image)) << picture;
        EXPECT_EQ(image.width, kWidth);
        EXPECT_EQ(image.height, kHeight);
        return image;
    }

    TempDir dir;
};

TEST_F(RenderedScenes, AnEmptySceneIsAllBackground)
{
    for (int mode : {1, 2, 4}) {
        const Image image = Render(RenderSettings("pic.tga", mode, 2) + kLevel + "RENDER\n");
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(kWidth * kHeight));
        EXPECT_EQ(image.hits(), 0) << "render mode " << mode;
    }
}

TEST_F(RenderedScenes, ACentredBallIsASymmetricDisc)
{
    // The default camera: at 0 0 10 looking at the origin, focal factor 4.
    // A ball of radius r appears with radius 4 r / sqrt(100 - r^2) in
    // screen units, 64 pixels to the unit.
    const double r = 0.6;
    const Image image = Render(RenderSettings("pic.tga", 2, 0) + kLevel + Ball(r) + "RENDER\n");
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    const double radius = 4.0 * r / std::sqrt(100.0 - r * r) * kWidth;
    const double area = M_PI * radius * radius;
    EXPECT_NEAR(image.hits(), area, 0.04 * area);
    // Each pixel is traced at its right edge and top: column c mirrors
    // column 62 - c, row y mirrors row 48 - y.
    int asymmetric = 0;
    for (int y = 1; y < kHeight; ++y)
        for (int x = 0; x <= kWidth - 2; ++x) {
            asymmetric += image.hit(x, y) != image.hit(kWidth - 2 - x, y);
            asymmetric += image.hit(x, y) != image.hit(x, kHeight - y);
        }
    EXPECT_LE(asymmetric, 4);
    EXPECT_TRUE(image.hit(31, 24));
    EXPECT_FALSE(image.hit(2, 2));
}

TEST_F(RenderedScenes, AntiAliasingChangesOnlyPixelsAtTheRim)
{
    const std::string scene = kLevel + Ball(0.6) + Cube(0.25, -0.3, -0.2, 0.5, 0.4);
    const Image plain = Render(RenderSettings("pic.tga", 2, 0) + scene + "RENDER\n");
    const Image smooth = Render(RenderSettings("pic.tga", 2, 2) + scene + "RENDER\n");
    ASSERT_EQ(plain.pixels.size(), smooth.pixels.size());
    ASSERT_FALSE(plain.pixels.empty());
    int changed = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            if (plain.at(x, y) == smooth.at(x, y))
                continue;
            ++changed;
            const bool nearEdge = NextToAnEdge(kWidth, kHeight, x, y,
                                               [&](int xx, int yy) { return !(plain.at(xx, yy) == plain.at(x, y)); });
            EXPECT_TRUE(nearEdge) << "pixel " << x << "," << y << " changed away from every edge";
        }
    EXPECT_GT(changed, 10);
}

TEST_F(RenderedScenes, ACubeOfTrianglesHasTheOutlineOfTheCube)
{
    // The cube from -0.5 to 0.5, seen face on.
    const double e = 0.5;
    const Image primitive =
        Render(RenderSettings("pic.tga", 2, 0) + kLevel + Cube(-e, -e, -e, 2 * e, 2 * e) + "RENDER\n");
    std::ostringstream t;
    t << kLevel;
    const int corners[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                               {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (const auto &c : corners)
        t << c[0] * e << " " << c[1] * e << " " << c[2] * e << "  ";
    t << "8\n";
    const int faces[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1},
                              {3, 2, 6}, {3, 6, 7}, {0, 3, 7}, {0, 7, 4}, {1, 5, 6}, {1, 6, 2}};
    for (const auto &f : faces)
        t << f[0] << " " << f[1] << " " << f[2] << "  ";
    t << "12 0  60 90 220 255 \"tris\" 0 \"C\" C_TRISET DROP\nRENDER\n";
    const Image triangles = Render(RenderSettings("pic.tga", 2, 0) + t.str());
    ASSERT_EQ(primitive.pixels.size(), triangles.pixels.size());
    ASSERT_FALSE(primitive.pixels.empty());
    EXPECT_GT(primitive.hits(), 200);
    int differ = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differ += primitive.hit(x, y) != triangles.hit(x, y);
    EXPECT_LE(differ, 4) << "outlines differ in " << differ << " pixels";
}

TEST_F(RenderedScenes, ACsgDifferenceCutsAHoleThroughASlab)
{
    // A slab 0.2 thick in an intersection level with an inverted ball
    // (object flag 1): where the ball was, the background shows through.
    const std::string slab = Cube(-0.8, -0.8, -0.1, 1.6, 0.2);
    const Image whole = Render(RenderSettings("pic.tga", 2, 0) + kLevel + slab + "RENDER\n");
    const Image holed = Render(RenderSettings("pic.tga", 2, 0) + kLevel + "1 \"cut\" 0 \"C\" C_LEVEL DROP\n" + slab +
                               Ball(0.4, "1") + "RENDER\n");
    ASSERT_FALSE(whole.pixels.empty());
    ASSERT_FALSE(holed.pixels.empty());
    EXPECT_TRUE(whole.hit(31, 24));
    EXPECT_FALSE(holed.hit(31, 24)) << "the centre of the hole shows the background";
    EXPECT_TRUE(holed.hit(16, 24)) << "the slab stays beside the hole";
    EXPECT_LT(holed.hits(), whole.hits() - 200);
}

TEST_F(RenderedScenes, ABallLitFromOneSideIsBrighterOnThatSide)
{
    // Render modes 3 (lights) and 4 (lights with shadows), the lamp far to
    // the left or to the right of the camera.
    for (int mode : {3, 4})
        for (double side : {-1.0, 1.0}) {
            std::ostringstream lamp;
            lamp << side * 10.0 << " 0.0 10.0  255 255 255 255 \"lamp\" 8 \"C\" C_OFFSET DROP\n";
            const Image image = Render(RenderSettings("pic.tga", mode, 0) + kLevel + Ball(0.6) + lamp.str() + "RENDER\n");
            ASSERT_FALSE(image.pixels.empty());
            // Column c mirrors column 62 - c.
            double left = 0, right = 0;
            int n = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < 31; ++x)
                    if (image.hit(x, y) && image.hit(kWidth - 2 - x, y)) {
                        const Rgb &l = image.at(x, y), &r = image.at(kWidth - 2 - x, y);
                        left += l.r + l.g + l.b;
                        right += r.r + r.g + r.b;
                        ++n;
                    }
            ASSERT_GT(n, 200);
            const double lit = side < 0 ? left : right, dark = side < 0 ? right : left;
            EXPECT_GT(lit, 1.5 * dark) << "mode " << mode << ", lamp on the " << (side < 0 ? "left" : "right");
        }
}

TEST_F(RenderedScenes, AFadedBallShowsWhatLiesBehindIt)
{
    // A ball in front of a box, faded by its "IFAD" tag (0 to 255).
    auto scene = [](int fade) {
        std::ostringstream s;
        s << kLevel;
        if (fade >= 0)
            s << "0.0 0.0 2.0  0.5 0.0 0.0  0.0 0.5 0.0  0.0 0.0 0.5  220 60 40 255 \"ball\" 0 \"C\" " << fade
              << " \"IFAD\" C_ELLIPSOID DROP\n";
        s << Cube(-0.5, -0.5, -0.5, 1.0, 1.0) << "RENDER\n";
        return s.str();
    };
    const Image boxOnly = Render(RenderSettings("pic.tga", 2, 0) + scene(-1));
    const Image opaque = Render(RenderSettings("pic.tga", 2, 0) + scene(0));
    const Image half = Render(RenderSettings("pic.tga", 2, 0) + scene(128));
    const Image gone = Render(RenderSettings("pic.tga", 2, 0) + scene(255));
    ASSERT_FALSE(boxOnly.pixels.empty() || opaque.pixels.empty() || half.pixels.empty() || gone.pixels.empty());
    const Rgb box = boxOnly.at(31, 24), ball = opaque.at(31, 24), mixed = half.at(31, 24);
    EXPECT_EQ(gone.at(31, 24), box) << "a fully faded ball adds nothing";
    EXPECT_GT(ball.r, box.r + 50);
    EXPECT_GT(mixed.r, box.r + 20) << "half faded: some of the ball";
    EXPECT_LT(mixed.r, ball.r - 20);
    EXPECT_GT(mixed.b, ball.b + 20) << "half faded: some of the box";
}

// PLAY over five frames of a forty-frame animation: frames 0 to 4 at the
// times 0 to 4/39, each picture named by the format from the output name.
std::string Animation(const std::string &format)
{
    return "40 0.0 \"anim\" 0 \"" + format + "\" \"\" \"7 .\" 0 0 1.0 ASPEC\n";
}

TEST_F(RenderedScenes, PlayWritesOneNumberedPicturePerFrame)
{
    const std::string script = RenderSettings("frame", 2, 0) + Animation("%s%03d.tga") + kLevel + Ball(0.5) +
                               "0.1 PLAY\n";
    dir.write("scene.vnl", script);
    ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    int frames = 0;
    for (size_t at = run.out.find("7 "); at != std::string::npos; at = run.out.find("7 ", at + 1))
        ++frames;
    EXPECT_EQ(frames, 5) << run.out;
    for (int i = 0; i < 5; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%03d.tga", i);
        Image image;
        EXPECT_TRUE(ReadTarga(dir.file(name), image)) << name;
        EXPECT_GT(image.hits(), 100) << name;
    }
    Image none;
    EXPECT_FALSE(ReadTarga(dir.file("frame005.tga"), none));
}

TEST_F(RenderedScenes, ANameFormatThatCannotNumberTheFramesIsRefusedBeforeAnyFrame)
{
    struct Case {
        const char *format;
        const char *shows;
    } const cases[] = {
        {"f%03d.tga", "Name format \"f%03d.tga\" needs one %s and then one number conversion"},
        {"%d%s", "Name format \"%d%s\" needs one %s"},
        {"%s%s", "Name format \"%s%s\" needs one %s"},
        {"b0_%03d.tga", "Name format \"b0_%03d.tga\" is longer than 10 characters"},
    };
    for (const Case &c : cases) {
        TempDir here;
        here.write("scene.vnl", RenderSettings("out", 2, 0) + Animation(c.format) + kLevel + Ball(0.5) + "0.1 PLAY\n");
        ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", here.path());
        EXPECT_EQ(run.status, 2) << c.format << "\n" << run.out << run.err;
        EXPECT_NE(run.out.find(c.shows), std::string::npos) << c.format << "\n" << run.out;
        EXPECT_EQ(CommandOutput("ls " + here.path()), "scene.vnl\n") << c.format;
    }
}

TEST_F(RenderedScenes, PlayWithTheDefaultFormatNamesFramesDotPic)
{
    const std::string script = RenderSettings("shot", 2, 0) + Animation("%s%03d.pic") + kLevel + "0.05 PLAY\n";
    dir.write("scene.vnl", script);
    ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    for (const char *name : {"shot000.pic", "shot001.pic", "shot002.pic"}) {
        Image image;
        EXPECT_TRUE(ReadTarga(dir.file(name), image)) << name;
        EXPECT_EQ(image.hits(), 0) << name;
    }
}

TEST_F(RenderedScenes, PlayWithAFormatThatWritesNoFileIsRefusedWithItsCode)
{
    // Output format 3 names no writer: the first frame fails, naming the
    // code, and nothing is written.
    const std::string script =
        RenderSettings("frame", 2, 0, 8, 3) + Animation("%s%03d.tga") + kLevel + Ball(0.5) + "0.1 PLAY\n";
    dir.write("scene.vnl", script);
    ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("Output format 3 writes no picture file"), std::string::npos)
        << run.out << run.err;
    Image none;
    EXPECT_FALSE(ReadTarga(dir.file("frame000.tga"), none));
}

// A triset in the form with a colour per triangle (version 3.2 on): the
// points, then the triangles as corner indices, all of one colour.
std::string Triset(const std::vector<V3> &points, const std::vector<std::array<int, 3>> &triangles, int smooth,
                   const std::string &colour)
{
    std::ostringstream s;
    s << std::fixed << std::setprecision(9) << "3 VNVERSION 2 VNREVISION\n";
    for (const V3 &p : points)
        s << p.x << " " << p.y << " " << p.z << "\n";
    s << points.size() << "\n";
    for (const auto &t : triangles)
        s << t[0] << " " << t[1] << " " << t[2] << " " << colour << " 0\n";
    s << triangles.size() << " " << smooth << " 0  200 200 200 255 \"mesh\" 0 \"C\" C_TRISET DROP\n"
      << "2 VNVERSION 49 VNREVISION\n";
    return s.str();
}

// A closed ball of radius r about the origin with a pole toward the eye:
// fans at the poles, two triangles a cell between rings.
std::string TessellatedBall(double r, int rings, int sectors, int smooth)
{
    std::vector<V3> points{{0, 0, r}};
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < sectors; ++j) {
            const double a = M_PI * i / rings, b = 2 * M_PI * j / sectors;
            points.push_back({r * std::sin(a) * std::cos(b), r * std::sin(a) * std::sin(b), r * std::cos(a)});
        }
    points.push_back({0, 0, -r});
    auto at = [&](int i, int j) { return 1 + (i - 1) * sectors + j % sectors; };
    std::vector<std::array<int, 3>> triangles;
    for (int j = 0; j < sectors; ++j)
        triangles.push_back({0, at(1, j), at(1, j + 1)});
    // Each meridian edge is the last edge of both its triangles, which a
    // rule that takes only one edge of a triangle closed would lose twice.
    for (int i = 1; i + 1 < rings; ++i)
        for (int j = 0; j < sectors; ++j) {
            triangles.push_back({at(i + 1, j + 1), at(i, j), at(i + 1, j)});
            triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    for (int j = 0; j < sectors; ++j)
        triangles.push_back({static_cast<int>(points.size()) - 1, at(rings - 1, j + 1), at(rings - 1, j)});
    return Triset(points, triangles, smooth, "220 60 40 255");
}

// Over every row: how many pixels between the row's first and last pixel
// for which `in` holds are `gap` pixels.
template <class In>
int GapsInsideRows(const Image &image, In in, const std::function<bool(const Rgb &)> &gap)
{
    int gaps = 0;
    for (int y = 0; y < image.height; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < image.width; ++x)
            if (in(image.at(x, y)))
                last = x, first = first < 0 ? x : first;
        for (int x = first + 1; first >= 0 && x < last; ++x)
            gaps += gap(image.at(x, y));
    }
    return gaps;
}

bool Reddish(const Rgb &c) { return c.r > c.g + 30; }
bool Greyish(const Rgb &c) { return std::abs(c.r - c.g) < 20 && std::abs(c.g - c.b) < 40; }
bool InShadow(const Rgb &c) { return Greyish(c) && c.r < 60; }
bool LitFloor(const Rgb &c) { return Greyish(c) && c.r >= 60; }

TEST_F(RenderedScenes, RaysThroughASharedEdgeOrCornerMeetOneTriangle)
{
    // A square of two triangles whose diagonal runs through pixel centres,
    // in front of a floor and lit from a lamp in the diagonal's plane, so
    // that shadow rays pass exactly through the diagonal as well; and a
    // closed ball whose pole and meridians face the eye. Neither may show
    // the floor or the background through a seam, nor let light through
    // into its shadow.
    const std::vector<V3> square{{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}};
    const std::string floor = "-9.0 -9.0 -1.0  9.0 -9.0 -1.0  -9.0 9.0 -1.0  0.0 0.0 1.0\n"
                              "200 200 180 255 \"floor\" 0 \"C\" C_RECTANGLE DROP\n"
                              "1.0 1.0 3.0  255 255 255 255 \"lamp\" 8 \"C\" 50 \"ILBR\" C_OFFSET DROP\n";
    struct Case {
        const char *what;
        std::string scene;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"the diagonal last in both triangles", Triset(square, {{1, 0, 2}, {3, 0, 2}}, 0, "220 60 40 255"), {}},
        {"the diagonal first in both triangles", Triset(square, {{0, 2, 1}, {0, 2, 3}}, 0, "220 60 40 255"), {}},
        {"one triangle turned over", Triset(square, {{1, 0, 2}, {2, 0, 3}}, 0, "220 60 40 255"), {}},
        {"triangles with vertex normals", Triset(square, {{1, 0, 2}, {3, 0, 2}}, 1, "220 60 40 255"), {}},
        {"a ball of flat triangles", TessellatedBall(0.6, 8, 16, 0), {}},
        {"a ball with vertex normals", TessellatedBall(0.6, 8, 16, 1), {}},
        // So small a budget cuts the triset into batch records.
        {"a ball traced in batches", TessellatedBall(0.6, 8, 16, 0), {"-m", "150000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Image image = Render(RenderSettings("pic.tga", 4, 0) + kLevel + c.scene + floor + "RENDER\n", "pic.tga",
                                   c.options);
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(kWidth * kHeight));
        ASSERT_GT(GapsInsideRows(image, Reddish, [](const Rgb &) { return true; }), 100) << "the mesh is on screen";
        EXPECT_EQ(GapsInsideRows(image, Reddish, [](const Rgb &p) { return !Reddish(p); }), 0)
            << "the floor shows through the mesh";
        EXPECT_EQ(GapsInsideRows(image, InShadow, LitFloor), 0) << "light passes through the mesh";
    }
}

// The triset text of Triset() (its triangles in the colour 220 60 40) with
// a colour of its own for each triangle, so that a pixel on a shared edge
// shows which triangle owns it.
std::string ColourEachTriangle(std::string triset)
{
    const std::string one = " 220 60 40 255 0\n";
    int k = 0;
    for (size_t at = triset.find(one); at != std::string::npos; at = triset.find(one, at + 1), ++k)
        triset.replace(at, one.size(),
                       " " + std::to_string(k * 37 % 256) + " " + std::to_string(k * 91 % 256) + " " +
                           std::to_string(k * 13 % 256) + " 255 0\n");
    return triset;
}

int PixelsThatDiffer(const Image &a, const Image &b)
{
    int differ = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        differ += a.pixels[i] == b.pixels[i] ? 0 : 1;
    return differ;
}

TEST_F(RenderedScenes, ATrisetInBatchesShowsThePictureOfItsTrianglesOneByOne)
{
    // A ball whose pole and meridians face the eye, a colour a triangle:
    // cut into batch records (a small budget) it must own every edge and
    // corner as its single triangle records do, in camera and shadow rays.
    const std::string ball = ColourEachTriangle(TessellatedBall(0.6, 8, 16, 0));
    const std::string scene = RenderSettings("pic.tga", 4, 0) + kLevel + ball +
                              "-9.0 -9.0 -1.0  9.0 -9.0 -1.0  -9.0 9.0 -1.0  0.0 0.0 1.0\n"
                              "200 200 180 255 \"floor\" 0 \"C\" C_RECTANGLE DROP\n"
                              "1.0 1.0 3.0  255 255 255 255 \"lamp\" 8 \"C\" 50 \"ILBR\" C_OFFSET DROP\n"
                              "RENDER\n";
    const Image single = Render(scene);
    const Image batched = Render(scene, "pic.tga", {"-m", "150000"});
    ASSERT_EQ(single.pixels.size(), static_cast<size_t>(kWidth * kHeight));
    ASSERT_EQ(batched.pixels.size(), single.pixels.size());
    EXPECT_EQ(PixelsThatDiffer(single, batched), 0);
}

// A sheet of nx x ny cells of w x h centred on the origin, each cut along
// a diagonal, the diagonals alternating; its depth z = tilt (0.7 x + 0.3 y).
std::string Sheet(int nx, int ny, double w, double h, double tilt)
{
    std::vector<V3> points;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = (i - nx / 2.0) * w, y = (j - ny / 2.0) * h;
            points.push_back({x, y, tilt * (0.7 * x + 0.3 * y)});
        }
    auto at = [&](int i, int j) { return j * (nx + 1) + i; };
    std::vector<std::array<int, 3>> triangles;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            if ((i + j) % 2) {
                triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                triangles.push_back({at(i + 1, j + 1), at(i, j + 1), at(i, j)});
            } else {
                triangles.push_back({at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
                triangles.push_back({at(i, j + 1), at(i, j), at(i + 1, j)});
            }
    return Triset(points, triangles, 0, "220 60 40 255");
}

TEST_F(RenderedScenes, AParallelViewOfATrisetShowsOnePictureInBatchesAndOneByOne)
{
    // Parallel rays start at the picture-plane positions over the focal
    // factor 4: column c at (c - 31) / 256, row j at (24 - j) / 256. The
    // cells' edges and diagonals pass exactly through ray positions, so
    // every shared edge and corner has rays on it; each
    // must show the triangle that owns it whatever the budget, and so
    // whether the triset is traced as single records (the default budget)
    // or as batch records (the small ones).
    struct Case {
        const char *what;
        std::string triset;
        int inside;  // pixels the mesh covers at least
    };
    // The sheet covers the picture but for the last column, whose rays run
    // along its outer edge.
    const int sheet = (kWidth - 1) * kHeight;
    const double cell = 1.0 / 32;  // 8 pixels
    const Case cases[] = {
        {"a sheet facing the rays", Sheet(8, 8, cell, cell, 0.0), sheet},
        {"a tilted sheet", Sheet(8, 8, cell, cell, 1.0), sheet},
        {"a steep sheet", Sheet(8, 8, cell, cell, 3.0), sheet},
        {"a sheet of cells twice as wide as high", Sheet(8, 16, cell, cell / 2, 1.0), sheet},
        {"a sheet of cells three times as high as wide", Sheet(16, 6, cell / 2, 1.5 * cell, 0.5), sheet},
    };
    const std::vector<std::string> budgets[] = {{"-m", "150000"}, {"-m", "80000"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string scene = RenderSettings("pic.tga", 4, 0, 8 + 32) + kLevel + ColourEachTriangle(c.triset) +
                                  "1.0 1.0 3.0  255 255 255 255 \"lamp\" 8 \"C\" 50 \"ILBR\" C_OFFSET DROP\n"
                                  "RENDER\n";
        const Image single = Render(scene);
        ASSERT_EQ(single.pixels.size(), static_cast<size_t>(kWidth * kHeight));
        EXPECT_GE(single.hits(), c.inside);
        EXPECT_EQ(GapsInsideRows(single, [](const Rgb &p) { return !(p == kBackground); },
                                 [](const Rgb &p) { return p == kBackground; }),
                  0)
            << "a crack between triangles";
        for (const auto &budget : budgets) {
            SCOPED_TRACE(budget[1]);
            const Image batched = Render(scene, "pic.tga", budget);
            ASSERT_EQ(batched.pixels.size(), single.pixels.size());
            EXPECT_EQ(PixelsThatDiffer(single, batched), 0);
        }
    }
}

}  // namespace
