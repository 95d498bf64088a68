// The main window driven as a user would, headless: clicks, selections,
// drops and close requests go through the real window procedure, and the
// controls are read back. The interpreter is replaced by a runner that
// records each entry's text and can act while the entry "runs", pumping
// messages as a long operation does.
#include "core/error.h"
#include "core/host.h"
#include "platform/ui/ui.h"
#include "stand/file_queue.h"
#include "stand/main_window.h"
#include "stand/progress.h"
#include "stand/queue_text.h"
#include "stand/status_display.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Both globals outlive a fixture object, so SetUp empties them before each test body.
// RecordingRunner appends the text here before it calls the hook or decides on failure, so a
// failed or cancelled entry is counted too.
std::vector<std::string> g_ran;                  // texts run, in order
// Tests store lambdas that capture their locals by reference. Those locals are gone once the body
// ends, so TearDown drops the hook before it destroys the window.
std::function<void(const std::string &)> g_during;  // acts while a text runs

// A text fails when it names a file with "fail" in its name; it shows its
// error in the status line first, as a VNL error does.
int RecordingRunner(const char *text)
{
    g_ran.emplace_back(text);
    if (g_during)
        g_during(text);
    // The whole text is searched, directory part included, so only scripts meant to fail may carry
    // this word anywhere in their path.
    if (std::string(text).find("fail") != std::string::npos) {
        StatusLineShow("broken.vnl(3): Unknown word FOO");
        return 0;
    }
    return 1;
}

// The handle is looked up anew on every call, since each test has its own window and a kept handle
// would outlive it.
WinHandle Control(int id) { return WinGetControl(MainWindow(), id); }

bool Enabled(int id) { return WinIsEnabled(Control(id)); }

void Pump()
{
    // The abort result is dropped here. The cancel test passes a progress record of its own and
    // reads the result instead.
    PumpMessagesAbort(nullptr, nullptr);
}

// The part of a catalogue text before its first conversion.
std::string TextHead(int number)
{
    // A text "Cannot read %s" would give "Cannot read ". Without a '%' find returns npos and
    // substr keeps the whole text; a text that begins with '%' gives an empty head, which every
    // search would match.
    std::string text = CatalogueText(number);
    return text.substr(0, text.find('%'));
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WinInitHeadless();
        // A fatal failure here skips the test body but not TearDown, which therefore has to cope
        // with a window that was never made.
        ASSERT_EQ(CreateMainWindow(), 1);
        WinShowWindow(MainWindow());
        SetQueueTextRunner(RecordingRunner);
        g_ran.clear();
        g_during = nullptr;
        StatusLineSet("");
    }

    void TearDown() override
    {
        g_during = nullptr;
        // The window may be gone already: the close test and the main loop test both end it
        // themselves.
        if (MainWindow() != WinHandle::None)
            WinDestroyWindow(MainWindow());
        SetQueueTextRunner(nullptr);
        WinReset();
    }

    // A VNL file of at least 12 bytes in the test's directory.
    std::string Script(const std::string &name)
    {
        // These are 21 bytes. RefusedFile shows what happens to files of 10 and 4 bytes: the entry
        // fails before the runner is reached.
        dir_.write(name, "1 2 + . ( a script )\n");
        return dir_.file(name);
    }

    std::vector<std::string> QueuedPaths()
    {
        // The paths are copied into strings, so the result stays valid after entries leave the
        // queue. An empty queue gives an empty vector.
        std::vector<std::string> paths;
        for (QueueEntry *e = QueueFirst(MainQueue()); e; e = QueueNext(e))
            paths.emplace_back(e->path);
        return paths;
    }

    std::vector<std::string> ListLines()
    {
        // This reads the list box rather than the queue, so comparing it with QueuedPaths shows
        // whether the control has followed the queue.
        std::vector<std::string> lines;
        for (int i = 0; i < WinListCount(Control(IDC_QUEUE)); ++i)
            lines.push_back(WinListText(Control(IDC_QUEUE), i));
        return lines;
    }

    void Click(int id)
    {
        // A fatal assertion in a helper leaves only the helper: the test goes on, without the
        // pump. Callers that must stop have to check for themselves.
        ASSERT_TRUE(WinTestClick(Control(id))) << "control " << id << " is not clickable";
        Pump();
    }

    void Select(int line)
    {
        ASSERT_TRUE(WinTestSelect(Control(IDC_QUEUE), line));
        Pump();
    }

    // As a member it is made anew for each test and destroyed after TearDown, so the scripts exist
    // for as long as the window does.
    TempDir dir_;
};

