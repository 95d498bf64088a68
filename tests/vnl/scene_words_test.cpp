// The shell's project, render and scene words as a script meets them:
// RSPEC sets every field of the render settings and refuses values the
// render cannot work with; RENDER and PLAY without a scene, and a picture
// that cannot be made, fail the text; FIL_LOAD fills the scene from a
// project and a failed load stops the text.
#include "tests/support/scene_fixture.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "model/material.h"
#include "model/object_tree.h"
#include "model/project_write.h"
#include "model/render_settings.h"
#include "stand/render_picture.h"
#include "stand/scene_view.h"
#include "tests/support/run_program.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Removes the incomplete pictures kept beside `name` in the working
// directory; how many there were.
size_t RemoveKept(const std::string &name)
{
    const std::vector<std::string> kept = TemporariesBeside(name);
    for (const std::string &k : kept)
        std::remove(k.c_str());
    return kept.size();
}

// The 46 items of RSPEC with a distinct value for each field.
std::string RspecText(const std::string &sizes = "320 200 10 20 300 180 2 3 7 8 9 10 11", int antiAlias = 5,
                      int patch = 4)
{
    std::string colours;
    for (int i = 1; i <= 20; ++i)
        colours += " " + std::to_string(i);
    return "\"bg%03d.iff\" \"env.iff\" \"out.pic\" 3 6 4 99 " + std::to_string(antiAlias) + " 4242 1.25 " + sizes +
           colours + " 77 " + std::to_string(patch) + " 12 RSPEC";
}

using SceneWords = SceneScript;

TEST_F(SceneWords, RspecSetsEveryFieldAndLeavesTheCameraAlone)
{
    RenderSettings *s = rs();
    s->cameraPos = {1, 2, 3};
    s->dofRange = 0.5;
    ASSERT_EQ(Run(RspecText()), 1) << out;
    EXPECT_EQ(VnlItemCount(ctx), 0);
    EXPECT_STREQ(s->backgroundName, "bg%03d.iff");
    EXPECT_STREQ(s->envMapName, "env.iff");
    EXPECT_STREQ(s->outputName, "out.pic");
    EXPECT_EQ(s->renderMode, 3);
    EXPECT_EQ(s->outputFormat, 6);
    EXPECT_EQ(s->ditherMode, 4);
    EXPECT_EQ(s->ditherAmount, 99);
    EXPECT_EQ(s->antiAlias, 5);
    EXPECT_EQ(s->flags, 4242u);
    EXPECT_DOUBLE_EQ(s->pixelAspect, 1.25);
    const int16_t sizes[13] = {s->width,  s->height, s->windowX, s->windowY,      s->windowW,
                               s->windowH, s->scaleX, s->scaleY,  s->spare1,       s->spare2,
                               s->lightSamples, s->reflectDepth, s->viewLight};
    const int16_t expected[13] = {320, 200, 10, 20, 300, 180, 2, 3, 7, 8, 9, 10, 11};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(sizes[i], expected[i]) << "size field " << i;
    const uint8_t *colours[5] = {s->ambientColour, s->backColour, s->gradientColour, s->skyColour1, s->skyColour2};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(colours[i][k], 4 * i + k + 1) << "colour " << i << " byte " << k;
    EXPECT_EQ(s->overflowSpread, 77);
    EXPECT_EQ(s->patchQuality, 4);
    EXPECT_EQ(s->mediumSteps, 12);
    EXPECT_DOUBLE_EQ(s->cameraPos.y, 2.0);
    EXPECT_DOUBLE_EQ(s->dofRange, 0.5);
}

TEST_F(SceneWords, RspecRefusesValuesTheRenderShiftsOrDividesBy)
{
    const struct {
        std::string sizes;
        int antiAlias, patch;
    } cases[] = {
        {"320 200 10 20 300 180 2 3 7 8 9 10 11", 40, 4},   // anti-alias shift
        {"320 200 10 20 300 180 2 3 7 8 9 10 11", -1, 4},
        {"320 200 10 20 300 180 2 3 7 8 9 10 11", 5, 31},   // patch quality shift
        {"0 200 0 0 0 180 2 3 7 8 9 10 11", 5, 4},          // no width
        {"320 -5 10 20 300 180 2 3 7 8 9 10 11", 5, 4},
        {"70000 200 10 20 300 180 2 3 7 8 9 10 11", 5, 4},  // beyond 16 bits
        {"320 200 10 20 400 180 2 3 7 8 9 10 11", 5, 4},    // window wider than the picture
        {"320 200 330 20 300 180 2 3 7 8 9 10 11", 5, 4},
        {"320 200 10 20 300 180 0 3 7 8 9 10 11", 5, 4},    // scaler factor 0
    };
    for (const auto &c : cases) {
        std::string text = RspecText(c.sizes, c.antiAlias, c.patch);
        EXPECT_EQ(Run(text), 0) << text;
        EXPECT_TRUE(Reported(2280)) << text << "\n" << out;
        EXPECT_STREQ(rs()->outputName, "noname.pic") << "nothing is set: " << text;
        EXPECT_EQ(rs()->width, 640);
    }
}

TEST_F(SceneWords, RenderAndPlayWithoutASceneFailTheText)
{
    for (const char *text : {"RENDER 5 .", "1.0 PLAY 5 ."}) {
        EXPECT_EQ(Run(text), 0) << text;
        EXPECT_TRUE(Reported(2018)) << text << "\n" << out;
        EXPECT_EQ(out.find("5 \n"), std::string::npos) << text;
    }
}

