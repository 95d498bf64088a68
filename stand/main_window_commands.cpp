// The commands of the main window's controls, busy mode and the refresh of
// the queue list. While "Render" or "Process All" runs (busy mode) only
// "Cancel" acts: the other controls stay disabled whatever arrives
// meanwhile (a drop refreshes the list but enables nothing), and their
// commands are ignored, so no entry can go while it runs.
#include "stand/main_window.h"

#include "stand/file_queue.h"
#include "stand/progress.h"
#include "stand/queue_entry.h"
#include "stand/status_display.h"

#include <string>
#include <vector>

namespace {

// "Cancel" is not in the list because BusyMode switches it the opposite way.
const int kBusyControls[] = {IDC_QUEUE, IDC_DELETE, IDC_LOAD, IDC_RENDER, IDC_PROCESS_ALL, IDC_ACTION,
                             IDC_ACTION_LABEL};

WinHandle Control(int id) { return WinGetControl(MainWindow(), id); }

void EnableControl(int id, bool enable) { WinEnable(Control(id), enable); }

void ShowAction(const QueueEntry *entry)
{
    // An action is also its line number in the box; -1 leaves no line selected.
    WinListSetSelection(Control(IDC_ACTION), entry ? entry->action : -1);
}

// Switching off enables all the listed controls, whatever the queue holds. Both commands therefore
// call RefreshQueueList afterwards, which disables those that have nothing to act on.
void BusyMode(bool on, bool keepStatus)
{
    MainState().busyMode = on;
    for (int id : kBusyControls)
        EnableControl(id, !on);
    EnableControl(IDC_CANCEL, on);
    // The error of a failed entry stays readable after the command.
    if (!keepStatus)
        StatusLineSet("");
}

// Runs one entry with copies of its fields; notes a failure.
bool RunEntry(const QueueEntry *entry)
{
    std::string path = entry->path;
    int action = entry->action;
    if (ProcessQueueEntry(path.c_str(), action))
        return true;
    // A later success does not clear this, so QueueEntryFailed still reports the failure.
    MainState().entryFailed = true;
    return false;
}

void QueueListCommand()
{
    int line = WinListGetSelection(Control(IDC_QUEUE));
    // RefreshQueueList adds the lines in queue order, so a line number is a queue position. When
    // no entry is at that position, the previous selection stays.
    QueueEntry *entry = QueueAt(MainQueue(), line);
    if (!entry)
        return;
    MainQueue()->selected = entry;
    EnableControl(IDC_RENDER, true);
    EnableControl(IDC_DELETE, true);
    EnableControl(IDC_ACTION, true);
    EnableControl(IDC_ACTION_LABEL, true);
    ShowAction(entry);
}

void DeleteCommand()
{
    FileQueue *queue = MainQueue();
    if (!queue->selected)
        return;
    QueueRemoveEntry(queue, queue->selected);
    // The selection moves to the head of the queue, not to the neighbour of the removed entry;
    // null when that was the last one.
    queue->selected = QueueFirst(queue);
    if (queue->selected) {
        ShowAction(queue->selected);
    } else {
        WinListSetSelection(Control(IDC_QUEUE), -1);
        EnableControl(IDC_ACTION, false);
        EnableControl(IDC_ACTION_LABEL, false);
    }
    RefreshQueueList();
}

void LoadCommand()
{
    static const std::vector<WinFileFilter> filters = {
        {"Project files", "*.PRJ"}, {"VNL files", "*.VNL"}, {"All files", "*.*"}};
    std::vector<std::string> paths;
    if (WinOpenFiles(MainWindow(), "Add File", filters, &paths)) {
        WinSetWaitCursor(MainWindow(), true);
        for (const std::string &path : paths)
            QueueFile(path.c_str(), ACTION_RENDER);
        WinSetWaitCursor(MainWindow(), false);
    }
    RefreshQueueList();
}

void RenderCommand()
{
    // The entry stays in the queue after rendering, whereas "Process All" removes each one it
    // completes.
    QueueEntry *entry = MainQueue()->selected;
    if (!entry)
        return;
    BusyMode(true, false);
    bool ok = RunEntry(entry);
    BusyMode(false, !ok);
    RefreshQueueList();
}

void ProcessAllCommand()
{
    FileQueue *queue = MainQueue();
    BusyMode(true, false);
    // Without this, a press of "Cancel" left from an earlier command would stop the run after its
    // first entry.
    MainState().cancel = false;
    bool failed = false;
    for (;;) {
        // The head is fetched anew each round, because the finished entry has been freed and
        // dropped files may have been appended meanwhile; those are processed too.
        QueueEntry *entry = QueueFirst(queue);
        queue->selected = entry;
        if (!entry)
            break;
        // A failed entry stays at the head and selected, and the entries behind it are not tried.
        if (!RunEntry(entry)) {
            failed = true;
            break;
        }
        // Tested before the removal, so the entry during which "Cancel" was pressed stays queued
        // even if it reported success. With A, B and C queued and the press during B, A is gone
        // while B and C remain.
        if (MainState().cancel)
            break;
        QueueRemoveEntry(queue, entry);
        RefreshQueueList();
    }
    BusyMode(false, failed);
    RefreshQueueList();
}

void ActionCommand(int notification)
{
    if (notification != WinNotifySelChange)
        return;
    QueueEntry *entry = MainQueue()->selected;
    int line = WinListGetSelection(Control(IDC_ACTION));
    if (!entry) {
        WinBeep();
        return;
    }
    // With no line selected the value lies outside 0 to 2 and the entry keeps its action.
    if (line >= ACTION_RENDER && line <= ACTION_LOAD)
        entry->action = line;
}

}  // namespace

void MainWindowCommand(int id, int notification)
{
    // Handled before the busy test, which would otherwise swallow it. Two marks are needed:
    // ProgressCancel sets the abort that the running operation picks up in PumpMessagesAbort, and
    // the cancel flag keeps "Process All" from going on to the next entry.
    if (id == IDC_CANCEL) {
        ProgressCancel();
        MainState().cancel = true;
        return;
    }
    if (MainState().busyMode)
        return;
    switch (id) {
    case IDC_QUEUE:
        QueueListCommand();
        break;
    case IDC_DELETE:
        DeleteCommand();
        break;
    case IDC_LOAD:
        LoadCommand();
        break;
    case IDC_RENDER:
        RenderCommand();
        break;
    case IDC_PROCESS_ALL:
        ProcessAllCommand();
        break;
    case IDC_ACTION:
        ActionCommand(notification);
        break;
    default:
        break;
    }
}

void RefreshQueueList()
{
    FileQueue *queue = MainQueue();
    WinHandle list = Control(IDC_QUEUE);
    if (list == WinHandle::None)
        return;
    WinListReset(list);
    for (QueueEntry *e = QueueFirst(queue); e; e = QueueNext(e))
        WinListAdd(list, e->path);
    // The reset dropped the list's own selection, so it is set again from the queue; -1 selects no
    // line when there is no selected entry.
    WinListSetSelection(list, QueueIndexOf(queue, queue->selected));
    bool selected = queue->selected != nullptr;
    if (selected)
        ShowAction(queue->selected);
    if (MainState().busyMode)
        return;
    bool filled = QueueFirst(queue) != nullptr;
    EnableControl(IDC_ACTION, selected);
    EnableControl(IDC_ACTION_LABEL, selected);
    EnableControl(IDC_DELETE, filled && selected);
    EnableControl(IDC_RENDER, filled && selected);
    // "Process All" needs only a filled queue, while "Delete" and "Render" also need a selected
    // entry.
    EnableControl(IDC_PROCESS_ALL, filled);
}
