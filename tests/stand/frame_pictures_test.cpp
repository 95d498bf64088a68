// The frame's names and pictures, and the camera from the view objects of a
// scene a script builds.
#include "tests/support/picture_files.h"
#include "tests/support/scene_fixture.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "pictures/picture.h"
#include "platform/kernel/kernel.h"
#include "model/material.h"
#include "model/render_settings.h"
#include "stand/frame_pictures.h"
#include "stand/scene_view.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

TEST(FramePictureIndex, BackAndForthRunsUpAndDownAgain)
{
    std::string shown;
    for (int frame = 0; frame < 10; ++frame) {
        // The count goes in by pointer and can be changed by the call, so each frame starts from a
        // fresh 4. The cycle is 8 frames long: 0 to 3, then 3 to 0, so frame 8 shows 0 again and
        // frame 9 shows 1.
        double b = 4;
        shown += std::to_string(FramePictureIndex(3, 0, &b, frame)) + " ";
    }
    EXPECT_EQ(shown, "0 1 2 3 3 2 1 0 0 1 ");
}

TEST(FramePictureIndex, CountsBelowOneNeverDivideByZero)
{
    for (double count : {0.0, 0.5, 0.999}) {
        double b = count;
        // With the count below one, the result is the start plus the frame, 2 + 5 = 7.
        EXPECT_EQ(FramePictureIndex(3, 2, &b, 5), 7) << count;
        b = count;
        EXPECT_EQ(FramePictureIndex(0, 2, &b, 5), 0) << count;
        EXPECT_EQ(b, 1.0) << "a cycle below 1 becomes 1";
    }
    double b = 3;
    // Start 1, count 3 and frame 7 give 2, which agrees with 1 + 7 mod 3.
    EXPECT_EQ(FramePictureIndex(4, 1, &b, 7), 2);
    b = -1;
    // The smallest int divided by -1 does not fit an int, so this start and count are the pair
    // that would overflow a plain division. The index expected is 0, not a negative number.
    EXPECT_EQ(FramePictureIndex(3, -2147483648.0, &b, 0), 0) << "no overflow at the ends of the range";
}

using FrameNames = SceneScript;

TEST_F(FrameNames, NumberedOnlyWhilePlayAndFromTheBaseNameForOtherFormats)
{
    char name[256];
    std::strcpy(rs()->outputName, "shot");
    rs()->outputFormat = 2;
    FrameOutputName(name, sizeof name, rs(), 4);
    // Without GP_NUMBERED_NAMES the name is passed on as it is, with neither frame number nor
    // extension.
    EXPECT_STREQ(name, "shot");
    gp()->flags |= GP_NUMBERED_NAMES;
    FrameOutputName(name, sizeof name, rs(), 4);
    EXPECT_STREQ(name, "shot004.pic");
    rs()->outputFormat = 3;
    std::strcpy(gp()->scrfilename, "screen");
    FrameOutputName(name, sizeof name, rs(), 4);
    // Format 3 takes its base from scrfilename, although outputName still holds "shot".
    EXPECT_STREQ(name, "screen004.pic");
    // A format from a project with conversions nobody supplies is text.
    std::memcpy(gp()->format, "%s%s%n%d", 9);
    rs()->outputFormat = 1;
    FrameOutputName(name, sizeof name, rs(), 4);
    // The first %s takes the name and %d the frame, 4. The second %s and the %n come out as plain
    // text, so no argument is read or written that was never passed.
    EXPECT_STREQ(name, "shot%s%n4");
    EXPECT_EQ(IsFileOutputFormat(0), 0);
    EXPECT_EQ(IsFileOutputFormat(9), 1);
}

TEST_F(FrameNames, MaterialPictureNumbersFollowTheFrame)
{
    // The last group before "C" drives the picture number: type 3, an empty formula, 0.0 as the
    // start and 4.0 as the count. No picture file is named, so the load below needs nothing from
    // disk.
    ASSERT_NE(Int("\"m\" 50 50 50 50 50 50 0 100 0 0 0 25 2 0 0 0 0.0 0.0 1.0 1.0 \"\" \"\" 1 2 3 4 20 0 "
                  "0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 3 \"\" 0.0 4.0 \"C\" MAT_CREATE"),
              0)
        << out;
    gp()->currentfrm = 5;
    EXPECT_EQ(LoadFramePictures(rs()), 1);
    // A successful load raises the count and ReleaseFramePictures takes it back, so the two calls
    // must be paired.
    EXPECT_EQ(g_vorn->framePictureCount, 1);
    EXPECT_EQ(FindMaterial("m")->picNumber, 2) << "frame 5 of 0 1 2 3 3 2 1 0";
    ReleaseFramePictures();
    EXPECT_EQ(g_vorn->framePictureCount, 0);
}

