// Queue entries run by the real interpreter: scripts named on the command
// line, names that hold VNL's own string syntax, and LOAD's progress
// display with "Cancel".
#include "core/error.h"
#include "platform/ui/ui.h"
#include "stand/file_queue.h"
#include "stand/main_window.h"
#include "stand/progress.h"
#include "stand/queue_text.h"
#include "stand/status_display.h"
#include "tests/support/run_program.h"
#include "vnl/vnl.h"
#include "vnl/vnl_sizes.h"

#include <gtest/gtest.h>

namespace {

// Whether the program printed this line; paths in the output may hold any
// digits, so a bare number is never searched for as a substring.
bool PrintedLine(const std::string &out, const std::string &line)
{
    // The newline put in front lets the very first line of the output match too, and the one
    // behind demands a finished line. With the output "13 \n6 \n" the line "6 " is found but "3 "
    // is not.
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

// Cuts a catalogue message at its first '%', leaving the fixed text that can be searched for
// whatever values were filled in. A message without '%' comes back whole, since find then gives
// npos.
std::string Stem(int number)
{
    std::string text = CatalogueText(number);
    return text.substr(0, text.find('%'));
}

TEST(QueuedScript, LoadsAndEndsWithStatus0)
{
    TempDir dir;
    dir.write("ok.vnl", "1 2 + .\n( second line ) 10 4 - .\n");
    ProgramRun run = RunProgram({"-l", dir.file("ok.vnl")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(PrintedLine(run.out, "3 ")) << run.out;
    EXPECT_TRUE(PrintedLine(run.out, "6 ")) << run.out;
    EXPECT_EQ(run.err, "");
}

TEST(QueuedScript, ScriptsShorterThanAnIffHeadLoadButAShortFormFileFails)
{
    TempDir dir;
    const struct {
        // The FORM case gives its length of 10, because its zero bytes would otherwise end the
        // string after four characters: "FORM", a four-byte size of 2, then "IL". That is two
        // bytes short of the 12 of a full IFF head.
        std::string content;
        int status;
        const char *printed;
    } cases[] = {
        {"", 0, nullptr},
        {"42 .", 0, "42 "},
        {"1 2 + . 3 .", 0, "3 "},
        {std::string("FORM\0\0\0\x02IL", 10), 7, nullptr},
    };
    for (const auto &c : cases) {
        dir.write("t.vnl", c.content);
        ProgramRun run = RunProgram({"-l", dir.file("t.vnl")});
        EXPECT_EQ(run.status, c.status) << c.content.size() << " bytes: " << run.err;
        // For "1 2 + . 3 ." this also shows that each number ends its own line: "3 3 " on one line
        // would not match "3 ".
        if (c.printed) {
            EXPECT_TRUE(PrintedLine(run.out, c.printed)) << run.out;
        }
        if (c.status == 7) {
            EXPECT_NE(run.err.find(Stem(2064)), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, "") << c.content.size() << " bytes";
        }
    }
}

TEST(QueuedScript, AFailingScriptShowsItsErrorTwiceAndEndsWithStatus7)
{
    TempDir dir;
    dir.write("bad.vnl", "1 2 + .\nNOSUCHWORD\n");
    dir.write("after.vnl", "( never run ) 77 .\n");
    // Both files are queued in one run, so a missing 77 shows that the error in the first entry
    // kept the second from being loaded.
    ProgramRun run = RunProgram({"-l", dir.file("bad.vnl"), "-l", dir.file("after.vnl")});
    EXPECT_EQ(run.status, 7);
    std::string where = dir.file("bad.vnl") + "(2): ";
    EXPECT_NE(run.out.find(where), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(where), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("NOSUCHWORD"), std::string::npos) << run.err;
    EXPECT_FALSE(PrintedLine(run.out, "77 ")) << run.out;
}

TEST(QueuedScript, ANameHoldingQuotesBlanksAndLineEndsIsLoadedAsThatFile)
{
    TempDir dir;
    // Unquoted, the name would print 3 and then load "y.vnl".
    std::string name = "x\" 1 2 + . \"y 'z'\nw.vnl";
    dir.write(name, "( the file itself ) 42 .\n");
    dir.write("y.vnl", "( a decoy ) 99 .\n");
    // The test directory is also the working directory, so the decoy can be found by its bare name
    // "y.vnl" and would print 99 if the quote in the name ended the string early.
    ProgramRun run = RunProgram({"-l", dir.file(name)}, "", dir.path());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(PrintedLine(run.out, "42 ")) << run.out;
    EXPECT_FALSE(PrintedLine(run.out, "3 ")) << run.out;
    EXPECT_FALSE(PrintedLine(run.out, "99 ")) << run.out;
}

// Without "-l" the entry is loaded and then rendered. The 5 proves that the load came first;
// status 7 comes from the rendering, as the script builds no scene.
TEST(QueuedScript, ABareNameIsQueuedForRenderingWhichNeedsAScene)
{
    TempDir dir;
    dir.write("s.vnl", "( loads, then RENDER runs ) 5 .\n");
    ProgramRun run = RunProgram({dir.file("s.vnl")});
    EXPECT_TRUE(PrintedLine(run.out, "5 ")) << run.out;
    EXPECT_EQ(run.status, 7);
}

// The queue's runner is a plain function that gets only the text, so the context has to reach it
// through this global. It is set only between SetUp and TearDown.
VnlContext *g_ctx = nullptr;
int RunInTestContext(const char *text) { return VnlInterpret(g_ctx, text); }

class LoadProgress : public ::testing::Test {
protected:
    void SetUp() override
    {
        WinInitHeadless();
        ASSERT_EQ(CreateMainWindow(), 1);
        WinShowWindow(MainWindow());
        g_ctx = VnlCreate(kVnlDefaultDataStack, kVnlDefaultReturnStack, kVnlDefaultControlFlow,
                          kVnlDefaultDictionary, kVnlDefaultStrings);
        ASSERT_NE(g_ctx, nullptr);
        SetQueueTextRunner(RunInTestContext);
    }
    void TearDown() override
    {
        // The runner is taken away before the context it uses is freed.
        SetQueueTextRunner(nullptr);
        // TearDown also runs after a failed assertion in SetUp, when there may be no main window
        // to destroy.
        if (MainWindow() != WinHandle::None)
            WinDestroyWindow(MainWindow());
        VnlFree(g_ctx);
        g_ctx = nullptr;
        WinReset();
    }
    // Starts the queue with the button, pumps messages until the work is done and returns what was
    // printed to stdout meanwhile. The Cancel command is posted before the pump starts, so it is
    // already waiting when the load first looks at its messages.
    std::string RunProcessAll(bool cancel)
    {
        WinTestClick(WinGetControl(MainWindow(), IDC_PROCESS_ALL));
        if (cancel)
            WinPostMessage(MainWindow(), WinMsgCommand, IDC_CANCEL, 0);
        testing::internal::CaptureStdout();
        PumpMessagesAbort(nullptr, nullptr);
        return testing::internal::GetCapturedStdout();
    }
    TempDir dir_;
};

TEST_F(LoadProgress, CancelStopsTheLoadAfterTheCurrentLine)
{
    dir_.write("long.vnl", "1 .\n2 .\n3 .\n( and more lines )\n");
    dir_.write("next.vnl", "( another file ) 4 .\n");
    QueueFile(dir_.file("long.vnl").c_str(), ACTION_LOAD);
    QueueFile(dir_.file("next.vnl").c_str(), ACTION_LOAD);
    std::string out = RunProcessAll(true);
    EXPECT_TRUE(PrintedLine(out, "1 ")) << out;
    EXPECT_FALSE(PrintedLine(out, "2 ")) << out;
    EXPECT_FALSE(PrintedLine(out, "4 ")) << out;
    // A cancelled entry is not taken off the queue, so both the file that was cut short and the
    // one never started remain.
    EXPECT_EQ(QueueCount(MainQueue()), 2);
    EXPECT_FALSE(WinIsEnabled(WinGetControl(MainWindow(), IDC_CANCEL)));
}

TEST_F(LoadProgress, TheBarReachesTheEndAndARepaintShowsThePathAsItIs)
{
    // The name is full of printf conversions: used as a format anywhere on its way to the status
    // line, it would come out changed.
    std::string name = "100%s%d%n done.vnl";
    dir_.write(name, "1 .\n( line two )\n( line three )\n");
    QueueFile(dir_.file(name).c_str(), ACTION_LOAD);
    std::string out = RunProcessAll(false);
    EXPECT_EQ(QueueCount(MainQueue()), 0) << out;
    WinSendMessage(MainWindow(), WinMsgPaint);
    std::vector<WinPaintOp> bar = WinPaintOps(WinGetControl(MainWindow(), IDC_PROGRESS));
    // back() on an empty vector is undefined, so the test must stop here if the bar painted
    // nothing.
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.back().text, "100%");
    EXPECT_EQ(WinGetText(WinGetControl(MainWindow(), IDC_STATUS)), dir_.file(name));
}

TEST_F(LoadProgress, AScriptErrorStaysInTheStatusLine)
{
    dir_.write("bad.vnl", "1 .\nNOSUCHWORD\n");
    QueueFile(dir_.file("bad.vnl").c_str(), ACTION_LOAD);
    // Stderr is captured here, around the stdout capture inside RunProcessAll; the two streams are
    // captured independently, so they may overlap.
    testing::internal::CaptureStderr();
    RunProcessAll(false);
    std::string err = testing::internal::GetCapturedStderr();
    std::string status = WinGetText(WinGetControl(MainWindow(), IDC_STATUS));
    // rfind with start position 0 can match only at the beginning, so this asks whether the status
    // line starts with the path and line number.
    EXPECT_EQ(status.rfind(dir_.file("bad.vnl") + "(2): ", 0), 0u) << status;
    EXPECT_NE(status.find(Stem(2106)), std::string::npos) << status;
    EXPECT_NE(err.find(status), std::string::npos) << err;
    // An entry that failed stays in the queue, unlike one that loaded to its end.
    EXPECT_EQ(QueueCount(MainQueue()), 1);
}

}  // namespace
