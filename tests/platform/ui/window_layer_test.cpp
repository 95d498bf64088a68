// The window-system layer on its own, headless: messages, controls, drops,
// the re-entrant pump and what a user cannot do to a disabled control.
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the window layer without a display and checks what reaches a window procedure. The
// fixture registers RecordingProc for its window; a test then posts messages or plays the user
// through the WinTest calls, and Pump dispatches what was queued. RecordingProc stores each
// message in g_seen and dropped paths in g_dropped, globals that SetUp clears. Tests often clear
// g_seen again after creating controls, so that only the action under test is counted.
struct Seen {
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};
std::vector<Seen> g_seen;
std::vector<std::string> g_dropped;
// The depth goes up and down in pairs inside RecordingProc and returns to 0 by itself; only the
// maximum has to be reset for each test.
int g_nestedDepth = 0, g_maxDepth = 0;

intptr_t RecordingProc(WinHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    // Recorded before anything is handled, so a message comes ahead of those that a nested pump
    // dispatches.
    g_seen.push_back({message, wparam, lparam});
    if (message == WinMsgDropFiles) {
        for (int i = 0; i < WinDropCount(wparam); ++i)
            g_dropped.push_back(WinDropFile(wparam, i));
        // The drop handle arrives in wparam and is finished only after every path has been copied
        // out of it.
        WinDropFinish(wparam);
    }
    // WinMsgUser + 1 pumps from inside the handler, as a long operation does.
    if (message == WinMsgUser + 1) {
        ++g_nestedDepth;
        g_maxDepth = std::max(g_maxDepth, g_nestedDepth);
        // wparam counts the levels still to come. The next message is posted before the inner loop
        // starts, so that loop finds it and goes one level deeper.
        if (wparam > 0)
            WinPostMessage(window, WinMsgUser + 1, wparam - 1, 0);
        WinMsg msg;
        while (WinPeekMessage(&msg))
            WinDispatchMessage(msg);
        --g_nestedDepth;
    }
    // Handled messages go on to the default procedure as well. Nothing here destroys a window on
    // WinMsgClose, so that is left to the layer.
    return WinDefaultProc(window, message, wparam, lparam);
}

class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        WinInitHeadless();
        g_seen.clear();
        g_dropped.clear();
        g_maxDepth = 0;
        // A failed ASSERT in SetUp keeps the test body from running without a window.
        ASSERT_TRUE(WinRegisterClass("Test", RecordingProc, nullptr));
        window_ = WinCreateWindow("Test", "T", WinDefaultPosition, WinDefaultPosition, 200, 100, WinHandle::None,
                                  WinAcceptFiles);
        ASSERT_NE(window_, WinHandle::None);
        WinShowWindow(window_);
    }
    // The reset also lets the next SetUp register "Test" again, since a class name in use is
    // refused.
    void TearDown() override { WinReset(); }

    // Runs until the queue is empty, so messages that handlers post on the way are dispatched too.
    void Pump()
    {
        WinMsg msg;
        while (WinPeekMessage(&msg))
            WinDispatchMessage(msg);
    }
    std::vector<uint32_t> Messages()
    {
        std::vector<uint32_t> m;
        for (const Seen &s : g_seen)
            m.push_back(s.message);
        return m;
    }

    WinHandle window_ = WinHandle::None;
};

TEST_F(WindowLayer, CreationAndShowingReachTheProcedure)
{
    // Nothing has been pumped yet: creating and showing the window call the procedure directly.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WinMsgCreate, WinMsgPaint}));
    EXPECT_FALSE(WinRegisterClass("Test", RecordingProc, nullptr));
    EXPECT_EQ(WinCreateWindow("Nope", "", 0, 0, 1, 1, WinHandle::None, 0), WinHandle::None);
}

