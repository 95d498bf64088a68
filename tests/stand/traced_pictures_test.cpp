// Pictures the program traces from scene scripts, read back from the Targa
// files it writes and checked against the geometry of the scene, pixel by
// pixel: a ball above a floor casts its shadow where the lamp puts it, and
// the picture is the same whether the memory budget leaves room for the
// lamp's sector maps or only for the caster-sphere test; a mirror ball
// shows its red neighbour exactly where its reflected rays meet that ball;
// a glass ball of index 1.5 turns the two-coloured wall behind it over as a
// ball lens does, while a clear ball of index 1 shows the wall as it is; a
// red ball seen from inside a crowd of shells around the eye is drawn as
// it is from inside a few.
// The materials are made with MAT_CREATE and laid on the balls by
// material-mapping objects.
//
// Every scene is seen by the default camera: the eye at (0, 0, 10) looking
// at the origin with the focal factor 4, the picture 64 x 48 without
// anti-aliasing, so that each pixel is traced along one known ray. Pixels
// whose rays pass close to an edge of what decides them are left out.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 48;

// ---- geometry -------------------------------------------------------------

struct V {
    double x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(double s, V a) { return {s * a.x, s * a.y, s * a.z}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Unit(V a) { return (1.0 / std::sqrt(Dot(a, a))) * a; }

const V kEye{0, 0, 10};

// The ray of column i and row j: the picture spans the width 1 at the
// focal distance 4, rows going down; a pixel is traced at its right edge
// and its top edge.
V PixelRay(int i, int j)
{
    return Unit({(i + 1 - kWidth / 2.0) / kWidth, -(j - kHeight / 2.0) / kWidth, -4.0});
}

struct Ball {
    V centre;
    double radius;
};

// How far the line through `from` along the unit `d` passes from the
// ball's centre, and the distance along the line to that closest point.
double Miss(V from, V d, const Ball &b, double *along)
{
    const V w = b.centre - from;
    *along = Dot(w, d);
    const V closest = from + *along * d;
    const V off = closest - b.centre;
    return std::sqrt(Dot(off, off));
}

// The nearer (or, from inside, the farther) hit of the ray on the ball.
bool HitBall(V from, V d, const Ball &b, double *t, bool far = false)
{
    double along;
    const double miss = Miss(from, d, b, &along);
    if (miss >= b.radius)
        return false;
    const double half = std::sqrt(b.radius * b.radius - miss * miss);
    *t = far ? along + half : along - half;
    return *t > 0.0;
}

// The direction through a surface of unit normal n (either side) for the
// ratio (sin of the new angle / sin of the old)^2, by Snell's law.
V Bend(V d, V n, double ratio)
{
    const double c = Dot(d, n);
    if (1.0 - c * c < 1e-12)
        return d;  // head-on: not bent
    const double k = (1.0 - c * c) * ratio;
    const V along = Unit(d - c * n);
    return Unit(std::sqrt(k) * along + (c > 0 ? std::sqrt(1.0 - k) : -std::sqrt(1.0 - k)) * n);
}

// ---- pictures -------------------------------------------------------------

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top first
    int R(int i, int j) const { return rgb[3 * (j * width + i)]; }
    int G(int i, int j) const { return rgb[3 * (j * width + i) + 1]; }
    int B(int i, int j) const { return rgb[3 * (j * width + i) + 2]; }
    int Sum(int i, int j) const { return R(i, j) + G(i, j) + B(i, j); }
};

// An uncompressed true-colour Targa file of 24 or 32 bits per pixel.
bool ReadTarga(const std::string &path, Picture *p)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 18 || bytes[1] != 0 || bytes[2] != 2)
        return false;
    const int w = bytes[12] | bytes[13] << 8, h = bytes[14] | bytes[15] << 8;
    const int depth = bytes[16] / 8;
    const bool topFirst = bytes[17] & 0x20;
    const size_t start = 18 + bytes[0];
    if ((depth != 3 && depth != 4) || bytes.size() < start + static_cast<size_t>(w) * h * depth)
        return false;
    p->width = w, p->height = h;
    p->rgb.assign(static_cast<size_t>(w) * h * 3, 0);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const size_t from = start + (static_cast<size_t>(topFirst ? j : h - 1 - j) * w + i) * depth;
            uint8_t *to = &p->rgb[3 * (static_cast<size_t>(j) * w + i)];
            to[0] = bytes[from + 2], to[1] = bytes[from + 1], to[2] = bytes[from];
        }
    return true;
}

