// Pictures of the parallel projection, the grey preview and the outline
// mode, rendered by the program from scene scripts, read back with netpbm
// and judged against the geometry: a ball seen by parallel rays is a disc
// of its own radius at every depth; the grey preview shows the level times
// |cos| on a ball under both projections and traces a plane seen head-on
// only at every second pixel; the outlines are exactly where hit and miss
// change, in the colour of the nearer ball.
//
// The default camera: the eye at (0, 0, 10) looking at the origin, focal
// factor 4, a 64 x 48 picture without anti-aliasing. The shaded loops trace
// column c at the picture-plane x (c + 1 - 32) / 64, the preview and
// outline loops at (c - 32) / 64; row j at (24 - j) / 64 upward. Parallel
// rays start there divided by the focal factor.
#include "tests/support/ppm_pipe.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr double kFocal = 4.0;

struct V {
    double x, y, z;
};
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V Unit(V a)
{
    const double l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

const V kEye{0, 0, 10};

struct Ball {
    V centre;
    double radius;
};

// The picture-plane position of a pixel (x right, y up), with or without
// the one-column offset of the shaded loops.
double PlaneX(int c, bool shaded) { return (c + (shaded ? 1 : 0) - kWidth / 2.0) / kWidth; }
double PlaneY(int j) { return (kHeight / 2.0 - j) / kWidth; }

// A ray: origin and unit direction.
struct Ray {
    V from, d;
};

Ray PixelRay(int c, int j, bool parallel, bool shaded)
{
    if (parallel)
        return {{PlaneX(c, shaded) / kFocal, PlaneY(j) / kFocal, 10.0}, {0, 0, -1}};
    return {kEye, Unit({PlaneX(c, shaded), PlaneY(j), -kFocal})};
}

// How far the ray passes from the ball's centre (in radii, 1 = grazing),
// the distance of the nearer hit and |cos| there.
struct BallHit {
    double miss;
    double t;
    double cosine;
};

BallHit Meet(const Ray &r, const Ball &b)
{
    const V w = Sub(b.centre, r.from);
    const double along = Dot(w, r.d);
    const double q = Dot(w, w) - along * along;
    const double miss = std::sqrt(std::fmax(q, 0.0)) / b.radius;
    if (miss >= 1.0)
        return {miss, -1.0, 0.0};
    const double half = std::sqrt(b.radius * b.radius - q);
    return {miss, along - half, half / b.radius};
}

std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// The settings: mode, flags (32: parallel projection), background colour.
std::string Settings(int mode, int flags, const std::string &background = "0 0 0 0")
{
    return "\"\" \"\" \"pic.tga\"\n" + std::to_string(mode) + " 2 0 0 0 " + std::to_string(flags) +
           " 1.0\n"
           "64 48 0 0 64 48 1 1 1 1 0 3 50\n"
           "40 40 40 0   " +
           background +
           "   0 0 0 0   0 0 200 0   0 0 0 0\n"
           "1 0 1 RSPEC\n"
           "0 \"scene\" 0 \"C\" C_LEVEL DROP\n";
}

std::string BallText(const Ball &b, const std::string &colour)
{
    const std::string r = Num(b.radius);
    return Num(b.centre.x) + " " + Num(b.centre.y) + " " + Num(b.centre.z) + "  " + r + " 0 0  0 " + r +
           " 0  0 0 " + r + "  " + colour + " 255 \"ball\" 0 \"C\" C_ELLIPSOID DROP\n";
}

class ProjectionPictures : public ::testing::Test {
protected:
    bool Render(const std::string &script, RgbPicture *picture)
    {
        dir_.write("scene.vnl", script + "RENDER\n");
        std::remove(dir_.file("pic.tga").c_str());
        last_ = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir_.path());
        return last_.status == 0 && ReadTargaWithNetpbm(dir_.file("pic.tga"), picture) &&
               picture->width == kWidth && picture->height == kHeight;
    }
    std::string Said() const { return last_.out + last_.err; }

    TempDir dir_;
    ProgramRun last_;
};

// The pixels a picture shows in something other than the background.
int Covered(const RgbPicture &p, int c, int j) { return p.R(c, j) + p.G(c, j) + p.B(c, j) != 0; }

TEST_F(ProjectionPictures, AParallelBallIsADiscOfItsOwnRadiusAtEveryDepth)
{
    const Ball near{{0.013, -0.021, 0.0}, 0.05};
    RgbPicture first, second;
    ASSERT_TRUE(Render(Settings(1, 32) + BallText(near, "255 255 255"), &first)) << Said();
    Ball far = near;
    far.centre.z = -3.0;
    ASSERT_TRUE(Render(Settings(1, 32) + BallText(far, "255 255 255"), &second)) << Said();

    int lattice = 0, area = 0, differ = 0;
    double sumC = 0, sumJ = 0;
    for (int j = 0; j < kHeight; ++j)
        for (int c = 0; c < kWidth; ++c) {
            lattice += Meet(PixelRay(c, j, true, true), near).t > 0;
            if (Covered(first, c, j)) {
                ++area;
                sumC += c, sumJ += j;
            }
            differ += Covered(first, c, j) != Covered(second, c, j);
        }
    ASSERT_GT(lattice, 0);
    EXPECT_NEAR(area, lattice, 0.03 * lattice);
    // The disc of radius R 4 64 pixels about the centre's own pixel.
    EXPECT_NEAR(lattice, M_PI * std::pow(near.radius * kFocal * kWidth, 2), 0.03 * lattice);
    EXPECT_NEAR(sumC / area, near.centre.x * kFocal * kWidth + kWidth / 2.0 - 1.0, 1.0);
    EXPECT_NEAR(sumJ / area, kHeight / 2.0 - near.centre.y * kFocal * kWidth, 1.0);
    EXPECT_EQ(differ, 0) << "the ball 3 units farther away covers other pixels";
}

