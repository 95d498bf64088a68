// An animation rendered in chunks of frames by separate runs of the program
// side by side (GNU Parallel, four jobs). Key frames and morphs need no more
// than loading the scene, setting the animation to a chunk's first frame and
// playing to its last. Every other scene is split by the shell block of the
// README's section on rendering in chunks, run as it stands there with the
// scene's own values at its top: a chunk that starts later first plays the
// frames before it, and its first frame once more, at 1 x 1 pixels, so that
// methods which move their objects by the change since their last
// evaluation, friction that damps at every evaluation and the random numbers
// drawn at every evaluation have seen what one PLAY gave them. The pictures
// are byte for byte those of one PLAY, under the same names, and the chunks
// leave no other file beside them.
#include "tests/support/ppm_pipe.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kFrames = 16;

std::string Settings(const std::string &name, int w, int h)
{
    const std::string ws = std::to_string(w), hs = std::to_string(h);
    return "\"\" \"\" \"" + name + "\" 4 2 0 0 0 8 1.0 " + ws + " " + hs + " 0 0 " + ws + " " + hs +
           " 1 1 1 1 0 3 50 40 40 40 0  30 40 80 0  0 0 0 0  0 0 0 0  0 0 0 0  1 0 1 RSPEC\n";
}

// The animation at frame k: its time k / (frames - 1) computed in VNL.
std::string Animation(int k)
{
    return std::to_string(kFrames) + " " + std::to_string(k) + " I>F " + std::to_string(kFrames - 1) +
           " I>F F/ \"anim\" 0 \"%s%03d.tga\" \"\" \"\" " + std::to_string(k) + " 0 1.0 ASPEC\n";
}

std::string PlayTo(int k)
{
    return std::to_string(k) + " I>F " + std::to_string(kFrames - 1) + " I>F F/ PLAY\n";
}

// The animation settings as the scenes give them.
const std::string kAspec = std::to_string(kFrames) + " 0.0 \"anim\" 0 \"%s%03d.tga\" \"\" \"\" 0 0 1.0 ASPEC";

const std::string kHead = Settings("anim", 64, 48) + kAspec + "\n2 \"scene\" 0 \"C\" C_LEVEL DROP\n" +
                          "-4.0 5.0 8.0  255 255 255 255 \"lamp\" 8 \"C\" 60 \"ILBR\" C_OFFSET DROP\n";

std::string Ball(const std::string &centre, double r, const std::string &rgb, const std::string &name)
{
    const std::string s = std::to_string(r);
    return centre + " " + s + " 0 0 0 " + s + " 0 0 0 " + s + " " + rgb + " 255 \"" + name +
           "\" 0 \"C\" C_ELLIPSOID DROP\n";
}

// A level of its own for a method node with its references and the object
// it moves.
std::string Level(const std::string &name, const std::string &method, const std::string &tags,
                  const std::string &references, const std::string &object)
{
    const std::string back = "\"/scene/" + name + "\" O_FIND O_CURRENT DROP\n";
    return "0 \"" + name + "\" 0 \"C\" C_LEVEL DROP\n0 \"m\" 0 \"C\" \"" + method + "\" \"SMTH\" " + tags +
           " C_LEVEL DROP\n" + references + back + object + "\"/scene\" O_FIND O_CURRENT DROP\n";
}

// Key frames and morphing set their objects anew in every frame.
const std::string kKeyedScene =
    kHead +
    Level("keyed", "KEYFRAME", "",
          Ball("-0.8 0.4 0", 0.2, "255 255 255", "base") +
              "0 0 0 255 255 255 255 \"k0\" 0 \"C\" 0.0 0.0 0.0 \"VMOV\" C_OFFSET DROP\n"
              "0 0 0 255 255 255 255 \"k1\" 0 \"C\" 1.6 0.0 0.0 \"VMOV\" C_OFFSET DROP\n",
          Ball("-0.8 0.4 0", 0.2, "220 60 40", "ball")) +
    Level("morphed", "MORPHING", "0 \"IMIT\"",
          Ball("-0.8 -0.4 0", 0.25, "250 40 40", "k0") + Ball("0.8 -0.4 0", 0.15, "40 40 250", "k1"),
          Ball("0 -0.4 0", 0.2, "50 50 50", "morph"));

