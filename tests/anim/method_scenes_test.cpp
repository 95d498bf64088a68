// The built-in methods as a user meets them: a VNL scene of five frames in
// one second, played with 1.0 PLAY; after every frame the frame command
// prints the centre and the red byte of the object "ball", and each method's
// row checks them against where the object must be at t = frame / 4.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kTurn = 6.283185307179586;

// Targa pictures of 8 x 6 in the run's own directory; the frame command
// prints x y z red of /scene/ball.
const std::string kHead =
    "\"\" \"\" \"x.tga\" 2 2 0 0 0 8 1.0 8 6 0 0 8 6 1 1 1 1 0 3 50 "
    "40 40 40 0  30 40 80 0  0 0 0 0  0 0 0 0  0 0 0 0  1 0 1 RSPEC\n"
    "256 STRING line\n"
    ": SHOWP \"/scene/ball\" O_FIND 1 O_PROP \"data(/scene/ball->r)\" EVAL "
    "\"at %.9f %.9f %.9f %.9f\" line SPRINTF line PUTS ;\n"
    "5 0.0 \"anim\" 0 \"%s%03d.tga\" \"\" \"SHOWP\" 0 0 1.0 ASPEC\n"
    "2 \"scene\" 0 \"C\" C_LEVEL DROP\n";

const std::string kUp = "\"/scene\" O_FIND O_CURRENT DROP\n";

std::string Line(const std::string &a, const std::string &b, const std::string &name)
{
    return a + " " + b + " 2 0 0 255 255 255 255 \"" + name + "\" 0 \"C\" C_LINE DROP\n";
}

std::string Ball(const std::string &centre, const std::string &name = "ball", const std::string &rgb = "220 60 40",
                 const std::string &tags = "")
{
    return centre + " 0.2 0 0 0 0.2 0 0 0 0.2 " + rgb + " 255 \"" + name + "\" 0 \"C\" " + tags + " C_ELLIPSOID DROP\n";
}

std::string Offset(const std::string &at, const std::string &name = "ball", const std::string &tags = "")
{
    return at + " 255 255 255 255 \"" + name + "\" 0 \"C\" " + tags + " C_OFFSET DROP\n";
}

const std::string kAxes = "0 0 0 1 0 0 0 1 0 0 0 1 255 255 255 255 \"axes\" 0 \"C\" C_COORDSYS DROP\n";
const std::string kCircle = "0 0 0 1 0 0 0 1 0 0 0 1 255 255 255 255 \"circle\" 0 \"C\" C_ELLIPSE DROP\n";

// A method node of that name with its reference children.
std::string Method(const std::string &name, const std::string &children, const std::string &tags = "")
{
    return "0 \"m\" 0 \"C\" \"" + name + "\" \"SMTH\" " + tags + " C_LEVEL DROP\n" + children + kUp;
}

struct Sample {
    double x, y, z, red;
};

// The samples the frame command printed, one per frame.
std::vector<Sample> Play(const std::string &scene, std::string *log)
{
    TempDir dir;
    dir.write("scene.vnl", kHead + scene + "1.0 PLAY\n");
    ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
    *log = "status " + std::to_string(run.status) + "\n" + run.out + run.err;
    std::vector<Sample> samples;
    std::istringstream in(run.out);
    for (std::string text; std::getline(in, text);) {
        Sample s{};
        if (std::sscanf(text.c_str(), "at %lf %lf %lf %lf", &s.x, &s.y, &s.z, &s.red) == 4)
            samples.push_back(s);
    }
    return samples;
}

struct MethodScene {
    const char *name;
    std::string scene;
    // The expected centre at t; a red byte below 0 is not checked.
    std::function<Sample(double t)> expected;
    // When set, only the distance of the centre from this point is checked
    // (against the expected x).
    bool distanceFromBase = false;
};

void PrintTo(const MethodScene &m, std::ostream *os) { *os << m.name; }

class MethodScenes : public ::testing::TestWithParam<MethodScene> {};

TEST_P(MethodScenes, TheObjectIsWhereTheMethodPutsItInEveryFrame)
{
    const MethodScene &m = GetParam();
    std::string log;
    std::vector<Sample> samples = Play(m.scene, &log);
    ASSERT_EQ(samples.size(), 5u) << log;
    for (int frame = 0; frame < 5; ++frame) {
        const double t = frame / 4.0;
        const Sample got = samples[static_cast<size_t>(frame)], want = m.expected(t);
        if (m.distanceFromBase) {
            EXPECT_NEAR(std::hypot(got.x, got.y + 1.0, got.z), want.x, 1e-6) << "frame " << frame << "\n" << log;
        } else {
            EXPECT_NEAR(got.x, want.x, 1e-6) << "frame " << frame << "\n" << log;
            EXPECT_NEAR(got.y, want.y, 1e-6) << "frame " << frame << "\n" << log;
            EXPECT_NEAR(got.z, want.z, 1e-6) << "frame " << frame << "\n" << log;
        }
        if (want.red >= 0.0) {
            EXPECT_EQ(got.red, want.red) << "frame " << frame << "\n" << log;
        }
    }
}