TEST_F(ProjectionPictures, TheGreyPreviewShowsTheLevelTimesTheCosine)
{
    const struct {
        const char *what;
        int flags;
        Ball ball;
    } cases[] = {
        {"perspective", 0, {{0.07, -0.05, 0.0}, 0.8}},
        {"parallel", 32, {{0.007, -0.005, 0.0}, 0.06}},
    };
    // White at the light level 50, four times over.
    constexpr int kLevel = 200;
    for (const auto &k : cases) {
        RgbPicture p;
        ASSERT_TRUE(Render(Settings(0, k.flags) + BallText(k.ball, "255 255 255"), &p)) << Said();
        int hits = 0;
        for (int j = 0; j < kHeight; ++j)
            for (int c = 0; c < kWidth; ++c) {
                const BallHit h = Meet(PixelRay(c, j, k.flags != 0, false), k.ball);
                const std::string where = std::string(k.what) + " " + std::to_string(c) + "," + std::to_string(j);
                EXPECT_EQ(p.R(c, j), p.G(c, j)) << where;
                if (h.miss > 1.1) {
                    EXPECT_EQ(p.R(c, j), 0) << where;
                } else if (h.miss < 0.8) {
                    // A traced pixel, or one between two traced ones that
                    // took their mean.
                    const double exact = std::trunc(kLevel * h.cosine);
                    const double left = std::trunc(kLevel * Meet(PixelRay(c - 1, j, k.flags != 0, false), k.ball).cosine);
                    const double right = std::trunc(kLevel * Meet(PixelRay(c + 1, j, k.flags != 0, false), k.ball).cosine);
                    const int v = p.R(c, j);
                    const bool traced = std::fabs(v - exact) <= 1.0;
                    const bool mean = v >= std::fmin(left, right) - 1.0 && v <= std::fmax(left, right) + 1.0 &&
                                      std::fabs(v - (left + right) / 2) <= 1.0;
                    EXPECT_TRUE(traced || mean) << where << " value " << v << " expected " << exact;
                    ++hits;
                }
            }
        EXPECT_GT(hits, 100) << k.what;
    }
}

// The outline of the balls: a pixel is an edge where the ball it shows
// (the nearest hit, or none) differs from its left or upper neighbour's,
// and then takes the colour of the nearest of the three.
struct OutlineScene {
    std::vector<Ball> balls;
    std::vector<int> colours;  // the red byte of each ball
    bool parallel;
    int BallAt(int c, int j, double *t) const
    {
        int best = -1;
        *t = 1e30;
        for (size_t i = 0; i < balls.size(); ++i) {
            const BallHit h = Meet(PixelRay(c, j, parallel, false), balls[i]);
            if (h.t > 0 && h.t < *t)
                *t = h.t, best = static_cast<int>(i);
        }
        return best;
    }
    // The expected red byte: the background 10 off the edges.
    int Expected(int c, int j) const
    {
        if (c == 0 || j == 0)
            return 10;
        double tS, tL, tU;
        const int s = BallAt(c, j, &tS), l = BallAt(c - 1, j, &tL), u = BallAt(c, j - 1, &tU);
        if (s == l && s == u)
            return 10;
        int nearest = s;
        double t = tS;
        if (l >= 0 && (s < 0 || tL < t))
            nearest = l, t = tL;
        if (u >= 0 && (s < 0 || tU < tS) && (l < 0 || tU < tL))
            nearest = u;
        return nearest >= 0 ? colours[nearest] : 10;
    }
};

TEST_F(ProjectionPictures, OutlinesLieWhereHitAndMissChangeInTheNearerColour)
{
    const OutlineScene scenes[] = {
        {{{{0.05, 0.03, 0.0}, 0.7}}, {200}, false},
        {{{{0.005, 0.003, 0.0}, 0.07}}, {200}, true},
        // The green ball lies wholly in front of the red one.
        {{{{-0.3, 0.05, 0.0}, 0.6}, {{0.35, -0.02, 2.0}, 0.45}}, {200, 60}, false},
    };
    for (const OutlineScene &scene : scenes) {
        std::string script = Settings(5, scene.parallel ? 32 : 0, "10 20 30 0");
        for (size_t i = 0; i < scene.balls.size(); ++i)
            script += BallText(scene.balls[i], std::to_string(scene.colours[i]) + " 100 50");
        RgbPicture p;
        ASSERT_TRUE(Render(script, &p)) << Said();
        int off = 0, edges = 0;
        std::string offList;
        for (int j = 0; j < kHeight; ++j)
            for (int c = 0; c < kWidth; ++c) {
                const int expected = scene.Expected(c, j);
                edges += expected != 10;
                if (p.R(c, j) != expected) {
                    ++off;
                    offList += " " + std::to_string(c) + "," + std::to_string(j) + ":" + std::to_string(p.R(c, j)) +
                               "/" + std::to_string(expected);
                }
                if (expected == 10 && p.R(c, j) == 10) {
                    EXPECT_EQ(p.B(c, j), 30) << c << "," << j;
                }
            }
        EXPECT_LE(off, 2) << scene.balls.size() << " balls, off (pixel:got/expected):" << offList;
        EXPECT_GT(edges, 20);
    }
}

}  // namespace