TEST_F(SceneWords, AFailedPictureFailsRenderAndSetsTheAbortFlag)
{
    ASSERT_EQ(Run("0 \"root\" 0 \"C\" C_LEVEL DROP 0.0 0.0 0.0 0 0 0 0 \"p\" 0 \"C\" C_OFFSET DROP"), 1) << out;
    rs()->outputFormat = 0;
    rs()->antiAlias = 99;  // refused by the set-up
    rs()->windowW = 10;
    RemoveKept("noname.pic");
    EXPECT_EQ(Run("RENDER 5 ."), 0);
    EXPECT_TRUE(Reported(2038)) << out;
    EXPECT_EQ(RenderAbortSet(), 1);
    // The picture's set-up ran: code 0 became a BMP file, written whole.
    EXPECT_EQ(rs()->outputFormat, 4);
    EXPECT_EQ(rs()->outputClass, 164);
    EXPECT_EQ(rs()->windowW, 640);
    EXPECT_STREQ(rs()->fileName, "noname.pic");
    EXPECT_NE(rs()->outputObject, nullptr);
    EXPECT_EQ(root()->child->next, nullptr) << "the scene copy is not left in the scene";
    // Refused before the writer opened: nothing was written at all.
    EXPECT_EQ(RemoveKept("noname.pic"), 0u);
}

TEST_F(SceneWords, PlayNumbersTheOutputNameOnlyWhileItRuns)
{
    ASSERT_EQ(Run("0 \"root\" 0 \"C\" C_LEVEL DROP"), 1);
    rs()->antiAlias = 99;  // the picture fails, which ends PLAY
    std::strcpy(rs()->outputName, "");
    // The evaluation before the picture takes the frame number from the time.
    gp()->time = 7.0 / 39.0;
    RemoveKept("noname007.pic");
    EXPECT_EQ(Run("1.0 PLAY"), 0);
    EXPECT_EQ(gp()->currentfrm, 7);
    EXPECT_STREQ(rs()->fileName, "noname007.pic");
    EXPECT_EQ(gp()->flags & GP_NUMBERED_NAMES, 0u);
    EXPECT_DOUBLE_EQ(gp()->endtime, 1.0);
    EXPECT_EQ(RemoveKept("noname007.pic"), 0u);
}

TEST_F(SceneWords, ForgetAndInheritConsumeTheirArgument)
{
    ASSERT_EQ(Run("1 2 INHERIT . FORGET DUP 3 ."), 1) << out;
    EXPECT_EQ(out, "1 \n3 \n");
    ASSERT_EQ(Run("FORGET"), 1) << "at the end of a text it takes nothing";
    EXPECT_EQ(Run("INHERIT"), 0);
    EXPECT_TRUE(Reported(2130));
}

class ProjectLoad : public SceneScript {
protected:
    TempDir dir;
    std::string Save()
    {
        std::string path = dir.file("scene.prj");
        FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        EXPECT_EQ(SaveProjectFile(f), 1);
        std::fclose(f);
        return path;
    }
    static std::string Load(const std::string &path) { return "\"" + path + "\" 536870911 536870911 FIL_LOAD"; }
};

TEST_F(ProjectLoad, FilLoadFillsTheSceneAScriptSaved)
{
    // Levels of kind 2, the kind project files hold (kind 0 is written
    // through the class system, whose stream form the reader does not take
    // back).
    ASSERT_EQ(Run("2 \"root\" 0 \"C\" C_LEVEL DROP "
                  "1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0 0.0 0.0 1.0 9 8 7 6 \"box\" 0 \"C\" C_CUBE DROP "
                  "2 \"inner\" 0 \"C\" C_LEVEL DROP 0.0 0.0 5.0 0 0 0 0 \"aim\" 0 \"C\" C_AIMPOINT DROP"),
              1)
        << out;
    ASSERT_NE(Int("\"mat\" 50 50 50 50 50 50 0 100 0 0 0 25 2 0 0 0 0.0 0.0 1.0 1.0 \"\" \"\" 1 2 3 4 20 0 "
                  "0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 \"C\" MAT_CREATE"),
              0)
        << out;
    std::string path = Save();
    SceneClear();
    ASSERT_EQ(root(), nullptr);
    ASSERT_EQ(Run(Load(path)), 1) << out << ShownText();
    ASSERT_NE(root(), nullptr);
    ObjectNode *box = ObjFind("/root/box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->type, TypeId(ObjectType::Cube));
    EXPECT_EQ(box->prim->r, 9);
    EXPECT_NE(ObjFind("/root/inner/aim"), nullptr);
    EXPECT_NE(FindMaterial("mat"), nullptr);
    ASSERT_EQ(Run("\"/root/box\" O_FIND O_GETNEXT O_GETSUB O_GETROOT O_GETSUB O_GETNEXT O_GETSUB = ."), 1);
    EXPECT_EQ(out, "1 \n");
}

TEST_F(ProjectLoad, AFailedLoadStopsTheText)
{
    EXPECT_EQ(Run(Load(dir.file("missing.prj")) + " 5 ."), 0);
    EXPECT_TRUE(Reported(2066)) << out;
    EXPECT_EQ(out.find("5 \n"), std::string::npos);
    dir.write("short.prj", std::string("FORM\0\0\0\x40VORNQVRS", 16));
    EXPECT_EQ(Run(Load(dir.file("short.prj")) + " RENDER"), 0);
    EXPECT_FALSE(Reported(2018)) << "RENDER does not run after the failed load";
}

}  // namespace