TEST_F(FrameNames, AFormulaChannelSetsThePictureNumberThroughI)
{
    // The last group is now type 1 with a formula, a = 2.0 and b = 3.0. F is the current frame, so
    // frame 5 gives i = 2 + 3 * 5 = 17.
    ASSERT_NE(Int("\"m\" 50 50 50 50 50 50 0 100 0 0 0 25 2 0 0 0 0.0 0.0 1.0 1.0 \"\" \"\" 1 2 3 4 20 0 "
                  "0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 0 \"\" 0.0 0.0 1 \"i = a + b * F\" 2.0 3.0 \"C\" "
                  "MAT_CREATE"),
              0)
        << out;
    gp()->currentfrm = 5;
    EXPECT_EQ(LoadFramePictures(rs()), 1);
    ReleaseFramePictures();
    // The number is read after the release: releasing the pictures leaves it in the material.
    EXPECT_EQ(FindMaterial("m")->picNumber, 17);
}

TEST_F(FrameNames, ANeededPictureThatIsNotLoadedFailsTheFrame)
{
    std::strcpy(rs()->backgroundName, "sky%02d.iff");
    rs()->flags |= RS_BACKGROUND_PICTURE;
    EXPECT_EQ(LoadFramePictures(rs()), 0);
    // A failed load leaves the count at 0, so it needs no release.
    EXPECT_EQ(g_vorn->framePictureCount, 0);
    rs()->backgroundName[0] = '\0';
    EXPECT_EQ(LoadFramePictures(rs()), 1) << "an empty name needs nothing";
    ReleaseFramePictures();
}

// Counts the pictures in the engine's list. The list ends in a node whose succ is null and which
// is no picture, so the loop stops there without counting it.
int LoadedPictures()
{
    int n = 0;
    for (VnNode *node = g_vorn->pictures.head; node->succ; node = node->succ)
        ++n;
    return n;
}

TEST_F(FrameNames, UsersShareAPictureAndTheNextFrameFreesWhatItNoLongerNeeds)
{
    TempDir dir;
    WritePpmFile(dir.file("a.ppm"), GradientPicture(4, 3));
    WritePpmFile(dir.file("b.ppm"), GradientPicture(2, 2));
    const std::string a = dir.file("a.ppm"), b = dir.file("b.ppm");
    std::snprintf(rs()->backgroundName, sizeof rs()->backgroundName, "%s", a.c_str());
    std::snprintf(rs()->envMapName, sizeof rs()->envMapName, "%s", a.c_str());
    rs()->flags |= RS_BACKGROUND_PICTURE | RS_ENV_MAP;
    ASSERT_EQ(LoadFramePictures(rs()), 1) << ShownText();
    ReleaseFramePictures();
    // The release does not free the picture: it stays in the list for the next frame to use again.
    EXPECT_EQ(LoadedPictures(), 1) << "the background and the environment share one picture";
    Picture *first = FindPicture(a.c_str());
    ASSERT_NE(first, nullptr);
    // Two settings name the picture, yet inUse reads 1 after the release, so it cannot be taken as
    // the number of settings that use it.
    EXPECT_EQ(first->inUse, 1u);

    // The next frame needs b only: a goes.
    std::snprintf(rs()->backgroundName, sizeof rs()->backgroundName, "%s", b.c_str());
    // The environment must let go of a as well, or a would still be needed. RS_ENV_MAP stays set,
    // and an empty name asks for nothing.
    rs()->envMapName[0] = '\0';
    ASSERT_EQ(LoadFramePictures(rs()), 1) << ShownText();
    ReleaseFramePictures();
    EXPECT_EQ(LoadedPictures(), 1);
    EXPECT_EQ(FindPicture(a.c_str()), nullptr);
    EXPECT_NE(FindPicture(b.c_str()), nullptr);

    // Inside an enclosing picture nothing is freed.
    g_vorn->framePictureCount = 1;
    std::snprintf(rs()->backgroundName, sizeof rs()->backgroundName, "%s", a.c_str());
    ASSERT_EQ(LoadFramePictures(rs()), 1) << ShownText();
    // The count was 1 before this load, so b stays beside a although no setting names it any more.
    EXPECT_EQ(LoadedPictures(), 2);
    ReleaseFramePictures();
    // The 1 was put there by hand with no load behind it, so it is also taken back by hand.
    g_vorn->framePictureCount = 0;
}