TEST_F(MainWindowTest, HasTheDescribedControlsAndActions)
{
    EXPECT_EQ(WinGetClassName(MainWindow()), "Tolm");
    EXPECT_EQ(WinGetText(MainWindow()), "Vorn Stand Alone Rendering Engine");
    for (auto [id, text] : std::vector<std::pair<int, const char *>>{{IDC_DELETE, "Delete"},
                                                                      {IDC_LOAD, "Load"},
                                                                      {IDC_RENDER, "Render"},
                                                                      {IDC_PROCESS_ALL, "Process All"},
                                                                      {IDC_CANCEL, "Cancel"},
                                                                      {IDC_TIME_USED_LABEL, "Time used"},
                                                                      {IDC_TIME_LEFT_LABEL, "Time left"},
                                                                      {IDC_TIME_TOTAL_LABEL, "Total time"}})
        EXPECT_EQ(WinGetText(Control(id)), text);
    // The order of the lines matters: other tests use ACTION_PLAY and ACTION_LOAD directly as line
    // numbers of this box.
    ASSERT_EQ(WinListCount(Control(IDC_ACTION)), 3);
    EXPECT_EQ(WinListText(Control(IDC_ACTION), 0), "RENDER");
    EXPECT_EQ(WinListText(Control(IDC_ACTION), 1), "PLAY");
    EXPECT_EQ(WinListText(Control(IDC_ACTION), 2), "LOAD");
    EXPECT_FALSE(Enabled(IDC_CANCEL));
    // 160 x 151 dialog units with the headless base units 8 x 16.
    WinRect r = WinGetClientRect(MainWindow());
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height: 160 * 8 / 4 = 320 and 151 * 16 / 8 = 302.
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 302);
    WinRect bar = WinGetWindowRect(Control(IDC_PROGRESS));
    EXPECT_EQ(bar.left, 20);
    EXPECT_EQ(bar.top, 210);
    EXPECT_EQ(bar.right - bar.left, 280);
}

TEST_F(MainWindowTest, ProcessAllStopsAtAFailedEntryWhichStaysSelectedAtTheHead)
{
    std::string a = Script("a.vnl"), bad = Script("fail.vnl"), c = Script("c.vnl");
    for (const std::string &p : {a, bad, c})
        QueueFile(p.c_str(), ACTION_LOAD);
    testing::internal::CaptureStderr();
    Click(IDC_PROCESS_ALL);
    std::string err = testing::internal::GetCapturedStderr();

    // Two texts ran, a.vnl and fail.vnl; c.vnl was never started. The check is fatal because the
    // next line indexes the vector.
    ASSERT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(g_ran[0], "\"" + a + "\" LOAD\n");
    EXPECT_EQ(QueuedPaths(), (std::vector<std::string>{bad, c}));
    EXPECT_EQ(ListLines(), (std::vector<std::string>{bad, c}));
    EXPECT_EQ(WinListGetSelection(Control(IDC_QUEUE)), 0);
    // The selection is held twice, as a line of the list box and as a pointer in the queue, and
    // the two must name the same entry.
    EXPECT_EQ(MainQueue()->selected, QueueFirst(MainQueue()));
    // The reason stays in the status line, and headless once more on
    // standard error.
    EXPECT_EQ(WinGetText(Control(IDC_STATUS)), "broken.vnl(3): Unknown word FOO");
    EXPECT_NE(err.find("broken.vnl(3): Unknown word FOO"), std::string::npos) << err;
    EXPECT_EQ(QueueEntryFailed(), 1);
    EXPECT_TRUE(Enabled(IDC_PROCESS_ALL));
    EXPECT_TRUE(Enabled(IDC_RENDER));
    EXPECT_FALSE(Enabled(IDC_CANCEL));
}

TEST_F(MainWindowTest, WhyAPictureCannotBeWrittenShowsInTheStatusLine)
{
    ShowPictureMessage("Cannot write picture scene.tga: Permission denied");
    EXPECT_EQ(StatusLineText(), "Cannot write picture scene.tga: Permission denied");
}

