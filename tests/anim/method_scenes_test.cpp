// The built-in methods as a user meets them: a VNL scene of five frames in
// one second, played with 1.0 PLAY; after every frame the frame command
// prints the centre and the red byte of the object "ball", and each method's
// row checks them against where the object must be at t = frame / 4.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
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

using V3Like = std::array<double, 3>;

// The samples the frame command printed, one per frame.
std::vector<Sample> Play(const std::string &scene, std::string *log, const std::string &head = kHead)
{
    TempDir dir;
    dir.write("scene.vnl", head + scene + "1.0 PLAY\n");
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

// The physical methods: forces change the velocity, PROCESSOR (after them)
// moves the object. Frames after the first are evaluated twice, the second
// time with a step of 0: forces then add nothing, FRICTION still damps.
constexpr double kStep = 0.25;

// An Euler loop over the frames: accel(centre, t) gives the change of
// velocity per second at the frame's time; the position moves by the new
// velocity.
Sample Integrate(double t, V3Like start, V3Like velocity, const std::function<V3Like(const V3Like &, double)> &accel)
{
    V3Like q = start, v = velocity;
    for (int k = 1; k <= static_cast<int>(std::lround(t / kStep)); ++k) {
        V3Like a = accel(q, k * kStep);
        for (int i = 0; i < 3; ++i) {
            v[i] += a[i] * kStep;
            q[i] += v[i] * kStep;
        }
    }
    return Sample{q[0], q[1], q[2], -1};
}

// TANGENT FORCE about the field line along z through (x0, 0, 0): U = P - Q
// toward the field point (x0, 0, time), G = s unit(U x z); with the orbit
// correction G = s unit(Q + G - P) - (Q - P).
Sample TangentOrbit(double t, bool orbit, double x0)
{
    return Integrate(t, {x0 + 1, 0, 0}, {0, 0, 0}, [orbit, x0](const V3Like &q, double time) {
        V3Like u{x0 - q[0], -q[1], time - q[2]};
        double s = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        double gl = std::hypot(u[1], u[0]);
        V3Like g{u[1] / gl * s, -u[0] / gl * s, 0};
        if (orbit) {
            V3Like ahead{-u[0] + g[0], -u[1] + g[1], -u[2] + g[2]};
            double al = std::sqrt(ahead[0] * ahead[0] + ahead[1] * ahead[1] + ahead[2] * ahead[2]);
            for (int i = 0; i < 3; ++i)
                g[i] = s * ahead[i] / al + u[i];
        }
        double f = 1.0 / (s * s + 1.0);
        return V3Like{g[0] * f, g[1] * f, g[2] * f};
    });
}

const std::string kProcessor = Method("PROCESSOR", "");

// Balls of radius 0.2 at -start and start along x, moving toward each other
// at 1 unit a second under INT COLLISION. At frame 2 they stand
// 2 (start - 0.5) apart and meet; the ball (the left one) takes the other's
// velocity -1 and the push of twice the overlap 0.4 - 2 (start - 0.5).
MethodScene HeadOn(const char *name, double start)
{
    const std::string at = std::to_string(start);
    return MethodScene{name,
                       Method("INT COLLISION", "") + kProcessor +
                           Ball("-" + at + " 0 0", "ball", "220 60 40", "1.0 0.0 0.0 \"VVEL\"") +
                           Ball(at + " 0 0", "b", "220 60 40", "-1.0 0.0 0.0 \"VVEL\""),
                       [start](double t) {
                           const int k = static_cast<int>(std::lround(4 * t));
                           const double met = 0.5 - start, overlap = 0.4 - 2 * (start - 0.5);
                           const double back = -1 - 2 * overlap;
                           return Sample{k <= 2 ? -start + k * kStep : met + (k - 2) * back * kStep, 0, 0, -1};
                       }};
}

INSTANTIATE_TEST_SUITE_P(
    PhysicalMethods, MethodScenes,
    ::testing::Values(
        // The spine rises with the time; the object keeps its place beside it.
        MethodScene{"SimpleSkeleton",
                    Method("SIMPLE SKELETON",
                           "0 0 0 2 0 0 2 0 0 255 255 255 255 \"spine\" 0 \"C\" \"y = y + T\" \"SFOR\" C_LINE DROP\n") +
                        Offset("1 0.5 0"),
                    [](double t) { return Sample{1, 0.5 + t, 0, -1}; }},
        MethodScene{"DirectedForce",
                    Method("DIRECTED FORCE", Line("0 0 0", "0 -1 0", "f"), "4.0 \"FORC\"") + kProcessor +
                        Ball("0 0 0", "ball", "220 60 40", "2.0 \"FMAS\""),
                    [](double t) {
                        double k = 4 * t;
                        return Sample{0, -0.0625 * k * (k + 1), 0, -1};
                    }},
        // The formula doubles the force it is handed.
        MethodScene{"DirectedForceWithFormula",
                    Method("DIRECTED FORCE", Line("0 0 0", "0 -1 0", "f"), "4.0 \"FORC\" \"f = 2 * f\" \"SFOR\"") +
                        kProcessor + Ball("0 0 0", "ball", "220 60 40", "2.0 \"FMAS\""),
                    [](double t) {
                        double k = 4 * t;
                        return Sample{0, -0.125 * k * (k + 1), 0, -1};
                    }},
        // A mass of 0 counts as 0.0001 rather than dividing by zero.
        MethodScene{"DirectedForceOnMassZero",
                    Method("DIRECTED FORCE", Line("0 0 0", "0 -1 0", "f"), "0.0001 \"FORC\"") + kProcessor +
                        Ball("0 0 0", "ball", "220 60 40", "0.0 \"FMAS\""),
                    [](double t) {
                        double k = 4 * t;
                        return Sample{0, -0.0625 * k * (k + 1) * 0.5, 0, -1};
                    }},
        MethodScene{"RadialForce",
                    Method("RADIAL FORCE", Offset("2 0 0", "f", "1.0 \"FMAS\" 0.0 \"FSIZ\"")) + kProcessor +
                        Offset("0 0 0", "ball", "1.0 \"FMAS\" 0.0 \"FSIZ\""),
                    [](double t) {
                        return Integrate(t, {0, 0, 0}, {0, 0, 0}, [](const V3Like &q, double) {
                            double dx = 2 - q[0], s = std::fabs(dx);
                            return V3Like{dx / s / (s * s), 0, 0};
                        });
                    }},
        MethodScene{"TangentForce",
                    Method("TANGENT FORCE", Line("0 0 0", "0 0 1", "f"), "1.0 \"FORC\"") + kProcessor +
                        Offset("1 0 0", "ball", "1.0 \"FMAS\""),
                    [](double t) { return TangentOrbit(t, false, 0); }},
        // With the orbit correction the push depends only on where the
        // object stands relative to the field: the same scene moved by 5
        // along x moves the same way.
        MethodScene{"TangentForceOrbitCorrection",
                    Method("TANGENT FORCE", Line("0 0 0", "0 0 1", "f"), "1.0 \"FORC\" 1 \"IFLG\"") + kProcessor +
                        Offset("1 0 0", "ball", "1.0 \"FMAS\""),
                    [](double t) { return TangentOrbit(t, true, 0); }},
        MethodScene{"TangentForceOrbitCorrectionElsewhere",
                    Method("TANGENT FORCE", Line("5 0 0", "5 0 1", "f"), "1.0 \"FORC\" 1 \"IFLG\"") + kProcessor +
                        Offset("6 0 0", "ball", "1.0 \"FMAS\""),
                    [](double t) { return TangentOrbit(t, true, 5); }},
        MethodScene{"Friction",
                    Method("FRICTION", "") + kProcessor + Ball("0 0 0", "ball", "220 60 40", "1.0 0.0 0.0 \"VVEL\""),
                    [](double t) {
                        double k = 4 * t;
                        return Sample{(1 - std::pow(4.0, -k)) / 12, 0, 0, -1};
                    }},
        // A heavy obstacle sends the ball back at almost its speed plus the
        // separation push of twice the overlap (0.05 after the first step).
        MethodScene{"Collision",
                    Method("COLLISION", Ball("0 0 0", "r", "220 60 40", "1000000.0 \"FMAS\"")) + kProcessor +
                        Ball("0.6 0 0", "ball", "220 60 40", "1.0 \"FMAS\" -1.0 0.0 0.0 \"VVEL\""),
                    [](double t) {
                        const double back = 1 - 2 / (1e6 + 1) + 2 * 0.05;
                        int k = static_cast<int>(std::lround(4 * t));
                        return Sample{k == 0 ? 0.6 : 0.35 + (k - 1) * back * kStep, 0, 0, -1};
                    }},
        // Equal balls met head-on: the struck one takes the whole speed, the
        // striker keeps only the push back of twice the overlap.
        MethodScene{"IntCollisionStruck",
                    Method("INT COLLISION", "") + kProcessor +
                        Ball("0 0 0", "a", "220 60 40", "1.0 0.0 0.0 \"VVEL\"") + Ball("0.6 0 0"),
                    [](double t) {
                        int k = static_cast<int>(std::lround(4 * t));
                        return Sample{0.6 + std::max(0, k - 1) * kStep, 0, 0, -1};
                    }},
        MethodScene{"IntCollisionStriker",
                    Method("INT COLLISION", "") + kProcessor +
                        Ball("0 0 0", "ball", "220 60 40", "1.0 0.0 0.0 \"VVEL\"") + Ball("0.6 0 0", "b"),
                    [](double t) {
                        int k = static_cast<int>(std::lround(4 * t));
                        return Sample{k == 0 ? 0.0 : 0.25 - (k - 1) * 0.1 * kStep, 0, 0, -1};
                    }},
        // Equal balls meeting head-on rebound along the line of centres
        // with the push of twice the overlap, whether they meet apart,
        // exactly touching (one centre on the other's surface) or with each
        // centre inside the other ball.
        HeadOn("IntCollisionHeadOnApart", 0.62), HeadOn("IntCollisionHeadOnTouching", 0.6),
        HeadOn("IntCollisionHeadOnCentresInside", 0.55),
        // Spin turns the object about its own centre: the centre stays.
        MethodScene{"ProcessorSpinKeepsTheCentre",
                    kProcessor + Ball("1 2 3", "ball", "220 60 40", "0.0 0.0 0.0 \"VVEL\" 1.0 2.0 3.0 \"VSPI\""),
                    [](double) { return Sample{1, 2, 3, -1}; }}),
    [](const ::testing::TestParamInfo<MethodScene> &info) { return std::string(info.param.name); });

// WAVE in sine mode over the world axes: the points of a 2 x 2 mesh at
// x = 0 and 0.25 are set to y = sin((t + x) 6.28), so the centre has the mean.
TEST(FieldMethods, WaveInSineModeSetsTheMeshOnTheSine)
{
    const std::string mesh =
        "0 0 0  0.25 0 0  0 0 1  0.25 0 1  2 2 1 0 200 200 200 255 \"ball\" 0 \"C\" C_MESH DROP\n";
    std::string log;
    std::vector<Sample> samples = Play(Method("WAVE", kAxes, "2 \"ITRF\"") + mesh, &log);
    ASSERT_EQ(samples.size(), 5u) << log;
    for (int frame = 0; frame < 5; ++frame) {
        const double t = frame / 4.0;
        const Sample &got = samples[static_cast<size_t>(frame)];
        EXPECT_NEAR(got.x, 0.125, 1e-6) << frame << log;
        EXPECT_NEAR(got.y, (std::sin(t * 6.28) + std::sin((t + 0.25) * 6.28)) / 2, 1e-6) << frame << log;
        EXPECT_NEAR(got.z, 0.5, 1e-6) << frame << log;
    }
}

// SHRINK MAP: a line of five points above a unit ball, projected down
// along the direction curve, lies on the ball in every frame; the frame
// command prints the object's points through O_EVAL.
TEST(FieldMethods, ShrinkMapPutsTheSourcesPointsOntoTheTarget)
{
    std::string head = kHead;
    const std::string show = ": SHOWP \"/scene/ball\" O_FIND 1 O_PROP";
    head.replace(head.find(show), head.find(";\n", head.find(show)) - head.find(show),
                 ": E1 \"/scene/ball\" O_FIND SWAP 0.0 0.0 O_EVAL 0.0 \"at %.9f %.9f %.9f %.9f\" line SPRINTF "
                 "line PUTS ;\n: SHOWP 0.0 E1 0.25 E1 0.5 E1 0.75 E1 1.0 E1 ");
    const std::string source =
        "-0.4 0 2 -0.2 0.1 2 0 0 2 0.2 -0.1 2 0.4 0.3 2 5 0 0 255 255 255 255 \"src\" 0 \"C\" C_LINE DROP\n";
    const std::string target = "0 0 0 1 0 0 0 1 0 0 0 1 1 2 3 255 \"target\" 0 \"C\" C_ELLIPSOID DROP\n";
    const std::string object =
        "5 5 5 6 5 5 7 5 5 8 5 5 9 5 5 5 0 0 255 255 255 255 \"ball\" 0 \"C\" C_LINE DROP\n";
    std::string log;
    std::vector<Sample> samples =
        Play(Method("SHRINK MAP", Line("0 0 0", "0 0 -5", "dir") + source + target, "0 \"IFLG\" 0.3 \"FDIS\"") +
                 object,
             &log, head);
    ASSERT_EQ(samples.size(), 25u) << log;
    const double xs[5] = {-0.4, -0.2, 0, 0.2, 0.4}, ys[5] = {0, 0.1, 0, -0.1, 0.3};
    for (size_t i = 0; i < samples.size(); ++i) {
        const Sample &p = samples[i];
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1.0, 1e-6) << i << log;
        EXPECT_NEAR(p.x, xs[i % 5], 1e-6) << i;
        EXPECT_NEAR(p.y, ys[i % 5], 1e-6) << i;
        EXPECT_GT(p.z, 0.0) << i;
    }
}