TEST_F(FrameNames, AFrameNumberedPictureFoundInATextureSubdirectoryIsListedUnderItsName)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("tex/sky"));
    WritePpmFile(dir.file("tex/sky/bg3.ppm"), GradientPicture(3, 3));
    dir.write("vorn.ini", "[Paths]\nTexturesPaths=" + dir.file("tex") + "\n");
    // The search path has to be in place before the load. It names only tex, while the picture
    // lies one level down in tex/sky.
    KernelSetProfileFiles({dir.file("vorn.ini")});
    std::strcpy(rs()->backgroundName, "bg%d.ppm");
    rs()->flags |= RS_BACKGROUND_PICTURE;
    gp()->currentfrm = 3;
    EXPECT_EQ(LoadFramePictures(rs()), 1) << ShownText();
    ReleaseFramePictures();
    // The profile files are set for the whole process, so they are reset before later tests can
    // see this directory.
    KernelSetProfileFiles({});
    // The key is the name with the frame filled in, "bg%d.ppm" at frame 3, and not the path where
    // the file was found.
    Picture *p = FindPicture("bg3.ppm");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->fileName, "bg3.ppm");
}

// A scene with a root level already made, so that the scripts of the tests can add view objects to
// it. The base SetUp must run first, because Run needs its interpreter.
class ViewObjects : public SceneScript {
protected:
    void SetUp() override
    {
        SceneScript::SetUp();
        ASSERT_EQ(Run("2 \"root\" 0 \"C\" C_LEVEL DROP"), 1);
    }
};

TEST_F(ViewObjects, TheAimpointWithoutAWindowTagServesEveryView)
{
    std::strcpy(g_viewName, "front");
    // a1 is tied to the view "side" by its SWND tag and a2 has no tag. The view "front" therefore
    // skips a1 and gets a2, while "side" gets its own a1.
    ASSERT_EQ(Run("1.0 1.0 1.0 0 0 0 0 \"a1\" 0 \"C\" \"side\" \"SWND\" C_AIMPOINT DROP "
                  "2.0 2.0 2.0 0 0 0 0 \"a2\" 0 \"C\" C_AIMPOINT DROP"),
              1)
        << out;
    ObjectNode *aim = FindViewObject(37);
    ASSERT_NE(aim, nullptr);
    EXPECT_STREQ(aim->name, "a2");
    std::strcpy(g_viewName, "side");
    EXPECT_STREQ(FindViewObject(37)->name, "a1");
    // The scene holds aimpoints only, which are found under 37, so a search for 36 comes back
    // null.
    EXPECT_EQ(FindViewObject(36), nullptr);
}

TEST_F(ViewObjects, WithoutAViewpointTheSettingsKeepTheirCamera)
{
    // A scene without a viewpoint is no error: the call returns 1 and leaves the position and
    // focal factor alone.
    EXPECT_EQ(SetupViewFromObjects(nullptr), 1);
    EXPECT_DOUBLE_EQ(rs()->cameraPos.z, 10.0);
    EXPECT_DOUBLE_EQ(rs()->focalFactor, 4.0);
}

TEST_F(ViewObjects, TheViewpointPlacesTheCameraBetweenEyeAndTarget)
{
    // eye (0, 0, 10), target (0, 0, 8), up (0, 1, 0); view2 2.0, view0 0.5, view1 1.5
    ASSERT_EQ(Run("0.0 0.0 10.0 0.0 0.0 8.0 0.0 1.0 0.0 2.0 0.5 1.5 0 0 0 0 \"cam\" 0 \"C\" C_VIEWPOINT DROP"), 1)
        << out;
    EXPECT_EQ(SetupViewFromObjects(nullptr), 1);
    // Halfway between the eye at 10 and the target at 8. The focal factor below is view2 times 8,
    // 2.0 * 8 = 16.
    EXPECT_DOUBLE_EQ(rs()->cameraPos.z, 9.0);
    EXPECT_DOUBLE_EQ(rs()->focalFactor, 16.0);
    EXPECT_DOUBLE_EQ(rs()->dofBlur, 0.5);
    EXPECT_DOUBLE_EQ(rs()->dofRange, 1.5);
    // Looking down -z at the origin with y up: the horizontal axis is x.
    EXPECT_NEAR(std::fabs(rs()->cameraAxis.x), 1.0, 1e-9);
    // The view direction (0, 0, -1) crossed with up (0, 1, 0) gives (1, 0, 0). The check on x
    // above takes either sign.
    EXPECT_NEAR(rs()->cameraAxis.y, 0.0, 1e-9);
    rs()->flags |= RS_PARALLEL;
    // The second call starts again from the object's view2 and not from the stored 16, so the
    // result is 2.0.
    SetupViewFromObjects(nullptr);
    EXPECT_DOUBLE_EQ(rs()->focalFactor, 2.0) << "no factor 8 in parallel projection";
}

TEST_F(ViewObjects, SceneClearFreesTheTreeAndTheMaterialsAndUnpinsTheView)
{
    g_vorn->flags |= 8;
    SceneClear();
    EXPECT_EQ(root(), nullptr);
    // The current object lay in the freed tree, so the pointer must go with it.
    EXPECT_EQ(g_vorn->currentObject, nullptr);
    EXPECT_EQ(g_vorn->flags & 8u, 0u);
}

}  // namespace