TEST_F(WindowLayer, AButtonClickBecomesACommandOnlyWhileItIsEnabled)
{
    WinHandle button = WinCreateControl(window_, WinControlKind::Button, 77, "Go", 0, 0, 40, 20, 0);
    g_seen.clear();
    EXPECT_TRUE(WinTestClick(button));
    Pump();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, WinMsgCommand);
    // The low 16 bits hold the control's id and the bits above them the notification code; lparam
    // carries the control's handle.
    EXPECT_EQ(g_seen[0].wparam, 77u | WinNotifyClicked << 16);
    EXPECT_EQ(g_seen[0].lparam, static_cast<intptr_t>(button));
    WinEnable(button, false);
    EXPECT_FALSE(WinTestClick(button));
    Pump();
    // g_seen was not cleared, so a size still at 1 means the disabled button sent nothing.
    EXPECT_EQ(g_seen.size(), 1u);
}

TEST_F(WindowLayer, ControlsKeepTheirState)
{
    WinHandle check = WinCreateControl(window_, WinControlKind::CheckBox, 1, "c", 0, 0, 10, 10, 0);
    WinTestClick(check);
    Pump();
    EXPECT_EQ(WinGetCheck(check), 1);

    WinHandle combo = WinCreateControl(window_, WinControlKind::ComboBox, 2, "", 0, 0, 10, 10, 0);
    for (const char *s : {"a", "b", "c"})
        WinListAdd(combo, s);
    g_seen.clear();
    // Three entries give the indexes 0 to 2. Index 3 is refused, leaves the selection at 2 and
    // sends no second message.
    EXPECT_TRUE(WinTestSelect(combo, 2));
    EXPECT_FALSE(WinTestSelect(combo, 3));
    Pump();
    EXPECT_EQ(WinListGetSelection(combo), 2);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].wparam, 2u | WinNotifySelChange << 16);
    // An index outside the list clears the selection, which then reads as -1.
    WinListSetSelection(combo, 9);
    EXPECT_EQ(WinListGetSelection(combo), -1);

    WinHandle edit = WinCreateControl(window_, WinControlKind::Edit, 3, "", 0, 0, 10, 10, WinBorder);
    WinEditSetLimit(edit, 4);
    g_seen.clear();
    // With a limit of 4, "abcdefg" is cut to "abcd", and the whole edit gives one notification,
    // the loss of focus.
    WinTestEditText(edit, "abcdefg");
    Pump();
    EXPECT_EQ(WinGetText(edit), "abcd");
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].wparam >> 16, WinNotifyKillFocus);

    WinHandle bar = WinCreateControl(window_, WinControlKind::ScrollBar, 4, "", 0, 0, 10, 10, 0);
    WinScrollSetRange(bar, 0, 5);
    // Position 9 is outside the range 0 to 5 and is clamped to 5.
    WinScrollSetPosition(bar, 9);
    EXPECT_EQ(WinScrollGetPosition(bar), 5);
    g_seen.clear();
    WinTestScroll(bar, WinScrollThumbTrack, 3);
    Pump();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, WinMsgHScroll);
    // The scroll code sits in the low half of wparam and the thumb position, 3, in the upper half.
    EXPECT_EQ(g_seen[0].wparam, WinScrollThumbTrack | 3u << 16);
}

TEST_F(WindowLayer, DroppedFilesArriveInOrderAndOnlyWhereAccepted)
{
    // The space and the quote must come through unchanged, each path staying one entry.
    WinTestDrop(window_, {"/a b/c.vnl", "/d\"e.prj"});
    Pump();
    EXPECT_EQ(g_dropped, (std::vector<std::string>{"/a b/c.vnl", "/d\"e.prj"}));
    WinHandle other = WinCreateWindow("Test", "U", 0, 0, 10, 10, WinHandle::None, 0);
    EXPECT_FALSE(WinTestDrop(other, {"/x"}));
}

TEST(DroppedText, UrisAndPathsBecomeOnePathEach)
{
    // The host is dropped and escapes are decoded: %20 is a space, %22 a quote, %25 a percent
    // sign. Lines may end in CRLF or LF, and the empty line gives no entry.
    EXPECT_EQ(WinParseDroppedText("file:///tmp/a%20b.vnl\r\nfile://host/x/%22q%22%25.prj\r\n/plain/path\n\n"),
              (std::vector<std::string>{"/tmp/a b.vnl", "/x/\"q\"%.prj", "/plain/path"}));
    // %zz is not hexadecimal and %4 lacks a digit, so both stay as written.
    EXPECT_EQ(WinParseDroppedText("file:///bad%zz%4"), (std::vector<std::string>{"/bad%zz%4"}));
    EXPECT_TRUE(WinParseDroppedText("").empty());
    EXPECT_TRUE(WinParseDroppedText("file://hostonly").empty());
}