// SURFACE: a probe, moved along x by a PATH, is cast down onto a unit ball
// along the direction curve (+y). Each frame the object moves by best T - m
// across T, best the (negative) height of the probe over the ball and m the
// probe's move since the last evaluation, both from the printed probe; a
// probe at rest moves nothing.
TEST(FieldMethods, SurfaceMovesByTheProbesHeightLessItsSidewaysMove)
{
    std::string head = kHead;
    const std::string show = ": SHOWP \"/scene/ball\" O_FIND 1 O_PROP";
    head.replace(head.find(show), head.find(";\n", head.find(show)) - head.find(show),
                 ": E1 O_FIND 1 O_PROP 0.0 \"at %.9f %.9f %.9f %.9f\" line SPRINTF line PUTS ;\n"
                 ": SHOWP \"/scene/ball\" E1 \"/scene/m/g/probe\" E1 ");
    const std::string floor = "0 0 0 1 0 0 0 1 0 0 0 1 1 2 3 255 \"floor\" 0 \"C\" C_ELLIPSOID DROP\n";
    const std::string probes = "0 \"g\" 0 \"C\" C_LEVEL DROP\n" + Method("PATH", Line("0 0 0", "0.8 0 0", "path")) +
                               "\"/scene/m/g\" O_FIND O_CURRENT DROP\n" + Offset("0 3 0", "probe");
    std::string log;
    std::vector<Sample> samples =
        Play(Method("SURFACE", Line("0 0 0", "0 1 0", "dir") + floor + probes) + Offset("0 0 5"), &log, head);
    ASSERT_EQ(samples.size(), 10u) << log;
    Sample want = samples[0];
    EXPECT_NEAR(want.y, 0.0, 1e-9) << log;  // the first evaluation: nothing moved yet
    for (size_t k = 1; k < 5; ++k) {
        const Sample &probe = samples[2 * k + 1], &before = samples[2 * k - 1];
        const double best = -(probe.y - std::sqrt(1 - probe.x * probe.x));
        want.x -= probe.x - before.x;
        want.y += best;
        want.z -= probe.z - before.z;
        const Sample &got = samples[2 * k];
        EXPECT_NEAR(got.x, want.x, 1e-6) << k << log;
        EXPECT_NEAR(got.y, want.y, 1e-6) << k << log;
        EXPECT_NEAR(got.z, want.z, 1e-6) << k << log;
    }
}

