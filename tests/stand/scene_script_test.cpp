// Scenes as a user builds them with the program: a script that creates
// objects, walks them with the O_ words, reads their fields with EVAL and
// prints what it finds; a queued script writes its picture; queued scripts
// whose picture cannot be made, and a project that does not load, fail
// their entry with the reason on standard error.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdio>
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

}  // namespace