TEST_F(MainWindowTest, ASuccessfulRunClearsTheStatusLineAndEmptiesTheQueue)
{
    for (const char *name : {"a.vnl", "b.vnl"})
        QueueFile(Script(name).c_str(), ACTION_RENDER);
    // SetUp leaves the status line blank, so without this text the check for a cleared line would
    // pass even if nothing cleared it.
    g_during = [](const std::string &) { StatusLineShow("3"); };
    Click(IDC_PROCESS_ALL);
    EXPECT_EQ(g_ran.size(), 2u);
    EXPECT_TRUE(QueuedPaths().empty());
    EXPECT_EQ(WinListCount(Control(IDC_QUEUE)), 0);
    EXPECT_EQ(WinGetText(Control(IDC_STATUS)), "");
    EXPECT_FALSE(Enabled(IDC_PROCESS_ALL));
    EXPECT_FALSE(Enabled(IDC_DELETE));
    EXPECT_FALSE(Enabled(IDC_ACTION));
    EXPECT_EQ(QueueEntryFailed(), 0);
}

TEST_F(MainWindowTest, CancelDuringTheSecondEntryKeepsItAndTheThird)
{
    std::string a = Script("a.vnl"), b = Script("b.vnl"), c = Script("c.vnl");
    for (const std::string &p : {a, b, c})
        QueueFile(p.c_str(), ACTION_RENDER);
    // -1 tells a hook that never reached the second entry from a pump that reported no abort.
    int abortSeen = -1;
    bool onlyCancelActs = false;
    g_during = [&](const std::string &text) {
        if (text.find("b.vnl") == std::string::npos)
            return;
        // The states are taken while the entry runs, since they have changed back by the time the
        // click returns.
        onlyCancelActs = Enabled(IDC_CANCEL) && !Enabled(IDC_PROCESS_ALL) && !Enabled(IDC_QUEUE) &&
                         !Enabled(IDC_DELETE) && !Enabled(IDC_LOAD) && !Enabled(IDC_RENDER) && !Enabled(IDC_ACTION);
        ProgressRecord *record = ProgressBegin(nullptr, nullptr);
        WinTestClick(Control(IDC_CANCEL));
        // The click on Cancel is seen through the record that is open at that moment, so the
        // record must begin before the click and end after this pump.
        abortSeen = PumpMessagesAbort(nullptr, record);
        ProgressEnd(nullptr, record);
    };
    Click(IDC_PROCESS_ALL);
    EXPECT_TRUE(onlyCancelActs);
    EXPECT_EQ(abortSeen, 1);
    // The runner returns 1 for b.vnl, as its name has no "fail" in it. It is the abort alone that
    // keeps b in the queue and c from starting.
    EXPECT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(QueuedPaths(), (std::vector<std::string>{b, c}));
    EXPECT_EQ(WinListGetSelection(Control(IDC_QUEUE)), 0);
    EXPECT_FALSE(Enabled(IDC_CANCEL));
}