// CREATION: the frame command prints the number of the scene level's
// children (the CREATION and PROCESSOR nodes and the particles). With
// "IICN" 3 the first step makes 3 particles, later ones 1 each (the level
// holds objects), and a life of 0.6 s ends the first three in the fourth step.
const std::string kCountHead = [] {
    std::string head = kHead;
    const std::string show = ": SHOWP \"/scene/ball\" O_FIND 1 O_PROP";
    head.replace(head.find(show), head.find(";\n", head.find(show)) - head.find(show),
                 ": COUNTC 0 SWAP O_GETSUB BEGIN DUP WHILE SWAP 1 + SWAP O_GETNEXT REPEAT DROP ;\n"
                 ": SHOWP \"/scene\" O_FIND COUNTC 0.0 0.0 0.0 \"at %d %.9f %.9f %.9f\" line SPRINTF line PUTS ");
    return head;
}();

std::vector<int> ParticleCounts(const std::string &methodTags, const std::string &emitterTags, std::string *log,
                                const std::string &objects = "")
{
    const std::string emitter = "0 0 0 0.1 0 0 0 0.1 0 0 0 0.1 1 2 3 255 \"emitter\" 0 \"C\" " + emitterTags +
                                " C_ELLIPSOID DROP\n";
    std::string scene = Method("CREATION", emitter, methodTags) + kProcessor + objects;
    TempDir dir;
    dir.write("scene.vnl", kCountHead + scene + "1.0 PLAY\n");
    ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
    *log = "status " + std::to_string(run.status) + "\n" + run.out + run.err;
    std::vector<int> counts;
    std::istringstream in(run.out);
    for (std::string text; std::getline(in, text);) {
        int n = 0;
        if (std::sscanf(text.c_str(), "at %d", &n) == 1)
            counts.push_back(n - 2);
    }
    return counts;
}

