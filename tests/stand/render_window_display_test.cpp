// Renders started from the main window on a real display (a private Xvfb
// server, the FLTK backend): "Cancel" clicked through the X server while a
// picture is traced, in this process with the engine of the scene tests;
// then the program itself, ended by a stop signal and by the loss of its
// display during a render. Each time the old picture stays whole and the
// user learns where the incomplete one went. Skipped when Xvfb or
// ImageMagick's import is not installed.
#include "platform/ui/ui.h"
#include "stand/file_queue.h"
#include "stand/main_window.h"
#include "stand/progress.h"
#include "tests/support/display_server.h"
#include "tests/support/scene_fixture.h"

#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *kTitle = "Vorn Stand Alone Rendering Engine";
constexpr const char *kOldPicture = "the picture of an earlier render";

// A scene that takes seconds to trace: 1,200 small balls under a lamp,
// 1600 x 1200 with 2 x 2 supersampling, written as a Targa file.
std::string SlowScene(const std::string &picture)
{
    return "\"\" \"\" \"" + picture +
           "\"\n"
           "4 2 2 64 2 524296 1.0\n"
           "1600 1200 0 0 1600 1200 2 2 1 1 0 3 50\n"
           "50 50 50 0   30 40 80 0   0 0 0 0   0 0 0 0   0 0 0 0\n"
           "1 0 1 RSPEC\n"
           "2 \"balls\" 0 \"C\" C_LEVEL DROP\n"
           ": BALLS 30 0 DO 40 0 DO\n"
           "  I I>F 0.05 F* 1.0 F-  J I>F 0.05 F* 0.75 F-  0.0\n"
           "  0.022 0.0 0.0  0.0 0.022 0.0  0.0 0.0 0.022\n"
           "  220 60 40 255 \"ball\" 0 \"C\" C_ELLIPSOID DROP LOOP LOOP ;\n"
           "BALLS\n"
           "-4.0 5.0 8.0  255 255 255 255 \"lamp\" 8 \"C\" 50 \"ILBR\" C_OFFSET DROP\n";
}

