// The progress bar, the status line it rewrites and the time display.
#include "platform/ui/ui.h"
#include "stand/main_window.h"
#include "stand/progress.h"
#include "stand/status_display.h"

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// Stands in for the system time: a test moves g_now forward by hand, so elapsed times come out
// exact and no test has to wait.
time_t g_now = 0;
time_t FakeClock() { return g_now; }

// Each test gets a fresh headless main window. Text() and Bar() look controls up in that window,
// so they work only after SetUp() has created it; Bar() returns the paint operations recorded for
// the progress control.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WinInitHeadless();
        ASSERT_EQ(CreateMainWindow(), 1);
        WinShowWindow(MainWindow());
        g_now = 1000000;
        SetProgressClock(FakeClock);
    }
    void TearDown() override
    {
        SetProgressClock(nullptr);
        // Drops the pointer to the frame counter. A test may have passed the address of a local
        // variable, which no longer exists once its body has ended.
        SetPlaySpan(0, 0, nullptr);
        WinReset();
    }
    std::string Text(int id) { return WinGetText(WinGetControl(MainWindow(), id)); }
    std::vector<WinPaintOp> Bar() { return WinPaintOps(WinGetControl(MainWindow(), IDC_PROGRESS)); }
};

// One case: seconds gone and percent done, with the three texts expected. Hours are padded to
// three places. At 0 percent there is nothing to extrapolate from, so left and total stay empty.
struct Times {
    long elapsed;
    int percent;
    const char *used, *left, *total;
};

class TimeDisplay : public ProgressTest, public ::testing::WithParamInterface<Times> {};

TEST_P(TimeDisplay, ShowsUsedLeftAndTotal)
{
    const Times &c = GetParam();
    // The start must be noted before the clock moves, since the used time is the difference
    // between the two.
    StartTimer();
    g_now += c.elapsed;
    ProgressRecord *r = ProgressBegin(nullptr, nullptr);
    ProgressUpdate(nullptr, r, nullptr, c.percent);
    EXPECT_EQ(Text(IDC_TIME_USED), c.used);
    EXPECT_EQ(Text(IDC_TIME_LEFT), c.left);
    EXPECT_EQ(Text(IDC_TIME_TOTAL), c.total);
    ProgressEnd(nullptr, r);
}

// Total is elapsed * 100 / percent, and left is total minus elapsed: 100 s at 25 percent gives 400
// s in all and 300 s left. In the last case 46745 s at 75 percent gives 62326 s, the fraction
// dropped. The fourth case goes past 999 hours in all three texts.
INSTANTIATE_TEST_SUITE_P(Cases, TimeDisplay,
    ::testing::Values(Times{100, 25, "  0:01:40", "  0:05:00", "  0:06:40"},
                      Times{100, 0, "  0:01:40", "", ""},
                      Times{7, 100, "  0:00:07", "  0:00:00", "  0:00:07"},
                      Times{3600L * 1000 + 61, 50, "999:01:01", "999:01:01", "999:02:02"},
                      Times{3600L * 12 + 59 * 60 + 5, 75, " 12:59:05", "  4:19:41", " 17:18:46"}));

TEST(Duration, CapsTheHoursAt999WithTheTrueMinutesAndSeconds)
{
    char text[16];
    FormatDuration(3600L * 999, text);
    EXPECT_STREQ(text, "999:00:00");
    // 5000 hours are shown as 999, but 59:58 is kept rather than being capped along with them.
    FormatDuration(3600L * 5000 + 59 * 60 + 58, text);
    EXPECT_STREQ(text, "999:59:58");
    FormatDuration(59, text);
    EXPECT_STREQ(text, "  0:00:59");
}

TEST_F(ProgressTest, NoStartNotedShowsNoTimes)
{
    // StartTimer() is not called here, so even a percent above 0 gives no used time.
    ProgressRecord *r = ProgressBegin(nullptr, nullptr);
    ProgressUpdate(nullptr, r, nullptr, 40);
    EXPECT_EQ(Text(IDC_TIME_USED), "");
    ProgressEnd(nullptr, r);
}

TEST_F(ProgressTest, TheBarIsFilledToThePercentWithTheTextCentred)
{
    ProgressRecord *r = ProgressBegin(nullptr, "Rendering line %d%%");
    // A null text keeps the format given to ProgressBegin(), so the status line reads 50% from it.
    ProgressUpdate(nullptr, r, nullptr, 50);
    std::vector<WinPaintOp> ops = Bar();
    // Control of 280 x 24 pixels: inside 1..279 and 1..23.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, WinPaintOp::Fill);
    EXPECT_EQ(ops[0].r, 128);
    EXPECT_EQ(ops[0].rect.left, 1);
    // 278 * 50 / 100 = 139: the filled part ends at 139 and the rest starts at 140.
    EXPECT_EQ(ops[0].rect.right, 278 * 50 / 100);
    EXPECT_EQ(ops[1].r, 192);
    EXPECT_EQ(ops[1].rect.left, 278 * 50 / 100 + 1);
    EXPECT_EQ(ops[1].rect.right, 279);
    EXPECT_EQ(ops[2].kind, WinPaintOp::Text);
    EXPECT_EQ(ops[2].text, "50%");
    // Three characters of 7 pixels take 21, so the text starts at (279 - 21 - 1) / 2 = 128.
    EXPECT_EQ(ops[2].rect.left, (279 - 3 * 7 - 1) / 2);
    EXPECT_EQ(ops[2].rect.top, (22 - 16) / 2);
    EXPECT_EQ(Text(IDC_STATUS), "Rendering line 50%");

    ProgressEnd(nullptr, r);
    ops = Bar();
    // Ending the progress leaves a single background fill over the whole inner width, without a
    // text.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].r, 192);
    EXPECT_EQ(ops[0].rect.right - ops[0].rect.left, 278);
}