// ---- scenes ---------------------------------------------------------------

std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}
std::string Vec(V v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z) + "  "; }

// The render settings: the picture "pic.tga" (Targa) at 64 x 48 in the
// render mode, no anti-aliasing, reflection depth 3; ambient grey 40, a
// dark background, sky colour 1 blue (what reflected and refracted rays
// that meet nothing see).
std::string Settings(int mode)
{
    return "\"\" \"\" \"pic.tga\"\n" + std::to_string(mode) +
           " 2 0 0 0 0 1.0\n"
           "64 48 0 0 64 48 1 1 1 1 0 3 50\n"
           "40 40 40 0   20 20 20 0   0 0 0 0   0 0 200 0   0 0 0 0\n"
           "1 0 1 RSPEC\n"
           "0 \"scene\" 0 \"C\" C_LEVEL DROP\n";
}

std::string BallText(const Ball &b, const std::string &colour, const std::string &name, int flags = 0,
                     const std::string &tags = "")
{
    const double r = b.radius;
    return Vec(b.centre) + Vec({r, 0, 0}) + Vec({0, r, 0}) + Vec({0, 0, r}) + colour + " 255 \"" + name + "\" " +
           std::to_string(flags) + " \"C\" " + tags + " C_ELLIPSOID DROP\n";
}

std::string Lamp(V at, int brightness)
{
    return Vec(at) + "255 255 255 255 \"lamp\" 8 \"C\" " + std::to_string(brightness) + " \"ILBR\" C_OFFSET DROP\n";
}

// A material of the brilliance, transparency and refraction percentages,
// white, without pictures or channels.
std::string Material(const std::string &name, int bril, int tran, int refr)
{
    std::string t = "\"" + name + "\" 0 0 " + std::to_string(bril) + " " + std::to_string(tran) + " 0 " +
                    std::to_string(refr) + " 0 100 0 0 0 0 0 0 1 1 0.0 0.0 1.0 1.0 \"\" \"\" 255 255 255 255 0 0";
    for (int i = 0; i < 5; ++i)
        t += "  0 \"\" 0.0 0.0";
    return t + " \"C\" MAT_CREATE DROP\n";
}

// A level holding the ball and a mapping object of its shape that lays the
// material on it (the level's last lines: objects made later go into it).
std::string CoatedBall(const Ball &b, const std::string &material)
{
    return "0 \"" + material + "s\" 0 \"C\" C_LEVEL DROP\n" + BallText(b, "255 255 255", "ball") +
           BallText(b, "255 255 255", "map", 0x800, "\"" + material + "\" \"SMAT\"");
}

class TracedPictures : public ::testing::Test {
protected:
    // Renders the script with the memory budget (0: the program's own
    // choice); false when no whole picture came out.
    bool Render(const std::string &script, Picture *picture, long budget = 0)
    {
        dir_.write("scene.vnl", script + "RENDER\n");
        std::remove(dir_.file("pic.tga").c_str());
        std::vector<std::string> words;
        if (budget != 0)
            words = {"-m", std::to_string(budget)};
        words.push_back("-c");
        words.push_back("\"scene.vnl\" LOAD");
        last_ = RunProgram(words, "", dir_.path());
        return last_.status == 0 && ReadTarga(dir_.file("pic.tga"), picture) && picture->width == kWidth &&
               picture->height == kHeight;
    }
    std::string Said() const { return last_.out + last_.err; }

    TempDir dir_;
    ProgramRun last_;
};

// ---- shadows --------------------------------------------------------------

