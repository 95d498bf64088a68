// Scenes as a user builds them with the program: a script that creates
// objects, walks them with the O_ words, reads their fields with EVAL and
// prints what it finds; a queued script writes its picture; queued scripts
// whose picture cannot be made, and a project that does not load, fail
// their entry with the reason on standard error; a play whose frames fail
// fails its text as a failed picture does.
#include "tests/support/project_bytes.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace {

const std::string kBanner = "Vorn Stand Alone Rendering Engine\n";

const char *kSceneScript =
    "2 \"root\" 0 \"C\" C_LEVEL DROP\n"
    "1.0 0.0 0.0  0.0 1.0 0.0  0.0 0.0 1.0  0.0 0.0 1.0  200 100 50 255 \"box\" 0 \"C\" C_CUBE DROP\n"
    "2 \"lamps\" 8 \"C\" C_LEVEL DROP\n"
    "0.0 5.0 0.0  255 255 255 255 \"lamp1\" 8 \"C\" 2.5 \"FSIZ\" C_OFFSET DROP\n"
    "0.0 6.0 0.0  255 255 255 255 \"lamp2\" 8 \"C\" C_OFFSET DROP\n"
    "\"/root\" O_FIND O_CURRENT DROP\n"
    "\"*1\" O_FINDWILD .\n"
    "\"lamps/lamp*\" O_FINDWILD DUP O_GETPAR \"/root/lamps\" O_FIND = . O_GETNEXT .\n"
    "O_GETNEXT \"/root/lamps/lamp2\" O_FIND = . .\n"
    "\"data(/root/box->g) + data(/root/lamps->type)\" EVAL F.\n"
    "\"/root/lamps/lamp1\" O_FIND \"FSIZ\" O_FINDTAG 0 = NOT .\n"
    "64 STRING path \"/root/lamps/lamp2\" O_FIND path O_MAKENAME path PUTS\n"
    ": SHOW 1 ; \"/root\" O_FIND & SHOW O_SCAN .\n"
    "\"/root/lamps/lamp2\" O_FIND 1 O_PROP F. F. F.\n";

class SceneScripts : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(SceneScripts, AScriptBuildsInspectsAndPrintsAScene)
{
    dir.write("scene.vnl", kSceneScript);
    ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(run.out, kBanner +
                           "0 \n"              // nothing directly below the root ends in 1
                           "1 \n0 \n"          // lamp2's parent, and lamp2 is last
                           "1 \n0 \n"          // lamp1's next is lamp2; the list ends in 0
                           "102.000000 \n"     // green 100 plus the level kind 2
                           "1 \n"              // the size tag was found
                           "/root/lamps/lamp2\n"
                           "1 \n"              // the walk went through
                           "0.000000 \n6.000000 \n0.000000 \n");
}