// Waits until the writer has made its temporary beside the picture.
bool WaitForTemporary(const std::string &picture, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (!TemporariesBeside(picture).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void IgnoreRequest(const char *, const char *) {}

// The engine in this process on the shared display, with its main window
// and a slow scene queued.
class RenderFromTheWindow : public SceneScript {
protected:
    void SetUp() override
    {
        SceneScript::SetUp();
        display_ = SharedDisplay();
        if (display_.empty())
            GTEST_SKIP() << "Xvfb or import is not installed, or Xvfb did not start";
        ASSERT_TRUE(OpenDisplayBackend(display_));
        // A report would be a box no one answers.
        VnSetRequestHandler(IgnoreRequest);
        ASSERT_EQ(CreateMainWindow(), 1);
        WinShowWindow(MainWindow());
        picture_ = dir_.file("slow.tga");
        dir_.write("slow.tga", kOldPicture);
        dir_.write("slow.vnl", SlowScene(picture_));
        ASSERT_EQ(QueueFile(dir_.file("slow.vnl").c_str(), ACTION_RENDER), 1);
        WinSendMessage(MainWindow(), MSG_REFRESH_QUEUE);
        ASSERT_TRUE(WinTestSelect(Control(IDC_QUEUE), 0));
        PumpFor(200);
    }

    void TearDown() override
    {
        if (MainWindow() != WinHandle::None)
            WinDestroyWindow(MainWindow());
        WinReset();
        SceneScript::TearDown();
    }

    static WinHandle Control(int id) { return WinGetControl(MainWindow(), id); }

    // Clicks "Render"; a user clicks "Cancel" once the picture is being
    // written. The user is another process with its own connection to the
    // server, as a person's clicks come from outside.
    void RenderAndCancel()
    {
        WinRect cancel = WinGetWindowRect(Control(IDC_CANCEL));
        const pid_t user = fork();
        ASSERT_GE(user, 0);
        if (user == 0) {
            bool clicked = WaitForTemporary(picture_, 120000) &&
                           ClickWindow(display_, kTitle, (cancel.left + cancel.right) / 2,
                                       (cancel.top + cancel.bottom) / 2);
            _exit(clicked ? 0 : 1);
        }
        WinSendMessage(MainWindow(), WinMsgCommand, IDC_RENDER);
        int status = 0;
        ASSERT_EQ(waitpid(user, &status, 0), user);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the click on Cancel was not made";
    }

    std::string display_;
    TempDir dir_;
    std::string picture_;
};

TEST_F(RenderFromTheWindow, AfterCancelTheStatusLineSaysWhereTheIncompletePictureWent)
{
    RenderAndCancel();
    std::vector<std::string> kept = TemporariesBeside(picture_);
    ASSERT_EQ(kept.size(), 1u) << "the incomplete picture is kept under its temporary name";
    EXPECT_EQ(ReadFileText(picture_), kOldPicture);
    EXPECT_EQ(WinGetText(Control(IDC_STATUS)), "Render cancelled. Incomplete picture kept as " + kept[0]);
    // Nothing runs: the buttons are back, "Cancel" is not.
    EXPECT_TRUE(WinIsEnabled(Control(IDC_RENDER)));
    EXPECT_FALSE(WinIsEnabled(Control(IDC_CANCEL)));
}

TEST_F(RenderFromTheWindow, ACancelledRenderShowsNoTimeLeftAndNoTotal)
{
    RenderAndCancel();
    EXPECT_NE(WinGetText(Control(IDC_TIME_USED)), "");
    EXPECT_EQ(WinGetText(Control(IDC_TIME_LEFT)), "");
    EXPECT_EQ(WinGetText(Control(IDC_TIME_TOTAL)), "");
    // The bar is empty: one light grey fill and no percent.
    std::vector<WinPaintOp> bar = WinPaintOps(Control(IDC_PROGRESS));
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_EQ(bar[0].kind, WinPaintOp::Fill);
    EXPECT_EQ(bar[0].r, 192);
}

// The program itself, rendering the slow scene on the display.
class RenderingProgramOnADisplay : public DisplayTest {
protected:
    pid_t Start(const std::string &display)
    {
        picture_ = dir.file("slow.tga");
        dir.write("slow.tga", kOldPicture);
        dir.write("slow.vnl", SlowScene(picture_));
        return StartProgramOnDisplay(display, {dir.file("slow.vnl")}, dir.file("out.txt"), dir.file("err.txt"));
    }

    std::string picture_;
};

TEST_F(RenderingProgramOnADisplay, AStopSignalDuringARenderSaysWhereTheIncompletePictureWent)
{
    pid_t pid = Start(display());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForTemporary(picture_, 120000)) << "the picture was never started";
    kill(pid, SIGTERM);
    int signal = 0;
    EXPECT_EQ(WaitForProgram(pid, 60000, &signal), -1);
    EXPECT_EQ(signal, SIGTERM) << "the program ends by the signal";
    std::vector<std::string> kept = TemporariesBeside(picture_);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadFileText(picture_), kOldPicture);
    std::string err = ReadFileText(dir.file("err.txt"));
    EXPECT_NE(err.find("Incomplete picture kept as " + kept[0]), std::string::npos) << err;
}

TEST_F(RenderingProgramOnADisplay, ALostDisplayEndsTheRenderWithItsOwnStatusAndRemovesTheTemporary)
{
    Xvfb own;
    ASSERT_TRUE(own.Start(FindProgram("Xvfb")));
    pid_t pid = Start(own.display());
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForTemporary(picture_, 120000)) << "the picture was never started";
    own.Stop();
    EXPECT_EQ(WaitForProgram(pid, 60000), 8);
    EXPECT_TRUE(TemporariesBeside(picture_).empty());
    EXPECT_EQ(ReadFileText(picture_), kOldPicture);
    std::string err = ReadFileText(dir.file("err.txt"));
    EXPECT_NE(err.find("Connection to the display lost: picture " + picture_ + " not made, the incomplete one removed"),
              std::string::npos)
        << err;
}

}  // namespace