// A floor tilted toward the eye, a ball above it, a lamp above and to the
// left. Behind the floor, hidden from the eye and out of the lamp's way, a
// grid of small balls makes the lamp's sector maps costly, so that a
// modest budget leaves room only for the caster-sphere test.
struct ShadowScene {
    V normal{0, 0.6, 0.8}, e1{1, 0, 0}, e2{0, 0.8, -0.6};
    V corner{-3.0, -2.9, 1.8};  // the floor spans 6 x 6 along e1 and e2
    Ball ball{{0.0, 0.04, 0.72}, 0.4};
    V lamp{-2.0, 4.3, 3.9};

    std::string Script() const
    {
        std::string s = Settings(4) + BallText(ball, "220 60 40", "ball") + Vec(corner) + Vec(corner + 6.0 * e1) +
                        Vec(corner + 6.0 * e2) + Vec(normal) + "200 200 200 255 \"floor\" 0 \"C\" C_RECTANGLE DROP\n" +
                        Lamp(lamp, 20);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 6; ++j)
                s += BallText({{-2.0 + 0.4 * i, -2.0 + 0.6 * j, -10.0}, 0.05}, "100 100 100", "hidden");
        return s;
    }

    enum Kind { Skip, Lit, Shadow };
    // What the pixel shows of the floor, from the geometry.
    Kind Classify(int i, int j) const
    {
        constexpr double kMargin = 0.03;
        const V d = PixelRay(i, j);
        double along;
        if (Miss(kEye, d, ball, &along) < ball.radius + kMargin)
            return Skip;  // the ball itself, or its outline
        const double t = Dot(normal, corner - kEye) / Dot(normal, d);
        const V F = kEye + t * d;
        const double a = Dot(F - corner, e1), b = Dot(F - corner, e2);
        if (t <= 0 || a < 0.2 || a > 5.8 || b < 0.2 || b > 5.8)
            return Skip;
        const V toLamp = lamp - F;
        const double length = std::sqrt(Dot(toLamp, toLamp));
        const double miss = Miss(F, (1.0 / length) * toLamp, ball, &along);
        if (along > 0 && along < length && miss < ball.radius - kMargin)
            return Shadow;
        if (along <= 0 || miss > ball.radius + kMargin)
            return Lit;
        return Skip;
    }
};

TEST_F(TracedPictures, ABallAboveAFloorCastsItsShadowWhereTheLampPutsIt)
{
    const ShadowScene scene;
    Picture p;
    ASSERT_TRUE(Render(scene.Script(), &p)) << Said();
    int shadowed = 0, lit = 0, darkestLit = 3 * 255, brightestShadow = 0;
    for (int j = 0; j < kHeight; ++j)
        for (int i = 0; i < kWidth; ++i)
            switch (scene.Classify(i, j)) {
            case ShadowScene::Shadow:
                ++shadowed;
                brightestShadow = std::max(brightestShadow, p.Sum(i, j));
                break;
            case ShadowScene::Lit:
                ++lit;
                darkestLit = std::min(darkestLit, p.Sum(i, j));
                break;
            case ShadowScene::Skip:
                break;
            }
    ASSERT_GT(shadowed, 40);
    ASSERT_GT(lit, 300);
    // Every shadowed pixel of the floor is darker than every lit one.
    EXPECT_LT(brightestShadow, darkestLit);
    // In the shadow only the ambient light is left: about 40 / 255 of the
    // floor's 200 in each channel.
    EXPECT_LT(brightestShadow, 3 * 50);
    EXPECT_GT(brightestShadow, 3 * 20);
}