TEST_F(SceneScripts, RenderingAQueuedScriptWritesItsPicture)
{
    dir.write("scene.vnl", "2 \"root\" 0 \"C\" C_LEVEL DROP\n");
    ProgramRun run = RunProgram({"-r", "scene.vnl"}, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // The default settings: a Targa picture of 640 x 512 named noname.pic.
    const std::string picture = ReadFileText(dir.file("noname.pic"));
    EXPECT_EQ(picture.size(), 18u + 640u * 512u * 3u);
}

TEST_F(SceneScripts, EveryRenderModeAndProjectionWritesAWholePicture)
{
    // Render modes 0 (grey preview) to 5 (outlines), each under perspective
    // and under parallel projection (flag 32).
    for (const char *mode : {"0", "1", "2", "3", "4", "5"})
        for (const char *flags : {"0", "32"}) {
            dir.write("scene.vnl", std::string("\"\" \"\" \"pic.tga\" ") + mode + " 2 0 0 0 " + flags +
                                       " 1.0 32 24 0 0 32 24 1 1 1 1 0 3 50 "
                                       "0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0  1 0 1 RSPEC\n"
                                       "2 \"root\" 0 \"C\" C_LEVEL DROP\n"
                                       "0 0 0  0.1 0 0  0 0.1 0  0 0 0.1  255 255 255 255 \"b\" 0 \"C\" "
                                       "C_ELLIPSOID DROP\n");
            std::remove(dir.file("pic.tga").c_str());
            ProgramRun run = RunProgram({"-r", "scene.vnl"}, "", dir.path());
            EXPECT_EQ(run.status, 0) << mode << " " << flags << run.out << run.err;
            EXPECT_EQ(run.err.find("Rendering failed"), std::string::npos) << run.err;
            EXPECT_EQ(ReadFileText(dir.file("pic.tga")).size(), 18u + 32u * 24u * 3u) << mode << " " << flags;
        }
}

TEST_F(SceneScripts, RenderWithoutASceneFailsTheText)
{
    ProgramRun run = RunProgram({"-c", "RENDER"}, "", dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE((run.out + run.err).find("No scene to render"), std::string::npos) << run.out << run.err;
}

TEST_F(SceneScripts, AProjectThatDoesNotLoadIsNotRendered)
{
    dir.write("broken.prj", std::string("FORM\0\0\0\x40VORNQVRS", 16));
    ProgramRun run = RunProgram({"-r", "broken.prj"}, "", dir.path());
    EXPECT_EQ(run.status, 7) << run.out;
    EXPECT_EQ(run.err.find("Rendering failed"), std::string::npos) << run.err;
    EXPECT_EQ((run.out + run.err).find("No scene to render"), std::string::npos) << run.out << run.err;
}

// A script that makes an empty 8 x 6 Targa scene of `frames` frames named
// f000.tga, f001.tga, ... with `framecmd` run after each.
std::string PlayScene(int frames, const std::string &framecmd)
{
    return "\"\" \"\" \"f\" 2 2 0 0 0 8 1.0 8 6 0 0 8 6 1 1 1 1 0 3 50 "
           "0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0  1 0 1 RSPEC\n"
           "2 \"root\" 0 \"C\" C_LEVEL DROP\n" +
           std::to_string(frames) + " 0.0 \"f\" 0 \"%s%03d.tga\" \"\" \"" + framecmd + "\" 0 0 1.0 ASPEC\n";
}

// A project of an empty root level, the same 8 x 6 Targa settings and an
// animation of `frames` frames.
std::string PlayProject(int32_t frames)
{
    SettingsBytes settings;
    settings.background = "";
    settings.outputName = "f";
    settings.renderMode = 2;
    settings.outputFormat = 2;
    settings.antiAlias = 0;
    settings.flags = 8;
    const int16_t sizes[13] = {8, 6, 0, 0, 8, 6, 1, 1, 0, 0, 1, 3, 50};
    std::copy(std::begin(sizes), std::end(sizes), settings.sizes);
    Bytes root;
    root.text("root", 16).i8(0).i8(0).i16(2).i32(0).i32(0).i32(0);
    Bytes animation;
    animation.i32(frames).f64(0.0).text("f", 256).i32(0).text("%s%03d.tga", 11).text("", 138);
    animation.text("", 256).i8(0).i32(0).f64(0.0).i32(1).f64(1.0).zeros(96 * 4);
    Bytes file = Group("FORM", "VORN", VersionChunk("WIND", 3, 2, false)
                                           .add(Chunk("QOBJ", root))
                                           .add(Chunk("QREN", SettingsFields(settings, false)))
                                           .add(Chunk("QANI", animation)));
    return std::string(file.data.begin(), file.data.end());
}

// A play whose per-frame text fails, or whose frame count leaves no step
// to the next frame, stops after its first picture and fails its text:
// status 2 for -c and -i, 7 for a queued file.
TEST_F(SceneScripts, APlayWhoseFramesFailFailsItsText)
{
    dir.write("division.vnl", PlayScene(3, "1 0 /"));
    dir.write("noframes.vnl", PlayScene(0, ""));
    dir.write("zero.prj", PlayProject(0));
    dir.write("negative.prj", PlayProject(-1));
    const struct {
        std::vector<std::string> words;
        std::string input;
        int status;
        const char *shows;
    } cases[] = {
        {{"-c", "\"division.vnl\" LOAD 1.0 PLAY"}, "", 2, "Division by zero"},
        {{"-c", "\"noframes.vnl\" LOAD 1.0 PLAY"}, "", 2, "Frame count 0 is below 1"},
        {{"-i"}, "\"division.vnl\" LOAD 1.0 PLAY\n", 2, "Division by zero"},
        {{"-i"}, "\"noframes.vnl\" LOAD 1.0 PLAY\n", 2, "Frame count 0 is below 1"},
        {{"-p", "division.vnl"}, "", 7, "Division by zero"},
        {{"-p", "noframes.vnl"}, "", 7, "Frame count 0 is below 1"},
        {{"-p", "zero.prj"}, "", 7, "Frame count 0 is below 1"},
        {{"-p", "negative.prj"}, "", 7, "Frame count -1 is below 1"},
    };
    for (const auto &c : cases) {
        const std::string what = c.words.back() + " " + c.input;
        std::remove(dir.file("f000.tga").c_str());
        ProgramRun run = RunProgram(c.words, c.input, dir.path());
        EXPECT_EQ(run.status, c.status) << what << "\n" << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.shows), std::string::npos) << what << "\n" << run.out << run.err;
        EXPECT_EQ(ReadFileText(dir.file("f000.tga")).size(), 18u + 8u * 6u * 3u) << what;
        EXPECT_EQ(ReadFileText(dir.file("f001.tga")), "") << what;
    }
    // Frames that all succeed still end with status 0.
    dir.write("fine.vnl", PlayScene(3, "1 1 /"));
    ProgramRun run = RunProgram({"-p", "fine.vnl"}, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ReadFileText(dir.file("f002.tga")).size(), 18u + 8u * 6u * 3u);
}

}  // namespace