TEST_F(WindowLayer, MessagesToADestroyedWindowAreDropped)
{
    WinHandle other = WinCreateWindow("Test", "U", 0, 0, 10, 10, WinHandle::None, WinAcceptFiles);
    WinShowWindow(other);
    WinTestDrop(other, {"/x"});
    // The drop and this message are both queued when the window is destroyed, and neither may
    // reach the procedure.
    WinPostMessage(other, WinMsgUser, 5, 0);
    WinDestroyWindow(other);
    // Cleared after the destruction, because that reaches the procedure itself.
    g_seen.clear();
    Pump();
    EXPECT_TRUE(g_seen.empty());
    EXPECT_FALSE(WinIsWindow(other));
    EXPECT_EQ(WinGetText(other), "");
    EXPECT_FALSE(WinPostMessage(other, WinMsgUser, 0, 0));
}

TEST_F(WindowLayer, ThePumpMayBeEnteredAgainFromAHandler)
{
    // The handler posts 2, 1 and 0 after this 3, each handled inside the one before, which makes
    // four levels.
    WinPostMessage(window_, WinMsgUser + 1, 3, 0);
    Pump();
    EXPECT_EQ(g_maxDepth, 4);
}

TEST_F(WindowLayer, AClosedWindowGoesWithItsControlsAndOwnedWindows)
{
    WinHandle button = WinCreateControl(window_, WinControlKind::Button, 1, "b", 0, 0, 10, 10, 0);
    WinHandle tool = WinCreateWindow("Test", "tool", 0, 0, 10, 10, window_, WinPopup);
    // The count covers the window and the tool it owns, but not the button.
    EXPECT_EQ(WinTopLevelCount(), 2);
    g_seen.clear();
    WinTestClose(window_);
    Pump();
    EXPECT_FALSE(WinIsWindow(window_));
    EXPECT_FALSE(WinIsWindow(button));
    EXPECT_FALSE(WinIsWindow(tool));
    EXPECT_EQ(WinTopLevelCount(), 0);
    // The tool window's procedure saw its end before its owner's.
    EXPECT_EQ(Messages(), (std::vector<uint32_t>{WinMsgClose, WinMsgDestroy, WinMsgDestroy}));
}

TEST_F(WindowLayer, TheQuitRequestEndsTheLoopAfterQueuedMessages)
{
    WinPostMessage(window_, WinMsgUser, 1, 0);
    WinPostQuit(3);
    WinMsg msg;
    // This takes the message with wparam 1, leaving only the quit request pending.
    EXPECT_FALSE(WinPeekMessage(&msg) && msg.message == WinMsgQuit);
    // Posted after the quit request and still delivered before it; the request waits until the
    // queue is empty.
    WinPostMessage(window_, WinMsgUser, 2, 0);
    ASSERT_EQ(WinGetMessage(&msg), 1);
    EXPECT_EQ(msg.wparam, 2u);
    ASSERT_EQ(WinGetMessage(&msg), 0);
    // The quit message carries the code given to WinPostQuit.
    EXPECT_EQ(msg.wparam, 3u);
    // Headless, nothing more can come.
    EXPECT_EQ(WinGetMessage(&msg), -1);
}

TEST_F(WindowLayer, HeadlessBoxesAnswerCancelOrTheirOnlyButton)
{
    EXPECT_EQ(WinMessageBox(window_, "t", "c", WinBoxRetryCancel | WinBoxIconError), WinIdCancel);
    EXPECT_EQ(WinMessageBox(window_, "t", "c", WinBoxOk), WinIdOk);
    EXPECT_EQ(WinTestBoxCount(), 2);
    std::vector<std::string> paths;
    EXPECT_FALSE(WinOpenFiles(window_, "Add File", {{"All files", "*.*"}}, &paths));
    EXPECT_EQ(WinDialogBaseUnits(), 8u | 16u << 16);
}

}  // namespace