TEST_F(TracedPictures, TheShadowIsTheSameWithSectorMapsAndWithTheCasterSphereTest)
{
    const ShadowScene scene;
    Picture generous;
    ASSERT_TRUE(Render(scene.Script(), &generous, 100000000)) << Said();
    // The smallest budget (within 4 kB) that still gives a picture: the
    // set-up then has no room left for sector maps, whose cost grows with
    // the number of shadow casters, and tests the lamp's shadows against
    // the casters' bounding spheres instead.
    long fails = 16384, works = 1 << 20;
    Picture p;
    ASSERT_TRUE(Render(scene.Script(), &p, works)) << Said();
    ASSERT_FALSE(Render(scene.Script(), &p, fails)) << "a budget of " << fails << " should be too small";
    EXPECT_NE(Said().find("memory"), std::string::npos) << Said();
    while (works - fails > 4096) {
        const long middle = (works + fails) / 2;
        (Render(scene.Script(), &p, middle) ? works : fails) = middle;
    }
    Picture tight;
    ASSERT_TRUE(Render(scene.Script(), &tight, works)) << Said();
    int differing = 0;
    for (size_t k = 0; k < generous.rgb.size(); ++k)
        differing += generous.rgb[k] != tight.rgb[k];
    EXPECT_EQ(differing, 0) << "at a budget of " << works;
}

// ---- reflection and refraction --------------------------------------------

TEST_F(TracedPictures, AMirrorBallShowsItsRedNeighbourWhereItsReflectionsMeetIt)
{
    const Ball mirror{{0.4, 0, 0}, 0.6}, red{{-0.7, 0, 0.6}, 0.5};
    Picture p;
    ASSERT_TRUE(Render(Settings(3) + BallText(red, "220 40 30", "red") + Lamp({0, 3, 10}, 30) +
                           Material("chrome", 100, 0, 0) + CoatedBall(mirror, "chrome"),
                       &p))
        << Said();
    constexpr double kMargin = 0.03;
    int reflected = 0, sky = 0;
    for (int j = 0; j < kHeight; ++j)
        for (int i = 0; i < kWidth; ++i) {
            const V d = PixelRay(i, j);
            double along, t;
            if (Miss(kEye, d, red, &along) < red.radius + kMargin)
                continue;  // the red ball seen directly, or its outline
            if (Miss(kEye, d, mirror, &along) > mirror.radius - kMargin || !HitBall(kEye, d, mirror, &t))
                continue;  // off the mirror, or at its outline
            const V P = kEye + t * d;
            const V n = (1.0 / mirror.radius) * (P - mirror.centre);
            const V r = d - 2.0 * Dot(d, n) * n;
            const double miss = Miss(P, r, red, &along);
            if (along > 0 && miss < red.radius - kMargin) {
                ++reflected;
                EXPECT_GT(p.R(i, j), p.B(i, j) + 20) << i << ", " << j << ": the red ball";
                EXPECT_GE(p.R(i, j), p.G(i, j)) << i << ", " << j;
            } else if (along <= 0 || miss > red.radius + kMargin) {
                ++sky;
                EXPECT_GT(p.B(i, j), p.R(i, j) + 100) << i << ", " << j << ": the sky";
            }
        }
    EXPECT_GT(reflected, 25);
    EXPECT_GT(sky, 300);
}

// A red wall left of x = 0 and a green one right of it, 4 behind a clear
// ball; the ball's refraction index is 100 / refr.
struct LensScene {
    Ball glass{{0, 0, 0}, 0.6};
    double wallZ = -4.0;

    std::string Script(int refr) const
    {
        return Settings(3) + "-4.0 -3.0 -4.0  0.0 -3.0 -4.0  -4.0 3.0 -4.0  0.0 0.0 1.0\n"
                             "220 40 30 255 \"left\" 0 \"C\" C_RECTANGLE DROP\n"
                             "0.0 -3.0 -4.0  4.0 -3.0 -4.0  0.0 3.0 -4.0  0.0 0.0 1.0\n"
                             "40 200 60 255 \"right\" 0 \"C\" C_RECTANGLE DROP\n" +
               Lamp({0, 2, 10}, 30) + Material("glass", 100, 100, refr) + CoatedBall(glass, "glass");
    }

