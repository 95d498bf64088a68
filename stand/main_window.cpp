// The main window: its class, creation with the controls in dialog units,
// the message loop and the window procedure.
#include "stand/main_window.h"

#include "stand/file_queue.h"
#include "stand/host_services.h"
#include "stand/lost_display.h"
#include "stand/progress.h"

namespace {

constexpr const char *kTitle = "Vorn Stand Alone Rendering Engine";

// The commands and the progress display reach this through MainState().
MainWindowState g_state;

// One row of the table below; CreateMainWindow converts the four measures to pixels.
struct ControlSpec {
    int id;
    WinControlKind kind;
    const char *text;
    int x, y, width, height;
    uint32_t flags;
};

// Positions and sizes in dialog units, in creation order.
const ControlSpec kControls[] = {
    {IDC_QUEUE, WinControlKind::ListBox, "", 5, 6, 150, 50, WinBorder},
    {IDC_DELETE, WinControlKind::Button, "Delete", 5, 60, 30, 12, 0},
    {IDC_LOAD, WinControlKind::Button, "Load", 40, 60, 30, 12, 0},
    {IDC_RENDER, WinControlKind::Button, "Render", 75, 60, 30, 12, 0},
    {IDC_PROCESS_ALL, WinControlKind::Button, "Process All", 110, 60, 45, 12, 0},
    {IDC_ACTION, WinControlKind::ComboBox, "", 45, 75, 60, 39, 0},
    {IDC_ACTION_LABEL, WinControlKind::StaticText, "Action:", 10, 78, 35, 12, 0},
    {IDC_CANCEL, WinControlKind::Button, "Cancel", 110, 75, 45, 12, 0},
    {IDC_STATUS, WinControlKind::StaticText, "", 45, 94, 105, 10, 0},
    {IDC_STATUS_LABEL, WinControlKind::StaticText, "Status:", 10, 94, 30, 12, 0},
    {IDC_STATUS_FRAME, WinControlKind::GrayFrame, "", 5, 90, 150, 30, 0},
    {IDC_PROGRESS, WinControlKind::BlackFrame, "", 10, 105, 140, 12, 0},
    {IDC_TIME_USED, WinControlKind::StaticText, "", 10, 137, 45, 11, 0},
    {IDC_TIME_LEFT, WinControlKind::StaticText, "", 55, 137, 45, 11, 0},
    {IDC_TIME_TOTAL, WinControlKind::StaticText, "", 100, 137, 45, 11, 0},
    {IDC_TIME_USED_LABEL, WinControlKind::StaticText, "Time used", 10, 125, 45, 12, 0},
    {IDC_TIME_LEFT_LABEL, WinControlKind::StaticText, "Time left", 55, 125, 45, 12, 0},
    {IDC_TIME_TOTAL_LABEL, WinControlKind::StaticText, "Total time", 100, 125, 45, 12, 0},
    {IDC_TIME_FRAME, WinControlKind::GrayFrame, "", 5, 122, 150, 27, 0},
};

const char *const kActions[] = {"RENDER", "PLAY", "LOAD"};

// A Retry/Cancel box per failed attempt; true when the user retries.
bool Retry(const char *text)
{
    // The box has no owner, since it is asked while the main window does not exist yet.
    return WinMessageBox(WinHandle::None, text, kTitle, WinBoxRetryCancel | WinBoxIconError) == WinIdRetry;
}

void DropFiles(uintptr_t drop)
{
    // All names are queued before the drop is finished, and the list is rebuilt once at the end
    // instead of once per file.
    int count = WinDropCount(drop);
    for (int i = 0; i < count; ++i)
        QueueFile(WinDropFile(drop, i).c_str(), ACTION_RENDER);
    WinDropFinish(drop);
    RefreshQueueList();
}

intptr_t MainWindowProc(WinHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    switch (message) {
    case WinMsgCreate:
        // Freeing must come before QueueInit, which empties the queue without freeing and would
        // lose the entries. Files queued before the window is created are dropped here, so the
        // starting files have to be added after it.
        QueueFreeAll(MainQueue());
        QueueInit(MainQueue());
        g_state = MainWindowState{};
        // CreateMainWindow does not store the handle itself; from here on MainWindow() can return
        // it.
        g_state.window = window;
        ProgressResetState();
        return 0;
    case WinMsgDestroy:
        QueueFreeAll(MainQueue());
        if (g_state.window == window)
            g_state.window = WinHandle::None;
        // This is the quit code that RunMainLoop returns.
        WinPostQuit(0);
        return 0;
    case WinMsgPaint:
        if (!g_state.cancel)
            DrawProgressCopy();
        return 0;
    case WinMsgClose:
        // Refused while a command runs.
        if (g_state.busyCount == 0)
            WinDestroyWindow(window);
        return 0;
    case WinMsgCommand: {
        int id = static_cast<int>(wparam & 0xFFFF);
        int code = static_cast<int>(wparam >> 16 & 0xFFFF);
        // The range covers ids 1000 to 1008, from the queue list to the action box, and "Cancel"
        // is 1010. The label 1009 between them and the display controls from 1011 on are left out.
        if ((id >= IDC_QUEUE && id <= IDC_ACTION) || id == IDC_CANCEL) {
            // A count rather than a flag, because commands nest: when "Cancel" arrives inside
            // "Render" the count goes from 1 to 2 and back to 1, so closing is still refused. A
            // flag cleared by the inner command would let the window go while the outer one runs.
            ++g_state.busyCount;
            MainWindowCommand(id, code);
            --g_state.busyCount;
        }
        return 0;
    }
    case WinMsgDropFiles:
        // Dropped files join the queue even while a command runs.
        DropFiles(wparam);
        return 0;
    case MSG_REFRESH_QUEUE:
        RefreshQueueList();
        return WinDefaultProc(window, message, wparam, lparam);
    default:
        return WinDefaultProc(window, message, wparam, lparam);
    }
}

}  // namespace