TEST(Creation, ParticlesAreMadeAgedAndRetired)
{
    std::string log;
    EXPECT_EQ(ParticleCounts("3 \"IICN\"", "0.6 \"FLIF\" 0.5 1 0 \"VVEL\"", &log), (std::vector<int>{0, 3, 4, 5, 3}))
        << log;
    // An emitter without a life and no texts makes nothing.
    EXPECT_EQ(ParticleCounts("3 \"IICN\"", "", &log), (std::vector<int>{0, 0, 0, 0, 0})) << log;
    // A deletion formula that sets l retires each particle on its first ageing.
    EXPECT_EQ(ParticleCounts("", "5.0 \"FLIF\" \"l = 1\" \"SDEL\"", &log), (std::vector<int>{0, 1, 1, 1, 1})) << log;
}

// An object of the level with a life of 0.6 s and a link that stands for it,
// before or after it: the object ages once per step, so it dies in the third
// step (0.75 s), not in the second, and the link then stands for nothing.
TEST(Creation, AnObjectWithALinkToItAgesOncePerStep)
{
    const std::string object = Ball("0 0 0", "p", "220 60 40", "0.6 \"FLIF\"");
    const std::string link = "\"lk\" 0 \"C\" \"p\" \"SOBJ\" C_LINK DROP\n";
    for (const std::string &objects : {object + link, link + object, object}) {
        std::string log;
        const int link = objects == object ? 0 : 1;
        EXPECT_EQ(ParticleCounts("", "", &log, objects),
                  (std::vector<int>{1 + link, 1 + link, 1 + link, link, link}))
            << objects << log;
    }
}