    // Where on the wall the pixel's ray lands after passing through the
    // ball (x), for the ratio (refr / 100)^2 = 1 / n^2; false for pixels
    // off the ball or near its rim, where much of the light is reflected.
    bool WallX(int i, int j, double ratio, double *x) const
    {
        const V d = PixelRay(i, j);
        double along, t;
        if (Miss(kEye, d, glass, &along) > 0.7 * glass.radius || !HitBall(kEye, d, glass, &t))
            return false;
        const V in = kEye + t * d;
        const V inside = Bend(d, (1.0 / glass.radius) * (in - glass.centre), ratio);
        if (!HitBall(in, inside, glass, &t, true))
            return false;
        const V out = in + t * inside;
        const V leaving = Bend(inside, (1.0 / glass.radius) * (out - glass.centre), 1.0 / ratio);
        *x = out.x + leaving.x * (wallZ - out.z) / leaving.z;
        return true;
    }
};

TEST_F(TracedPictures, AGlassBallTurnsTheWallBehindItOverAndAClearBallOfIndexOneDoesNot)
{
    const LensScene scene;
    for (int refr : {67, 100}) {
        SCOPED_TRACE("refraction " + std::to_string(refr));
        Picture p;
        ASSERT_TRUE(Render(scene.Script(refr), &p)) << Said();
        const double ratio = (refr / 100.0) * (refr / 100.0);
        int red = 0, green = 0, turned = 0;
        for (int j = 0; j < kHeight; ++j)
            for (int i = 0; i < kWidth; ++i) {
                double x, straight;
                if (!scene.WallX(i, j, ratio, &x) || std::fabs(x) < 0.15)
                    continue;
                scene.WallX(i, j, 1.0, &straight);
                turned += (x < 0) != (straight < 0);
                if (x < 0) {
                    ++red;
                    EXPECT_GT(p.R(i, j), p.G(i, j) + 30) << i << ", " << j << ": the red wall";
                } else {
                    ++green;
                    EXPECT_GT(p.G(i, j), p.R(i, j) + 30) << i << ", " << j << ": the green wall";
                }
            }
        EXPECT_GT(red, 60);
        EXPECT_GT(green, 60);
        // Index 1.5 sends most rays across to the other side of the wall.
        if (refr == 67) {
            EXPECT_GT(turned, 100);
        }
    }
}

// ---- media -----------------------------------------------------------------

// A red ball at the origin seen from inside grey shells around the eye, each
// large enough to hold the ball too and made after it, so that the ball
// comes first among the media where it lies: every ray starts out inside
// all the shells and carries one medium cell for each.
std::string ShellScene(int shells)
{
    std::string s = Settings(3) + BallText({{0, 0, 0}, 1.0}, "220 40 30", "ball");
    for (int k = 0; k < shells; ++k)
        s += BallText({kEye, 20.0 + 0.1 * k}, "100 100 100", "shell");
    return s + Lamp({0, 3, 10}, 30);
}

TEST_F(TracedPictures, ABallSeenFromInsideManyShellsIsDrawnAsFromInsideAFew)
{
    const Ball ball{{0, 0, 0}, 1.0};
    std::vector<std::pair<int, int>> onBall;
    for (int j = 0; j < kHeight; ++j)
        for (int i = 0; i < kWidth; ++i) {
            double along;
            if (Miss(kEye, PixelRay(i, j), ball, &along) < ball.radius - 0.03)
                onBall.emplace_back(i, j);
        }
    ASSERT_GT(onBall.size(), 1000u);
    Picture few;
    ASSERT_TRUE(Render(ShellScene(49), &few)) << Said();
    for (const auto &[i, j] : onBall)
        ASSERT_GT(few.R(i, j), 3 * few.G(i, j) + 10) << i << ", " << j << ": the red ball";
    // However many cells the shells take, the ball's surface is shaded as
    // it is with 49 of them.
    for (int shells : {50, 60, 90, 99, 100, 130}) {
        SCOPED_TRACE(std::to_string(shells) + " shells");
        Picture p;
        ASSERT_TRUE(Render(ShellScene(shells), &p)) << Said();
        int differing = 0;
        for (const auto &[i, j] : onBall)
            differing += p.R(i, j) != few.R(i, j) || p.G(i, j) != few.G(i, j) || p.B(i, j) != few.B(i, j);
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