// A path, a rotation and a force move their objects by the change since
// the last frame: a chunk needs the frames before it.
const std::string kMovingScene =
    kHead +
    Level("pathed", "PATH", "", "-1 0 0 1 0.5 0 2 0 0 255 255 255 255 \"p\" 0 \"C\" C_LINE DROP\n",
          Ball("-1 0.4 0", 0.2, "220 60 40", "ball")) +
    Level("turned", "ROTATION", "",
          "0 -0.3 0 1 0 0 0 1 0 0 0 1 255 255 255 255 \"axes\" 0 \"C\" C_COORDSYS DROP\n",
          Ball("0.5 -0.3 0", 0.15, "60 200 60", "moon")) +
    // A force changes the velocity and PROCESSOR moves the ball by it.
    "0 \"falling\" 0 \"C\" C_LEVEL DROP\n"
    "0 \"m\" 0 \"C\" \"DIRECTED FORCE\" \"SMTH\" 4.0 \"FORC\" C_LEVEL DROP\n"
    "0 0 0 0 -1 0 2 0 0 255 255 255 255 \"f\" 0 \"C\" C_LINE DROP\n"
    "\"/scene/falling\" O_FIND O_CURRENT DROP\n"
    "0 \"p\" 0 \"C\" \"PROCESSOR\" \"SMTH\" C_LEVEL DROP\n"
    "\"/scene/falling\" O_FIND O_CURRENT DROP\n"
    "0.9 0.8 0 0.15 0 0 0 0.15 0 0 0 0.15 200 200 60 255 \"drop\" 0 \"C\" 2.0 \"FMAS\" C_ELLIPSOID DROP\n"
    "\"/scene\" O_FIND O_CURRENT DROP\n";

// Friction damps at every evaluation, the repeated one of a frame too.
const std::string kDampedScene = kHead + "0 \"damped\" 0 \"C\" C_LEVEL DROP\n" +
                                 "0 \"drag\" 0 \"C\" \"FRICTION\" \"SMTH\" 0.1 \"FORC\" C_LEVEL DROP\n"
                                 "\"/scene/damped\" O_FIND O_CURRENT DROP\n"
                                 "0 \"p\" 0 \"C\" \"PROCESSOR\" \"SMTH\" C_LEVEL DROP\n"
                                 "\"/scene/damped\" O_FIND O_CURRENT DROP\n"
                                 "-1.2 0.2 0 0.2 0 0 0 0.2 0 0 0 0.2 220 60 40 255 \"ball\" 0 \"C\" 1.0 \"FMAS\" "
                                 "6.0 -1.0 0.0 \"VVEL\" C_ELLIPSOID DROP\n"
                                 "\"/scene\" O_FIND O_CURRENT DROP\n";

// Particles thrown at random speeds ("FVRN"): every evaluation draws from
// the one random sequence of the run.
const std::string kSparksScene =
    kHead + "0 \"sparks\" 0 \"C\" C_LEVEL DROP\n" +
    "0 \"creation\" 0 \"C\" \"CREATION\" \"SMTH\" 0.5 \"FVRN\" C_LEVEL DROP\n"
    "-1.0 -0.5 0 0.05 0 0 0 0.05 0 0 0 0.05 250 200 60 255 \"emitter\" 0 \"C\" 0.6 \"FLIF\" 1.0 \"FMAS\" "
    "2.0 3.0 0.0 \"VVEL\" C_ELLIPSOID DROP\n"
    "\"/scene/sparks\" O_FIND O_CURRENT DROP\n"
    "0 \"p\" 0 \"C\" \"PROCESSOR\" \"SMTH\" C_LEVEL DROP\n"
    "\"/scene/sparks\" O_FIND O_CURRENT DROP\n"
    "\"/scene\" O_FIND O_CURRENT DROP\n";

// The VNL text of the chunk of frames first..last, without a warm-up.
std::string Chunk(int first, int last) { return "\"scene.vnl\" LOAD\n" + Animation(first) + PlayTo(last); }

// The settings a user names at the top of the README's block.
const char *const kRecipeSettings[] = {"scene=", "frames=", "rspec=", "aspec=", "jobs="};

// The first shell block of the README's section on rendering in chunks.
std::string RecipeBlock()
{
    const std::string readme = ReadFileText(VORN_SOURCE_DIR "/README.md");
    const size_t section = readme.find("\n## Rendering an animation on many cores or machines\n");
    if (section == std::string::npos)
        return "";
    const size_t open = readme.find("\n```sh\n", section);
    const size_t start = open == std::string::npos ? open : open + 7;
    const size_t end = start == std::string::npos ? start : readme.find("\n```\n", start);
    return end == std::string::npos ? "" : readme.substr(start, end + 1 - start);
}

