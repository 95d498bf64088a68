// Long picture names as a user meets them: a picture or frame name longer
// than the settings' name field is refused whole before anything is
// written, never cut to the name of some other file; a legal name of up to
// 255 characters is written, its temporary beside it fitting too.
#include "tests/support/ball_scene.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A material whose colour formula does not parse, laid on the ball: the
// picture stops after its file was opened.
const std::string kBrokenMaterial =
    "\"bad\" 0 0 0 0 0 75 0 100 0 0 0 0 2 0 1 1 0.0 0.0 1.0 1.0 \"\" \"\" 0 0 0 255 0 0\n"
    "0 \"\" 0.0 0.0  0 \"\" 0.0 0.0  0 \"\" 0.0 0.0  1 \"R = (255\" 0.0 0.0  0 \"\" 0.0 0.0 \"C\" MAT_CREATE DROP\n"
    "0.0 0.0 0.0  1.0 0 0  0 1.0 0  0 0 1.0  255 255 255 255 \"map\" 2048 \"C\" \"bad\" \"SMAT\" C_ELLIPSOID DROP\n";

// Every file under the directory but the scripts, as paths relative to it.
std::vector<std::string> FilesIn(const std::string &dir)
{
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file() && entry.path().extension() != ".vnl")
            found.push_back(std::filesystem::relative(entry.path(), dir).string());
    std::sort(found.begin(), found.end());
    return found;
}

TEST(PictureNames, ANameLongerThanItsFieldIsRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    // Two directories of 100 characters, so the whole path is legal and
    // its first 255 characters name a file in them.
    const std::string folders = std::string(100, 'd') + "/" + std::string(100, 'e');
    std::filesystem::create_directories(dir.file(folders));
    const std::string longPath = folders + "/" + std::string(61, 'p') + ".tga";  // 267 characters
    const std::string base = std::string(254, 'x');
    const struct {
        const char *what;
        std::string script;
        std::string named;  // the name the message gives
        bool render;        // a RENDER, whose failure gives the usual statuses
    } cases[] = {
        {"a RENDER to a path of 267 characters", BallSceneScript(longPath, 2, "RENDER"), longPath, true},
        {"a RENDER to a name of 256 characters", BallSceneScript(std::string(252, 'n') + ".bmp", 4, "RENDER"),
         std::string(252, 'n') + ".bmp", true},
        {"a RENDER in the IFF format", BallSceneScript(longPath, 1, "RENDER"), longPath, true},
        {"a PLAY of ten frames under a base name of 254 characters", BallSceneScript(base, 6, "0.225 PLAY"),
         base + "000.pic", false},
        {"a PLAY whose name is cut by the format itself", BallSceneScript(std::string(250, 'y'), 2, "0.225 PLAY"),
         std::string(250, 'y') + "000.pic", false},
    };
    for (const auto &c : cases) {
        dir.write("scene.vnl", c.script);
        const std::string said = "Cannot write picture " + c.named + ": File name too long";
        const ProgramRun direct = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
        EXPECT_NE(direct.err.find(said), std::string::npos) << c.what << direct.err;
        EXPECT_NE(direct.status, 0) << c.what;
        EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{}) << c.what;
        if (!c.render)
            continue;
        EXPECT_EQ(direct.status, 2) << c.what;
        const ProgramRun queued = RunProgram({"-r", "scene.vnl"}, "", dir.path());
        EXPECT_EQ(queued.status, 7) << c.what;
        EXPECT_NE(queued.err.find(said), std::string::npos) << c.what << queued.err;
        EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{}) << c.what;
    }
}

TEST(PictureNames, ANameOfUpTo255CharactersIsWrittenWithATemporaryThatFits)
{
    TempDir dir;
    const struct {
        int length;
        int format;
        const char *extension;
    } cases[] = {
        {248, 2, ".tga"}, {249, 2, ".tga"}, {250, 6, ".ppm"}, {254, 4, ".bmp"}, {255, 2, ".tga"},
        {255, 1, ".iff"}, {255, 7, ".bmp"}, {255, 8, ".pcx"}, {255, 9, ".jpg"}, {255, 6, ".ppm"},
    };
    for (const auto &c : cases) {
        const std::string name = std::string(c.length - 4, 'n') + c.extension;
        const std::string what = std::to_string(c.length) + " characters in format " + std::to_string(c.format);
        dir.write("scene.vnl", BallSceneScript(name, c.format, "RENDER"));
        const ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
        EXPECT_EQ(run.status, 0) << what << run.err;
        EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{name}) << what << run.err;
        std::filesystem::remove(dir.file(name));
    }
    // An unfinished picture of a 255-character name is kept under the
    // temporary name its message gives, beside it.
    const std::string name = std::string(251, 'k') + ".tga";
    dir.write("scene.vnl", BallSceneScript(name, 2, "RENDER", kBrokenMaterial));
    const ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
    EXPECT_NE(run.status, 0);
    const std::vector<std::string> left = FilesIn(dir.path());
    ASSERT_EQ(left.size(), 1u) << run.err;
    EXPECT_LE(left[0].size(), 255u);
    EXPECT_EQ(left[0].compare(0, 200, name, 0, 200), 0) << left[0];
    EXPECT_NE(run.err.find("Incomplete picture kept as " + left[0]), std::string::npos) << run.err;
}

}  // namespace