TEST_F(ProgressTest, ARepaintShowsTheLastStateAgainUnlessCancelled)
{
    ProgressRecord *r = ProgressBegin(nullptr, "Loading %d%%");
    ProgressUpdate(nullptr, r, nullptr, 30);
    ProgressEnd(nullptr, r);
    // ProgressEnd() has emptied the bar, so the three operations can only come from a state that
    // outlives the record.
    WinSendMessage(MainWindow(), WinMsgPaint);
    ASSERT_EQ(Bar().size(), 3u);
    EXPECT_EQ(Bar()[2].text, "30%");
    // Progress texts are not VNL output: nothing goes to standard output.
    testing::internal::CaptureStdout();
    WinSendMessage(MainWindow(), WinMsgPaint);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ProgressTest, ANewTextIsShownWithThePercent)
{
    ProgressRecord *r = ProgressBegin(nullptr, nullptr);
    ProgressUpdate(nullptr, r, nullptr, 20);
    // The percent is the same as before, so the new text alone has to bring the status line up to
    // date.
    ProgressUpdate(nullptr, r, "Loading pictures %d%%", 20);
    EXPECT_EQ(Text(IDC_STATUS), "Loading pictures 20%");
    ProgressEnd(nullptr, r);
}

TEST_F(ProgressTest, APlaySpanRunsThePercentOverAllFrames)
{
    // Frame 3 of 10, half done: (3 * 100 + 50) / 10 = 35.
    EXPECT_EQ(SpanPercent(50, 3, 0, 10), 35);
    EXPECT_EQ(SpanPercent(100, 9, 0, 10), 100);
    EXPECT_EQ(SpanPercent(0, 5, 5, 2), 0);
    int frame = 3;
    SetPlaySpan(0, 10, &frame);
    ProgressRecord *r = ProgressBegin(nullptr, nullptr);
    ProgressUpdate(nullptr, r, nullptr, 50);
    EXPECT_EQ(r->percent, 35);
    ProgressEnd(nullptr, r);
}

TEST_F(ProgressTest, CancelReachesTheRecordThroughThePump)
{
    ProgressRecord *r = ProgressBegin(nullptr, nullptr);
    EXPECT_EQ(PumpMessagesAbort(nullptr, r), 0);
    WinEnable(WinGetControl(MainWindow(), IDC_CANCEL), true);
    WinTestClick(WinGetControl(MainWindow(), IDC_CANCEL));
    // The click alone does not touch the record; the flag is set when PumpMessagesAbort() handles
    // the messages.
    EXPECT_EQ(r->abort, 0);
    EXPECT_EQ(PumpMessagesAbort(nullptr, r), 1);
    EXPECT_EQ(r->abort, 1);
    // The flag survives an update of the same record.
    ProgressUpdate(nullptr, r, nullptr, 10);
    EXPECT_EQ(PumpMessagesAbort(nullptr, r), 1);
    ProgressEnd(nullptr, r);
}

TEST_F(ProgressTest, HeadlessProgressGoesToStandardErrorOnlyWhenThatIsATerminal)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        GTEST_SKIP() << "no pseudo-terminal";
    // Flushed before descriptor 2 is swapped, and again before it is restored, so that buffered
    // text goes to the side it was written for.
    fflush(stderr);
    int saved = dup(STDERR_FILENO);
    dup2(slave, STDERR_FILENO);
    ProgressRecord *r = ProgressBegin(nullptr, "Rendering %d%%");
    ProgressUpdate(nullptr, r, nullptr, 42);
    ProgressEnd(nullptr, r);
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(slave);
    // With nothing to read, the read returns at once instead of hanging the test; shown then stays
    // empty and the check below fails.
    fcntl(master, F_SETFL, O_NONBLOCK);
    char buffer[512];
    ssize_t n = read(master, buffer, sizeof buffer - 1);
    close(master);
    std::string shown = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    EXPECT_NE(shown.find(" 42% Rendering 42%"), std::string::npos) << shown;

    // Not a terminal: nothing.
    testing::internal::CaptureStderr();
    r = ProgressBegin(nullptr, "Rendering %d%%");
    ProgressUpdate(nullptr, r, nullptr, 42);
    ProgressEnd(nullptr, r);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
