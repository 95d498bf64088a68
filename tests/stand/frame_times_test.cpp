// The frame times: with VORN_FRAME_TIMES set, PLAY and RENDER print after
// every picture the processor time of the frame's evaluation and of its
// render on standard error; without it (or with "0") nothing of the kind
// is printed. The figures themselves depend on the machine and are not
// checked.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Three frames of 16 x 12 pixels of a ball that a PATH moves.
const std::string kScene =
    "\"\" \"\" \"anim\" 4 2 0 0 0 8 1.0 16 12 0 0 16 12 1 1 1 1 0 3 50 40 40 40 0  30 40 80 0  0 0 0 0  0 0 0 0  "
    "0 0 0 0  1 0 1 RSPEC\n"
    "3 0.0 \"anim\" 0 \"%s%03d.tga\" \"\" \"\" 0 0 1.0 ASPEC\n"
    "2 \"scene\" 0 \"C\" C_LEVEL DROP\n"
    "-4.0 5.0 8.0  255 255 255 255 \"lamp\" 8 \"C\" 60 \"ILBR\" C_OFFSET DROP\n"
    "0 \"m\" 0 \"C\" \"PATH\" \"SMTH\" C_LEVEL DROP\n"
    "0 0 0  1 0 0  2 0 0  255 255 255 255 \"path\" 0 \"C\" C_LINE DROP\n"
    "\"/scene\" O_FIND O_CURRENT DROP\n"
    "0 0 0  0.3 0 0  0 0.3 0  0 0 0.3  220 60 40 255 \"ball\" 0 \"C\" C_ELLIPSOID DROP\n";

// The frame numbers of the lines of frame times in the text, in order;
// *others gets the lines that start with "frame" but do not read as one.
std::vector<int> TimedFrames(const std::string &err, std::vector<std::string> *others)
{
    std::vector<int> frames;
    std::istringstream in(err);
    for (std::string text; std::getline(in, text);) {
        int frame = -1, end = 0;
        double evaluation = -1.0, render = -1.0;
        if (std::sscanf(text.c_str(), "frame %d: evaluation %lf s, render %lf s%n", &frame, &evaluation, &render,
                        &end) == 3 &&
            static_cast<size_t>(end) == text.size() && evaluation >= 0.0 && render >= 0.0)
            frames.push_back(frame);
        else if (text.rfind("frame", 0) == 0)
            others->push_back(text);
    }
    return frames;
}

ProgramRun RunWith(const std::string &setting, const std::string &text, const TempDir &dir)
{
    std::vector<std::string> words{VORN_PROGRAM, "-c", text};
    if (!setting.empty())
        words.insert(words.begin(), setting);
    return RunProgramAt("/usr/bin/env", words, "", dir.path());
}

// PLAY prints a line for each of its three frames, RENDER one for its
// picture; standard output keeps only what the script prints.
TEST(FrameTimes, PlayAndRenderPrintTheTimesOfEachPicture)
{
    const struct {
        const char *text;
        std::vector<int> frames;
    } cases[] = {{"\"scene.vnl\" LOAD 1.0 PLAY", {0, 1, 2}}, {"\"scene.vnl\" LOAD RENDER", {0}}};
    for (const auto &c : cases) {
        TempDir dir;
        dir.write("scene.vnl", kScene);
        ProgramRun run = RunWith("VORN_FRAME_TIMES=1", c.text, dir);
        ASSERT_EQ(run.status, 0) << c.text << run.out << run.err;
        std::vector<std::string> others;
        EXPECT_EQ(TimedFrames(run.err, &others), c.frames) << c.text << run.err;
        EXPECT_TRUE(others.empty()) << run.err;
        EXPECT_EQ(run.out.find("evaluation"), std::string::npos) << run.out;
    }
}

TEST(FrameTimes, NothingIsPrintedWithoutTheVariableOrWithZero)
{
    for (const std::string setting : {"", "VORN_FRAME_TIMES=0", "VORN_FRAME_TIMES="}) {
        TempDir dir;
        dir.write("scene.vnl", kScene);
        ProgramRun run = RunWith(setting, "\"scene.vnl\" LOAD 1.0 PLAY", dir);
        ASSERT_EQ(run.status, 0) << setting << run.out << run.err;
        EXPECT_EQ(run.err.find("evaluation"), std::string::npos) << setting << run.err;
    }
}

}  // namespace
