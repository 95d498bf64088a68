// A scene as a user writes it, rendered by the program: a ball below a
// material-mapping rectangle that names a material made by MAT_CREATE. The
// material's render instance is set up through its class, the mapping
// object becomes a layer of the ball, and the layer decides the ball's
// shading: a saturated material paints the whole ball in its own colour,
// where the unmapped ball is shaded by the lamp.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// 64 x 48 without anti-aliasing; a red ball at the origin under one lamp.
std::string Scene(bool mapped)
{
    std::string t =
        "\"\" \"\" \"pic.tga\"\n"
        "4 2 2 64 0 8 1.0\n"
        "64 48 0 0 64 48 1 1 1 1 0 3 50\n"
        "50 50 50 0   30 40 80 0   0 0 0 0   0 0 0 0   0 0 0 0\n"
        "1 0 1 RSPEC\n"
        // "paint": the flag word 2 makes a saturated surface.
        "\"paint\" 0 25 0 0 0 75 0 100 0 0 2 25 2 0 1 1 0.0 0.0 1.0 1.0 \"\" \"\" 0 0 0 0 20 0\n"
        "0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 \"C\" MAT_CREATE DROP\n"
        "2 \"scene\" 0 \"C\" C_LEVEL DROP\n"
        "0.0 -0.1 0.0  0.5 0.0 0.0  0.0 0.5 0.0  0.0 0.0 0.5\n"
        "220 60 40 255 \"ball\" 0 \"C\" C_ELLIPSOID DROP\n"
        "-4.0 5.0 8.0  255 255 255 255 \"lamp\" 8 \"C\" 50 \"ILBR\" C_OFFSET DROP\n";
    if (mapped)
        t += "-1.0 -1.0 0.0  1.0 -1.0 0.0  -1.0 1.0 0.0  0.0 0.0 1.0\n"
             "200 200 200 255 \"map\" 2048 \"C\" \"paint\" \"SMAT\" C_RECTANGLE DROP\n";
    return t + "RENDER\n";
}

using Rgb = std::tuple<int, int, int>;

// The pixels of the picture that differ from its first (the background).
std::vector<Rgb> BallPixels(const std::string &tga)
{
    std::vector<Rgb> ball;
    if (tga.size() != 18 + 64 * 48 * 3)
        return ball;
    auto at = [&](size_t i) { return static_cast<unsigned char>(tga[i]); };
    const Rgb background{at(20), at(19), at(18)};
    for (size_t i = 18; i + 2 < tga.size(); i += 3) {
        const Rgb p{at(i + 2), at(i + 1), at(i)};
        if (p != background)
            ball.push_back(p);
    }
    return ball;
}

std::vector<Rgb> Render(bool mapped)
{
    TempDir dir;
    dir.write("scene.vnl", Scene(mapped));
    ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return BallPixels(ReadFileText(dir.file("pic.tga")));
}

TEST(MappedRender, AMappingObjectLaysItsScriptMaterialOnTheBall)
{
    const std::vector<Rgb> mapped = Render(true);
    ASSERT_GT(mapped.size(), 100u) << "the ball is in the picture";
    const std::set<Rgb> colours(mapped.begin(), mapped.end());
    ASSERT_EQ(colours.size(), 1u) << "a saturated ball has one colour";
    const auto [r, g, b] = *colours.begin();
    EXPECT_LE(std::abs(r - 220) + std::abs(g - 60) + std::abs(b - 40), 3) << "its own colour";

    const std::vector<Rgb> plain = Render(false);
    EXPECT_EQ(plain.size(), mapped.size()) << "the same ball";
    EXPECT_GT(std::set<Rgb>(plain.begin(), plain.end()).size(), 10u) << "without the layer the lamp shades it";
}

}  // namespace