double Spline(double t) { return 3.0 * (0.9 * (1 - t) * (1 - t) * t + 2.1 * (1 - t) * t * t + t * t * t); }

const std::string kKeyframeChildren =
    Ball("0 -1 0", "base") + Offset("0 0 0", "k0", "0.0 0.0 0.0 \"VMOV\"") + Offset("0 0 0", "k1", "3.0 0.0 0.0 \"VMOV\"");

INSTANTIATE_TEST_SUITE_P(
    BuiltinMethods, MethodScenes,
    ::testing::Values(
        // The ball beside the path moves along it without jumping onto it.
        MethodScene{"Path", Method("PATH", Line("0 0 0", "4 0 0", "p")) + Ball("0 1 0"),
                    [](double t) { return Sample{4 * t, 1, 0, -1}; }},
        MethodScene{"Rotation", Method("ROTATION", kAxes) + Offset("0 1 0"),
                    [](double t) { return Sample{0, std::cos(kTurn * t), std::sin(kTurn * t), -1}; }},
        MethodScene{"Sweep", Method("SWEEP", Offset("0 0 0", "c0") + Line("1 0 0", "0 1 0", "c1")) + Offset("2 0 0"),
                    [](double t) {
                        double l = std::hypot(1 - t, t);
                        return Sample{2 * (1 - t) / l, 2 * t / l, 0, -1};
                    }},
        MethodScene{"Size", Method("SIZE", Offset("0 0 0", "c0") + Line("1 0 0", "3 0 0", "c1")) + Ball("2 0 0"),
                    [](double t) { return Sample{2 * (1 + 2 * t), 0, 0, -1}; }},
        MethodScene{"Stretch", Method("STRETCH", kAxes + Line("1 1 1", "2 3 1", "c1")) + Ball("1 1 1"),
                    [](double t) { return Sample{1 + t, 1 + 2 * t, 1, -1}; }},
        MethodScene{"Direction", Method("DIRECTION", kCircle) + Ball("1.5 0 0"),
                    [](double t) { return Sample{1.5 * std::cos(kTurn * t), 1.5 * std::sin(kTurn * t), 0, -1}; }},
        MethodScene{"Morphing",
                    Method("MORPHING", Ball("0 0 0", "k0", "100 0 0") + Ball("2 0 0", "k1", "0 0 0"), "0 \"IMIT\"") +
                        Ball("5 5 5", "ball", "50 50 50"),
                    [](double t) { return Sample{2 * t, 0, 0, std::trunc(100 * (1 - t))}; }},
        MethodScene{"KeyframeSpline", Method("KEYFRAME", kKeyframeChildren) + Ball("7 7 7"),
                    [](double t) { return Sample{Spline(t), 0, 0, -1}; }, true},
        MethodScene{"KeyframeLinear", Method("KEYFRAME", kKeyframeChildren, "0 \"IMIT\"") + Ball("7 7 7"),
                    [](double t) { return Sample{3 * t, 0, 0, -1}; }, true},
        MethodScene{"ControlCurves",
                    Method("CONTROL CURVES", Line("0 0 0", "2 0 0", "c0") + Line("0 1 0", "2 2 0", "c1")) +
                        Ball("0 0.5 0"),
                    [](double t) { return Sample{2 * t, 0.5 * (1 + t), 0, -1}; }},
        // The time transform halves the time the PATH after it sees.
        MethodScene{"Transform",
                    Method("TRANSFORM", Line("0 0 0", "2 0 0", "c0") + Line("0 0 0", "1 0 0", "c1")) +
                        Method("PATH", Line("0 0 0", "4 0 0", "p")) + Ball("0 1 0"),
                    [](double t) { return Sample{2 * t, 1, 0, -1}; }},
        MethodScene{"MoveAndDirection", Method("MOVE & DIR", Line("0 0 0", "2 0 0", "c0") + kCircle) + Ball("0 0.5 0"),
                    [](double t) {
                        return Sample{2 * t - 0.5 * std::sin(kTurn * t), 0.5 * std::cos(kTurn * t), 0, -1};
                    }}),
    [](const ::testing::TestParamInfo<MethodScene> &info) { return std::string(info.param.name); });

// A method whose reference child is missing stops the evaluation: RENDER
// reports the failed animation and the -c text fails.
TEST(MethodScenesFailing, AMissingReferenceChildFailsTheRender)
{
    TempDir dir;
    dir.write("scene.vnl", kHead + Method("PATH", "") + Ball("0 1 0") + "RENDER\n");
    ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("Animation failed"), std::string::npos) << run.out << run.err;
}

}  // namespace