// The README's block with its settings lines in place of the scene's
// values: the scene.vnl of the test's scenes, 16 frames, four jobs.
std::string RecipeFor(std::string *missing)
{
    const std::string rspec = Settings("anim", 64, 48);
    std::string script = "scene=scene.vnl\nframes=" + std::to_string(kFrames) + "\nrspec='" +
                         rspec.substr(0, rspec.size() - 1) + "'\naspec='" + kAspec + "'\njobs=4\n";
    std::istringstream block(RecipeBlock());
    std::vector<bool> seen(std::size(kRecipeSettings));
    for (std::string line; std::getline(block, line);) {
        bool setting = false;
        for (size_t i = 0; i < seen.size(); ++i)
            if (line.rfind(kRecipeSettings[i], 0) == 0 && !seen[i])
                setting = seen[i] = true;
        if (!setting)
            script += line + "\n";
    }
    for (size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            *missing += std::string(kRecipeSettings[i]) + " ";
    return script;
}

class ParallelChunks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveCommand("parallel"))
            GTEST_SKIP() << "GNU Parallel is needed (scripts/setup installs it)";
    }

    // Writes the scene into `one` and `chunks` and renders it once into
    // `one` (frames first..last).
    void RenderOnce(const std::string &scene, int first, int last)
    {
        for (const char *d : {"one", "chunks"}) {
            std::filesystem::create_directory(dir.file(d));
            dir.write(std::string(d) + "/scene.vnl", scene);
        }
        std::string whole = "\"scene.vnl\" LOAD\n";
        if (first > 0)
            whole += Animation(first);
        const ProgramRun one = RunProgram({"-c", whole + PlayTo(last)}, "", dir.file("one"));
        ASSERT_EQ(one.status, 0) << one.out << one.err;
    }

    // The scene once into `one` (frames first..last) and in the chunks,
    // without a warm-up, into `chunks`.
    void Render(const std::string &scene, int first, int last, const std::vector<std::pair<int, int>> &chunks)
    {
        RenderOnce(scene, first, last);
        std::string command = "cd '" + dir.file("chunks") + "' && VORN_HEADLESS=1 parallel -j 4 '" VORN_PROGRAM "' -c {} :::";
        for (const auto &[a, b] : chunks) {
            dir.write("chunk" + std::to_string(a) + ".vnl", Chunk(a, b));
            command += " '\"../chunk" + std::to_string(a) + ".vnl\" LOAD'";
        }
        ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0);
    }

    // The scene's 16 frames once into `one` and in four chunks, by the
    // README's block, into `chunks`.
    void RenderByRecipe(const std::string &scene)
    {
        RenderOnce(scene, 0, kFrames - 1);
        std::string missing;
        dir.write("recipe.sh", RecipeFor(&missing));
        ASSERT_EQ(missing, "") << "settings lines the README's block lacks";
        const std::string program = VORN_PROGRAM;
        const std::string command = "cd '" + dir.file("chunks") + "' && PATH='" +
                                    program.substr(0, program.rfind('/')) + "':\"$PATH\" sh ../recipe.sh >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << ReadFileText(dir.file("recipe.sh"));
    }

    // The pictures of both directories are the same files with the same
    // bytes, and the chunks left nothing else but the scene.
    void ExpectSamePictures(int first, int last)
    {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(dir.file("one")))
            if (e.path().extension() == ".tga")
                names.push_back(e.path().filename());
        ASSERT_EQ(names.size(), static_cast<size_t>(last - first + 1));
        for (const std::string &n : names)
            EXPECT_TRUE(ReadFileText(dir.file("chunks/" + n)) == ReadFileText(dir.file("one/" + n))) << n << " differs";
        std::vector<std::string> left;
        for (const auto &e : std::filesystem::directory_iterator(dir.file("chunks")))
            if (e.path().filename() != "scene.vnl")
                left.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, names) << "the chunks left nothing but the frames beside the scene";
    }

    TempDir dir;
};

TEST_F(ParallelChunks, KeyFramesAndMorphsSplitIntoChunksGiveThePicturesOfOnePlay)
{
    Render(kKeyedScene, 0, 15, {{0, 3}, {4, 7}, {8, 11}, {12, 15}});
    ExpectSamePictures(0, 15);
}

TEST_F(ParallelChunks, AnUnevenSplitGivesTheSamePictures)
{
    Render(kKeyedScene, 0, 14, {{0, 3}, {4, 7}, {8, 11}, {12, 14}});
    ExpectSamePictures(0, 14);
}

TEST_F(ParallelChunks, ALaterRangeSplitsAsWell)
{
    Render(kKeyedScene, 5, 12, {{5, 6}, {7, 8}, {9, 10}, {11, 12}});
    ExpectSamePictures(5, 12);
}

TEST_F(ParallelChunks, TheReadmeBlockSplitsPathsRotationsAndForcesIntoThePicturesOfOnePlay)
{
    ASSERT_NO_FATAL_FAILURE(RenderByRecipe(kMovingScene));
    ExpectSamePictures(0, 15);
}

TEST_F(ParallelChunks, TheReadmeBlockSplitsFrictionIntoThePicturesOfOnePlay)
{
    ASSERT_NO_FATAL_FAILURE(RenderByRecipe(kDampedScene));
    ExpectSamePictures(0, 15);
}

TEST_F(ParallelChunks, TheReadmeBlockSplitsParticlesOfRandomSpeedsIntoThePicturesOfOnePlay)
{
    ASSERT_NO_FATAL_FAILURE(RenderByRecipe(kSparksScene));
    ExpectSamePictures(0, 15);
}

}  // namespace