// Random velocities: two runs of the same scene print the same positions.
TEST(Creation, RandomVelocitiesRepeatFromRunToRun)
{
    const std::string emitter =
        "0 0 0 0.1 0 0 0 0.1 0 0 0 0.1 1 2 3 255 \"emitter\" 0 \"C\" 2.0 \"FLIF\" 1 1 1 \"VVEL\" C_ELLIPSOID DROP\n";
    std::string head = kHead;
    const std::string show = ": SHOWP \"/scene/ball\" O_FIND";
    head.replace(head.find(show), show.size(), ": SHOWP \"/scene\" O_FIND O_GETSUB O_GETNEXT O_GETNEXT");
    const std::string red = "\"data(/scene/ball->r)\" EVAL";
    head.replace(head.find(red), red.size(), "0.0");
    const std::string scene = Method("CREATION", emitter, "0.8 \"FVRN\"") + kProcessor;
    std::string first, second;
    std::vector<Sample> a = Play(scene, &first, head), b = Play(scene, &second, head);
    // Frame 0 has no particle yet; the others print the first one.
    ASSERT_GE(a.size(), 4u) << first;
    ASSERT_EQ(a.size(), b.size()) << second;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x) << i;
        EXPECT_EQ(a[i].y, b[i].y) << i;
        EXPECT_EQ(a[i].z, b[i].z) << i;
    }
    EXPECT_NE(a.back().x, a.back().y) << first;  // the components were made random one by one
}