TEST_F(MainWindowTest, RenderKeepsItsEntryAndRunsItAgain)
{
    std::string a = Script("a.vnl"), b = Script("b.vnl");
    QueueFile(a.c_str(), ACTION_RENDER);
    QueueFile(b.c_str(), ACTION_PLAY);
    // The entries were queued directly, not through the window, so the list box is told to refresh
    // before a line is selected in it.
    WinSendMessage(MainWindow(), MSG_REFRESH_QUEUE);
    EXPECT_FALSE(Enabled(IDC_RENDER));  // nothing selected yet
    Select(1);
    EXPECT_TRUE(Enabled(IDC_RENDER));
    EXPECT_TRUE(Enabled(IDC_DELETE));
    EXPECT_EQ(WinListGetSelection(Control(IDC_ACTION)), ACTION_PLAY);
    Click(IDC_RENDER);
    // The second click has no new selection before it: it works only if the first run left the
    // entry queued, selected and Render enabled.
    Click(IDC_RENDER);
    ASSERT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(g_ran[0], "\"" + b + "\" LOAD 1.0 PLAY");
    EXPECT_EQ(g_ran[1], g_ran[0]);
    EXPECT_EQ(QueuedPaths(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(WinListGetSelection(Control(IDC_QUEUE)), 1);
}

TEST_F(MainWindowTest, TheActionBoxSetsTheSelectedEntrysAction)
{
    std::string a = Script("a.vnl");
    QueueFile(a.c_str(), ACTION_RENDER);
    WinSendMessage(MainWindow(), MSG_REFRESH_QUEUE);
    Select(0);
    ASSERT_TRUE(WinTestSelect(Control(IDC_ACTION), ACTION_LOAD));
    Pump();
    EXPECT_EQ(QueueFirst(MainQueue())->action, ACTION_LOAD);
    Click(IDC_RENDER);
    ASSERT_EQ(g_ran.size(), 1u);
    // The entry was queued for RENDER, so this text shows that the action is read when the entry
    // runs, not when it is queued.
    EXPECT_EQ(g_ran[0], "\"" + a + "\" LOAD\n");
}

TEST_F(MainWindowTest, ChangingTheActionWithNoSelectedEntryBeepsAndChangesNothing)
{
    QueueFile(Script("a.vnl").c_str(), ACTION_RENDER);
    WinListSetSelection(Control(IDC_ACTION), ACTION_PLAY);
    // The low 16 bits carry the control's id and the bits above them the notification; the shift
    // binds tighter than the "|". An entry is queued, but none was selected.
    WinSendMessage(MainWindow(), WinMsgCommand, IDC_ACTION | WinNotifySelChange << 16,
                   static_cast<intptr_t>(Control(IDC_ACTION)));
    EXPECT_EQ(WinTestBeepCount(), 1);
    EXPECT_EQ(QueueFirst(MainQueue())->action, ACTION_RENDER);
    // Other notifications of the box do nothing at all.
    WinSendMessage(MainWindow(), WinMsgCommand, IDC_ACTION | 7u << 16, 0);
    EXPECT_EQ(WinTestBeepCount(), 1);
}

TEST_F(MainWindowTest, DeleteSelectsTheFirstEntryAndDisablesTheActionBoxWhenEmpty)
{
    std::string a = Script("a.vnl"), b = Script("b.vnl");
    QueueFile(a.c_str(), ACTION_PLAY);
    QueueFile(b.c_str(), ACTION_RENDER);
    WinSendMessage(MainWindow(), MSG_REFRESH_QUEUE);
    Select(1);
    Click(IDC_DELETE);
    EXPECT_EQ(QueuedPaths(), (std::vector<std::string>{a}));
    EXPECT_EQ(WinListGetSelection(Control(IDC_QUEUE)), 0);
    // The two entries have different actions, so PLAY here shows that the box now follows a.vnl
    // and not the deleted b.vnl.
    EXPECT_EQ(WinListGetSelection(Control(IDC_ACTION)), ACTION_PLAY);
    // No line is selected first: this relies on the previous deletion having selected the
    // remaining entry.
    Click(IDC_DELETE);
    EXPECT_TRUE(QueuedPaths().empty());
    EXPECT_EQ(WinListGetSelection(Control(IDC_QUEUE)), -1);
    EXPECT_FALSE(Enabled(IDC_ACTION));
    EXPECT_FALSE(Enabled(IDC_ACTION_LABEL));
    EXPECT_FALSE(Enabled(IDC_DELETE));
    EXPECT_FALSE(Enabled(IDC_PROCESS_ALL));
}

TEST_F(MainWindowTest, LoadAddsTheChosenFilesForRendering)
{
    // The blank checks that such a path stays a single entry.
    std::string a = Script("a.vnl"), b = Script("with blank.vnl");
    WinTestSetOpenFiles({a, b});
    Click(IDC_LOAD);
    EXPECT_EQ(QueuedPaths(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(QueueAt(MainQueue(), 1)->action, ACTION_RENDER);
    EXPECT_EQ(ListLines(), (std::vector<std::string>{a, b}));
    EXPECT_TRUE(Enabled(IDC_PROCESS_ALL));
    EXPECT_FALSE(WinTestWaitCursor(MainWindow()));
    // Headless, the dialog answers nothing unless told.
    Click(IDC_LOAD);
    EXPECT_EQ(QueuedPaths().size(), 2u);
}

TEST_F(MainWindowTest, FilesDroppedDuringACommandJoinTheQueueWithoutFreeingTheControls)
{
    std::string a = Script("a.vnl"), d1 = Script("d1.vnl"), d2 = Script("d2.vnl");
    QueueFile(a.c_str(), ACTION_LOAD);
    std::vector<std::string> linesDuring;
    bool controlsStayedDisabled = false;
    g_during = [&](const std::string &text) {
        // The dropped files pass through this hook as well. Without the filter each of them would
        // drop two more and the queue would never run empty.
        if (text.find("a.vnl") == std::string::npos)
            return;
        WinTestDrop(MainWindow(), {d1, d2});
        Pump();
        // The lines are copied during the run because the list is empty again once the click
        // returns. The running entry is still at its head.
        linesDuring = ListLines();
        controlsStayedDisabled = !Enabled(IDC_DELETE) && !Enabled(IDC_RENDER) && !Enabled(IDC_PROCESS_ALL) &&
                                 !Enabled(IDC_QUEUE) && !Enabled(IDC_ACTION) && Enabled(IDC_CANCEL);
        // A nested "Process All" or "Delete" cannot reach the running entry.
        WinSendMessage(MainWindow(), WinMsgCommand, IDC_DELETE, 0);
        WinSendMessage(MainWindow(), WinMsgCommand, IDC_PROCESS_ALL, 0);
    };
    Click(IDC_PROCESS_ALL);
    EXPECT_EQ(linesDuring, (std::vector<std::string>{a, d1, d2}));
    EXPECT_TRUE(controlsStayedDisabled);
    // The running "Process All" works the dropped files off too.
    ASSERT_EQ(g_ran.size(), 3u);
    // Dropped files get the rendering action, hence LOAD followed by RENDER, while the entry
    // queued by hand only loads.
    EXPECT_EQ(g_ran[1], "\"" + d1 + "\" LOAD\nRENDER");
    EXPECT_TRUE(QueuedPaths().empty());
}

TEST_F(MainWindowTest, CloseIsRefusedWhileACommandRunsAndEndsTheLoopAfterwards)
{
    QueueFile(Script("a.vnl").c_str(), ACTION_LOAD);
    bool aliveAfterClose = false;
    g_during = [&](const std::string &) {
        WinTestClose(MainWindow());
        Pump();
        aliveAfterClose = MainWindow() != WinHandle::None;
    };
    Click(IDC_PROCESS_ALL);
    EXPECT_TRUE(aliveAfterClose);
    ASSERT_NE(MainWindow(), WinHandle::None);
    // The same request as during the run, now obeyed because no command is running.
    WinTestClose(MainWindow());
    Pump();
    EXPECT_EQ(MainWindow(), WinHandle::None);
    WinMsg msg;
    // As in Win32, 0 means the quit message was fetched, and its wparam is the exit code.
    EXPECT_EQ(WinGetMessage(&msg), 0);
    EXPECT_EQ(msg.wparam, 0u);
}

TEST_F(MainWindowTest, TheMainLoopWorksTheQueueOffAndEndsHeadless)
{
    std::string a = Script("a.vnl"), bad = Script("fail.vnl");
    QueueFile(a.c_str(), ACTION_LOAD);
    QueueFile(bad.c_str(), ACTION_LOAD);
    testing::internal::CaptureStderr();
    // Nothing is clicked: the loop starts the queue itself. It returns 0 although an entry failed;
    // the failure is told by QueueEntryFailed.
    EXPECT_EQ(RunMainLoop(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(MainWindow(), WinHandle::None);
    EXPECT_EQ(QueueEntryFailed(), 1);
    // The window's end frees the queue.
    EXPECT_EQ(QueueFirst(MainQueue()), nullptr);
}

struct Refusal {
    const char *name;
    // A std::string rather than a C string, because the contents hold zero bytes.
    std::string content;  // empty name content: the file is not made
    bool create;
    int message;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw contents.
    friend void PrintTo(const Refusal &c, std::ostream *os) { *os << c.name; }
};

class RefusedFile : public MainWindowTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedFile, FailsTheEntryWithItsMessageAndRunsNothing)
{
    const Refusal &c = GetParam();
    if (c.create)
        dir_.write(c.name, c.content);
    // A good file waits behind the refused one, so an empty g_ran also shows that the queue
    // stopped there.
    std::string path = dir_.file(c.name), next = Script("next.vnl");
    QueueFile(path.c_str(), ACTION_RENDER);
    QueueFile(next.c_str(), ACTION_RENDER);
    testing::internal::CaptureStderr();
    Click(IDC_PROCESS_ALL);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(QueuedPaths(), (std::vector<std::string>{path, next}));
    // Only the head of the message is compared, since what follows is filled in at run time.
    EXPECT_NE(err.find(TextHead(c.message)), std::string::npos) << err;
    EXPECT_NE(WinGetText(Control(IDC_STATUS)).find(TextHead(c.message)), std::string::npos);
    EXPECT_EQ(QueueEntryFailed(), 1);
}

// The explicit lengths keep the zero bytes, at which a plain literal would end. Files of 10 and 4
// bytes are too short and give 2064; the one of 12 bytes gets past that check and gives 2024. The
// index is part of the test name because names must be unique and 2064 occurs twice: 2064_1 and
// 2064_2.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedFile,
    ::testing::Values(Refusal{"missing.vnl", "", false, 2066},
                      Refusal{"short.iff", std::string("FORM\0\0\0\x02IL", 10), true, 2064},
                      Refusal{"head.iff", "FORM", true, 2064},
                      Refusal{"picture.iff", std::string("FORM\0\0\0\x04ILBM", 12), true, 2024}),
    [](const auto &info) { return std::to_string(info.param.message) + "_" + std::to_string(info.index); });

}  // namespace
