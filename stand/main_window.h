// The main window: the file queue with its buttons, the action box, the
// status line, the progress bar and the time display. Commands run inside
// the window procedure; a running command pumps messages, so commands nest,
// and busy mode keeps that nesting to "Cancel", painting and dropped files.
#ifndef VORN_STAND_MAIN_WINDOW_H
#define VORN_STAND_MAIN_WINDOW_H

#include "platform/ui/ui.h"

// Control ids, in creation order.
enum MainControlId {
    IDC_QUEUE = 1000,
    IDC_DELETE = 1004,
    IDC_LOAD = 1005,
    IDC_RENDER = 1006,
    IDC_PROCESS_ALL = 1007,
    IDC_ACTION = 1008,
    IDC_ACTION_LABEL = 1009,
    IDC_CANCEL = 1010,
    IDC_STATUS = 1011,
    IDC_STATUS_LABEL = 1012,
    IDC_STATUS_FRAME = 1013,
    IDC_PROGRESS = 1014,
    IDC_TIME_USED = 1015,
    IDC_TIME_LEFT = 1016,
    IDC_TIME_TOTAL = 1017,
    IDC_TIME_USED_LABEL = 1018,
    IDC_TIME_LEFT_LABEL = 1019,
    IDC_TIME_TOTAL_LABEL = 1020,
    IDC_TIME_FRAME = 1021,
};

// Private message: refresh the queue list.
constexpr uint32_t MSG_REFRESH_QUEUE = 1424;

// Registers the class "Tolm" and creates the window (hidden) with its
// controls; 1, or 0 when the user gave up.
int CreateMainWindow();
// Shows the window, starts "Process All" when the queue is not empty and
// dispatches messages until the window is destroyed; returns the quit code.
// Headless, the window is closed once nothing is left to do.
int RunMainLoop();
// The main window, or None.
WinHandle MainWindow();
// 1 once a queue entry failed in this run (a headless run then ends with 7).
int QueueEntryFailed();

// Inside the shell: the window state the commands and the progress display
// share.
struct MainWindowState {
    WinHandle window = WinHandle::None;
    int busyCount = 0;      // button commands running (they nest)
    bool busyMode = false;  // a "Render" or "Process All" runs
    bool cancel = false;    // "Cancel" was pressed; cleared by "Process All"
    bool entryFailed = false;
};
MainWindowState &MainState();

// The command handlers (window procedure) and the queue-list refresh.
void MainWindowCommand(int id, int notification);
void RefreshQueueList();

#endif