// SKELETON carries the offset with the rising spine; its stored centre
// ("MCOG") is the spine point, so the frame command prints the offset's own
// point through O_EVAL.
TEST(SpineMethods, SkeletonCarriesTheObjectAlongTheSpine)
{
    std::string head = kHead;
    const std::string prop = "O_FIND 1 O_PROP";
    head.replace(head.find(prop), prop.size(), "O_FIND 0.0 0.0 0.0 O_EVAL");
    std::string log;
    std::vector<Sample> samples = Play(
        Method("SKELETON", "0 0 0 2 0 0 2 0 0 255 255 255 255 \"spine\" 0 \"C\" \"y = y + T\" \"SFOR\" C_LINE DROP\n") +
            Offset("1 0.5 0"),
        &log, head);
    ASSERT_EQ(samples.size(), 5u) << log;
    for (int frame = 0; frame < 5; ++frame) {
        const Sample &got = samples[static_cast<size_t>(frame)];
        EXPECT_NEAR(got.x, 1.0, 1e-6) << frame << log;
        EXPECT_NEAR(got.y, 0.5 + frame / 4.0, 1e-6) << frame << log;
        EXPECT_NEAR(got.z, 0.0, 1e-6) << frame << log;
    }
}

// INV KINEMATIC: the goal line runs from the chain's end to (1.2, 1.2, 0);
// the end follows it (the frame command prints the line's end, O_EVAL at 1).
TEST(SpineMethods, InverseKinematicsPullsTheChainsEndToTheGoal)
{
    std::string head = kHead;
    const std::string prop = "O_FIND 1 O_PROP";
    head.replace(head.find(prop), prop.size(), "O_FIND 1.0 0.0 0.0 O_EVAL");
    const std::string chain =
        "0 0 0 1 0 0 1.8 0.6 0 3 0 0 255 255 255 255 \"ball\" 0 \"C\" C_LINE DROP\n";
    std::string log;
    std::vector<Sample> samples = Play(Method("INV KINEMATIC", Line("1.8 0.6 0", "1.2 1.2 0", "goal")) + chain, &log, head);
    ASSERT_EQ(samples.size(), 5u) << log;
    for (int frame = 0; frame < 5; ++frame) {
        const double t = frame / 4.0;
        const Sample &got = samples[static_cast<size_t>(frame)];
        EXPECT_NEAR(got.x, 1.8 - 0.6 * t, 1e-3) << frame << log;
        EXPECT_NEAR(got.y, 0.6 + 0.6 * t, 1e-3) << frame << log;
        EXPECT_NEAR(got.z, 0.0, 1e-3) << frame << log;
    }
}

