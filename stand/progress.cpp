// The progress record, the bar in control 1014 and the three times. The
// progress copy holds the record of the latest Begin or Update, so a
// repaint and the "Cancel" button reach whatever operation runs.
#include "stand/progress.h"

#include "core/checked_alloc.h"
#include "stand/main_window.h"
#include "stand/status_display.h"

#include "platform/ui/ui.h"
#include "platform/vorn/vorn.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr const char *kModule = "stand\\rmiwin";

// The copy keeps its own copy of the text, so a repaint after the record
// (and whatever text it pointed to) has gone still shows it.
ProgressRecord g_copy = {0, 0, nullptr};
std::string g_copyText;
time_t g_start = 0;
int g_spanFirst = 0, g_spanCount = 0;
const int *g_spanCurrent = nullptr;
time_t (*g_clock)() = nullptr;
bool g_terminalLine = false;

void TakeCopy(const ProgressRecord &record)
{
    g_copy = record;
    if (record.text) {
        g_copyText = record.text;
        g_copy.text = g_copyText.c_str();
    }
}

time_t Now() { return g_clock ? g_clock() : std::time(nullptr); }

std::string FormatPercent(const char *format, int percent)
{
    char text[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, format, percent);
#pragma GCC diagnostic pop
    return text;
}

// Headless, the bar is a line on standard error when that is a terminal.
void TerminalProgress(int percent, const std::string &text)
{
    if (!WinIsHeadless() || !isatty(STDERR_FILENO))
        return;
    std::fprintf(stderr, "\r%3d%% %-60.60s", percent, text.c_str());
    std::fflush(stderr);
    g_terminalLine = true;
}

void DrawBar(const ProgressRecord &record)
{
    WinHandle bar = WinGetControl(MainWindow(), IDC_PROGRESS);
    if (bar != WinHandle::None) {
        WinRect r = WinGetClientRect(bar);
        r.left += 1;
        r.top += 1;
        r.right -= 1;
        r.bottom -= 1;
        WinPaintBegin(bar);
        if (record.percent != 0) {
            char text[16];
            std::snprintf(text, sizeof text, "%d%%", record.percent);
            int split = (r.right - 1) * record.percent / 100;
            WinPaintFill(bar, {r.left, r.top, split, r.bottom}, 128, 128, 128);
            WinPaintFill(bar, {split + 1, r.top, r.right, r.bottom}, 192, 192, 192);
            int averageWidth = 0, height = 0;
            WinTextMetrics(&averageWidth, &height);
            int length = static_cast<int>(std::strlen(text));
            WinPaintText(bar, (r.right - length * averageWidth - r.left) / 2, (r.bottom - r.top - height) / 2, text);
        } else {
            WinPaintFill(bar, r, 192, 192, 192);
        }
        WinPaintEnd(bar);
    }
    std::string status;
    if (record.text) {
        status = FormatPercent(record.text, record.percent);
        StatusLineSet(status.c_str());
    }
    if (record.percent != 0)
        TerminalProgress(record.percent, status);
}

void ShowTimes(int percent)
{
    if (g_start == 0)
        return;
    WinHandle window = MainWindow();
    long used = static_cast<long>(Now() - g_start);
    if (used < 0)
        used = 0;
    char text[16];
    FormatDuration(used, text);
    WinSetText(WinGetControl(window, IDC_TIME_USED), text);
    if (percent > 0) {
        long left = (100 - percent) * used / percent;
        FormatDuration(left, text);
        WinSetText(WinGetControl(window, IDC_TIME_LEFT), text);
        FormatDuration(left + used, text);
        WinSetText(WinGetControl(window, IDC_TIME_TOTAL), text);
    } else {
        WinSetText(WinGetControl(window, IDC_TIME_LEFT), "");
        WinSetText(WinGetControl(window, IDC_TIME_TOTAL), "");
    }
}

}  // namespace

int SpanPercent(int percent, int current, int first, int count)
{
    if (count == 0)
        return percent;
    return static_cast<int>((percent * 0.01 + (current - first)) / count * 100.0);
}

void FormatDuration(long seconds, char out[16])
{
    if (seconds < 0)
        seconds = 0;
    long hours = seconds / 3600;
    if (hours > 999)
        hours = 999;
    std::snprintf(out, 16, "%3d:%02d:%02d", static_cast<int>(hours), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60));
}

ProgressRecord *ProgressBegin(void *, const char *text)
{
    auto *record = static_cast<ProgressRecord *>(CheckedAlloc(kModule, __LINE__, sizeof(ProgressRecord), 1));
    if (!record)
        return nullptr;
    record->text = text;
    TakeCopy(*record);
    return record;
}

void ProgressUpdate(void *, ProgressRecord *record, const char *text, int percent)
{
    // A cancelled operation makes no more progress: what its end reports
    // (a picture's 100 %, say) would read as work done.
    if (!record || record->abort)
        return;
    if (g_spanCount != 0 && g_spanCurrent)
        percent = SpanPercent(percent, *g_spanCurrent, g_spanFirst, g_spanCount);
    if (text) {
        // Shown with the percent filled in, never as a bare format.
        record->text = text;
        StatusLineSet(FormatPercent(text, percent).c_str());
    }
    if (percent == 0 || percent != record->percent) {
        record->percent = percent;
        DrawBar(*record);
    }
    ShowTimes(record->percent);
    TakeCopy(*record);
}

void ProgressEnd(void *, ProgressRecord *record)
{
    if (!record)
        return;
    record->percent = 0;
    ProgressRecord empty = *record;
    empty.text = nullptr;
    DrawBar(empty);
    // A finished operation keeps its last times; a cancelled one has no
    // time left and no total, as its empty bar says.
    if (record->abort)
        ShowTimes(0);
    if (g_terminalLine) {
        std::fputc('\n', stderr);
        g_terminalLine = false;
    }
    VnFree(kModule, __LINE__, record, sizeof(ProgressRecord));
}

int PumpMessagesAbort(void *, ProgressRecord *record)
{
    WinMsg msg;
    while (WinPeekMessage(&msg))
        WinDispatchMessage(msg);
    if (record)
        record->abort = g_copy.abort;
    return g_copy.abort;
}

void StartTimer() { g_start = Now(); }

void SetPlaySpan(int firstFrame, int frameCount, const int *currentFrame)
{
    g_spanFirst = firstFrame;
    g_spanCount = currentFrame ? frameCount : 0;
    g_spanCurrent = currentFrame;
}

void ProgressResetState()
{
    g_copy = {0, 0, nullptr};
    g_start = 0;
    g_spanFirst = g_spanCount = 0;
    g_spanCurrent = nullptr;
}

void ProgressCancel() { g_copy.abort = 1; }

void DrawProgressCopy() { DrawBar(g_copy); }

void SetProgressClock(time_t (*clock)()) { g_clock = clock; }