MainWindowState &MainState() { return g_state; }

// A stored handle whose window no longer exists counts as None, so callers need not track the
// destruction themselves.
WinHandle MainWindow() { return WinIsWindow(g_state.window) ? g_state.window : WinHandle::None; }

int QueueEntryFailed() { return g_state.entryFailed ? 1 : 0; }

int CreateMainWindow()
{
    // Set before WinInit, so the handler is already in place when the window system starts.
    WinSetDisplayLostHandler(EndOnLostDisplay);
    WinInit();
    while (!WinRegisterClass("Tolm", MainWindowProc, "tolmicon"))
        if (!Retry("RegisterClass failed"))
            return 0;
    WinHandle window;
    while ((window = WinCreateWindow("Tolm", kTitle, WinDefaultPosition, WinDefaultPosition, DialogUnitsX(160),
                                     DialogUnitsY(151), WinHandle::None, WinAcceptFiles)) == WinHandle::None)
        if (!Retry("Window creation failed"))
            return 0;
    // Unlike the two steps above, a control that cannot be created ends the attempt at once,
    // without a Retry box.
    for (const ControlSpec &c : kControls)
        if (WinCreateControl(window, c.kind, c.id, c.text, DialogUnitsX(c.x), DialogUnitsY(c.y),
                             DialogUnitsX(c.width), DialogUnitsY(c.height), c.flags) == WinHandle::None)
            return 0;
    WinHandle action = WinGetControl(window, IDC_ACTION);
    for (const char *name : kActions)
        WinListAdd(action, name);
    // "Cancel" starts disabled; BusyMode enables it while a command runs.
    WinEnable(WinGetControl(window, IDC_CANCEL), false);
    return 1;
}

int RunMainLoop()
{
    WinHandle window = MainWindow();
    if (window == WinHandle::None)
        return 0;
    WinShowWindow(window);
    WinSendMessage(window, MSG_REFRESH_QUEUE);
    // Posted rather than called, so the command runs from the loop below like a press of the
    // button. The high word of the parameter is 0, so the handler gets notification code 0.
    if (QueueFirst(MainQueue()))
        WinPostMessage(window, WinMsgCommand, IDC_PROCESS_ALL, 0);
    WinMsg msg;
    for (;;) {
        int got = WinGetMessage(&msg);
        if (got == 0)
            return static_cast<int>(msg.wparam);
        if (got < 0) {
            // Headless: "Process All" has stopped and no user can act, so
            // the run is over, as if the window had been closed.
            if (MainWindow() == WinHandle::None)
                return 0;
            // Destroying the window posts the quit message, so the loop goes on to fetch it and
            // ends by the same path as a window closed by the user.
            WinDestroyWindow(MainWindow());
            continue;
        }
        WinDispatchMessage(msg);
    }
}