// A goal whose formula fails stops the evaluation; the chain tree built for
// the object is freed on that way out too (the leak check of the sanitised
// build would fail the run otherwise).
TEST(SpineMethods, AFailingGoalStopsInverseKinematicsCleanly)
{
    TempDir dir;
    const std::string chain = "0 0 0 1 0 0 1.8 0.6 0 3 0 0 255 255 255 255 \"ball\" 0 \"C\" C_LINE DROP\n";
    dir.write("scene.vnl", kHead + Method("INV KINEMATIC", Line("1.8 0.6 0", "1.2 1.2 0", "goal"),
                                          "\"a = (\" \"SFOR\"") +
                               chain + "RENDER\n");
    ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("Animation failed"), std::string::npos) << run.out << run.err;
}

// ATTRIBUTES: the frame command prints the flag word instead of the red
// byte; the ball takes c0's flag 0x80 while the time is in 0.25 ... 0.75.
TEST(FieldMethods, AttributesSwitchTheFlagWordByTheTimeWindow)
{
    std::string head = kHead;
    head.replace(head.find("->r)"), 4, "->flag)");
    const std::string c0 = "0 0 0 0.2 0 0 0 0.2 0 0 0 0.2 1 2 3 255 \"c0\" 128 \"C\" C_ELLIPSOID DROP\n";
    const std::string c1 = "0 0 0 0.2 0 0 0 0.2 0 0 0 0.2 1 2 3 255 \"c1\" 0 \"C\" C_ELLIPSOID DROP\n";
    std::string log;
    std::vector<Sample> samples =
        Play(Method("ATTRIBUTES", c0 + c1, "0.25 0.25 0.25 \"VTIS\" 0.75 0.75 0.75 \"VTIE\"") + Ball("0 0 0"), &log,
             head);
    ASSERT_EQ(samples.size(), 5u) << log;
    const double want[5] = {0, 128, 128, 128, 0};
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(samples[static_cast<size_t>(frame)].red, want[frame]) << "frame " << frame << "\n" << log;
}

// NOISE with the velocity bit: after the first step of 0.25 s the object
// has moved by n x (0.25 x 1000 / 1 x 0.25) x 0.25, n the noise word's value
// at its place in the field's frame minus 0.5; without bits nothing moves.
TEST(FieldMethods, NoiseMovesByTheNoiseAtTheObjectsPlace)
{
    const std::string field =
        "0 0 0 1 0 0 0 1 0 0 0 1 255 255 255 255 \"field\" 0 \"C\" 1.0 \"FSIZ\" C_COORDSYS DROP\n";
    const std::string noiseWord =
        "0.3 0.7 0.2 0.0 1.0 1.0 4 NOISE \"n %.12f %.12f %.12f\" line SPRINTF line PUTS\n";
    for (int flags : {0x40000, 0}) {
        std::string log;
        std::vector<Sample> samples =
            Play(noiseWord + Method("NOISE", field, std::to_string(flags) + " \"IFLG\"") + kProcessor +
                     Offset("0.3 0.7 0.2", "ball", "1.0 \"FMAS\""),
                 &log);
        ASSERT_EQ(samples.size(), 5u) << log;
        double n[3] = {0, 0, 0};
        ASSERT_EQ(std::sscanf(log.substr(log.find("\nn ") + 1).c_str(), "n %lf %lf %lf", &n[0], &n[1], &n[2]), 3)
            << log;
        const double scale = flags ? 0.25 * 1000.0 * 0.25 * 0.25 : 0.0;
        EXPECT_NEAR(samples[1].x, 0.3 + (n[0] - 0.5) * scale, 1e-6) << log;
        EXPECT_NEAR(samples[1].y, 0.7 + (n[1] - 0.5) * scale, 1e-6) << log;
        EXPECT_NEAR(samples[1].z, 0.2 + (n[2] - 0.5) * scale, 1e-6) << log;
    }
}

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
