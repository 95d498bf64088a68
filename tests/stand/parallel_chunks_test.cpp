// An animation rendered in chunks of frames by separate runs of the program
// side by side (GNU Parallel, four jobs), as the README's recipe does it:
// each chunk loads the scene, sets the animation to its first frame and
// plays to its last; a chunk that starts later first plays the frames before
// it at 1 x 1 pixels into a scratch directory, so that methods which move
// their objects by the change since their last evaluation have seen every
// earlier frame. The pictures are byte for byte those of one PLAY, under
// the same names, and no other file is left beside them.
#include "tests/support/ppm_pipe.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

const std::string kHead = Settings("anim", 64, 48) + Animation(0) + "2 \"scene\" 0 \"C\" C_LEVEL DROP\n" +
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

// The VNL text of the chunk of frames first..last; with the warm-up, the
// frames before it are played first at 1 x 1 pixels into warm<first>/.
std::string Chunk(int first, int last, bool warmUp)
{
    std::string text = "\"scene.vnl\" LOAD\n";
    if (warmUp && first > 0)
        text += Settings("warm" + std::to_string(first) + "/w", 1, 1) + Animation(0) + PlayTo(first - 1) +
                Settings("anim", 64, 48);
    return text + Animation(first) + PlayTo(last);
}

class ParallelChunks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveCommand("parallel"))
            GTEST_SKIP() << "GNU Parallel is needed (scripts/setup installs it)";
    }

    // Renders the scene once into `one` (frames first..last) and in the
    // chunks into `chunks`; every file of both directories.
    void Render(const std::string &scene, int first, int last, const std::vector<std::pair<int, int>> &chunks,
                bool warmUp)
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

        std::string command = "cd '" + dir.file("chunks") + "' && VORN_HEADLESS=1 parallel -j 4 '" VORN_PROGRAM "' -c {} :::";
        for (const auto &[a, b] : chunks) {
            if (warmUp && a > 0)
                std::filesystem::create_directory(dir.file("chunks/warm" + std::to_string(a)));
            dir.write("chunks/chunk" + std::to_string(a) + ".vnl", Chunk(a, b, warmUp));
            command += " '\"chunk" + std::to_string(a) + ".vnl\" LOAD'";
        }
        ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0);
    }

    // The pictures of both directories are the same files with the same bytes.
    void ExpectSamePictures(int first, int last)
    {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(dir.file("one")))
            if (e.path().extension() == ".tga")
                names.push_back(e.path().filename());
        ASSERT_EQ(names.size(), static_cast<size_t>(last - first + 1));
        for (const std::string &n : names)
            EXPECT_EQ(ReadFileText(dir.file("chunks/" + n)), ReadFileText(dir.file("one/" + n))) << n;
        size_t pictures = 0;
        for (const auto &e : std::filesystem::directory_iterator(dir.file("chunks")))
            pictures += e.path().extension() == ".tga";
        EXPECT_EQ(pictures, names.size()) << "the chunks wrote no other picture beside the frames";
    }

    TempDir dir;
};

TEST_F(ParallelChunks, KeyFramesAndMorphsSplitIntoChunksGiveThePicturesOfOnePlay)
{
    Render(kKeyedScene, 0, 15, {{0, 3}, {4, 7}, {8, 11}, {12, 15}}, false);
    ExpectSamePictures(0, 15);
}

TEST_F(ParallelChunks, AnUnevenSplitGivesTheSamePictures)
{
    Render(kKeyedScene, 0, 14, {{0, 3}, {4, 7}, {8, 11}, {12, 14}}, false);
    ExpectSamePictures(0, 14);
}

TEST_F(ParallelChunks, ALaterRangeSplitsAsWell)
{
    Render(kKeyedScene, 5, 12, {{5, 6}, {7, 8}, {9, 10}, {11, 12}}, false);
    ExpectSamePictures(5, 12);
}

TEST_F(ParallelChunks, MovingObjectsNeedTheWarmUpOfTheFramesBeforeAChunk)
{
    Render(kMovingScene, 0, 15, {{0, 3}, {4, 7}, {8, 11}, {12, 15}}, true);
    ExpectSamePictures(0, 15);
}

}  // namespace
