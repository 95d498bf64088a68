// The main window on a real display: a private Xvfb server, the FLTK
// backend, a queued file on screen, a screenshot that must not be blank, and
// a close request sent through the X server as a window manager sends it.
// The program itself runs on it too and ends when its window is closed.
// Skipped when Xvfb or ImageMagick's import is not installed.
#include "platform/ui/ui.h"
#include "stand/file_queue.h"
#include "stand/main_window.h"
#include "stand/progress.h"
#include "tests/support/display_server.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using MainWindowOnADisplay = DisplayTest;

TEST_F(MainWindowOnADisplay, ShowsAQueuedFileAndClosesCleanly)
{
    ASSERT_TRUE(OpenDisplay());
    ASSERT_EQ(CreateMainWindow(), 1);
    WinShowWindow(MainWindow());
    WinSendMessage(MainWindow(), MSG_REFRESH_QUEUE);
    PumpFor(300);

    std::string empty = Screenshot("empty.rgb");
    ASSERT_EQ(empty.size(), 640u * 480u * 3u);
    // Not blank: the window's frame, buttons, labels and list are there.
    EXPECT_GE(DistinctColours(empty), 4u);

    std::string scene = dir.file("scene file.vnl");
    dir.write("scene file.vnl", "( a script )\n");
    ASSERT_EQ(QueueFile(scene.c_str(), ACTION_LOAD), 1);
    WinSendMessage(MainWindow(), MSG_REFRESH_QUEUE);
    PumpFor(300);
    EXPECT_EQ(WinListText(WinGetControl(MainWindow(), IDC_QUEUE), 0), scene);
    EXPECT_TRUE(WinIsEnabled(WinGetControl(MainWindow(), IDC_PROCESS_ALL)));
    std::string queued = Screenshot("queued.rgb");
    ASSERT_EQ(queued.size(), empty.size());
    // The path's line appeared in the list, and "Process All" came alive.
    EXPECT_GE(DifferingPixels(empty, queued), 50u);

    ASSERT_TRUE(SendCloseRequest(display(), "Vorn Stand Alone Rendering Engine"));
    for (int i = 0; i < 200 && MainWindow() != WinHandle::None; ++i)
        PumpFor(10);
    EXPECT_EQ(MainWindow(), WinHandle::None);
    WinMsg msg;
    EXPECT_EQ(WinGetMessage(&msg), 0);
    EXPECT_EQ(msg.wparam, 0u);
    EXPECT_EQ(QueueFirst(MainQueue()), nullptr);
    WinReset();
}

// The program itself on the display: it opens its window, works the queue
// off (the failing script stays in the list, its error in the status line,
// with no box to answer), and ends with status 0 when the window is closed.
TEST_F(MainWindowOnADisplay, TheProgramShowsItsQueueAndEndsWhenClosed)
{
    std::string script = dir.file("stays queued.vnl");
    dir.write("stays queued.vnl", "1 2 + .\nNOSUCHWORD\n");

    std::string outPath = dir.file("out.txt");
    pid_t pid = StartProgramOnDisplay(display(), {"-l", script}, outPath);
    ASSERT_GT(pid, 0);

    const char *title = "Vorn Stand Alone Rendering Engine";
    bool up = WaitForWindow(display(), title);
    ASSERT_TRUE(up) << "no window appeared";
    // The queue is worked off and drawn at once; wait until the screen
    // stops changing.
    std::string shot = SettledScreenshot("program.rgb");
    EXPECT_GE(DistinctColours(shot), 4u);

    ASSERT_TRUE(SendCloseRequest(display(), title));
    int status = WaitForProgram(pid, 5000);
    ASSERT_NE(status, -1) << "the program did not end after the close request";
    EXPECT_EQ(status, 0);
    std::string out = ReadFileText(outPath);
    EXPECT_EQ(("\n" + out).find("\n3 \n"), std::string::npos) << "status texts go to the window, not to standard output";
}

}  // namespace
