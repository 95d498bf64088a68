// The status line: control 1011 of the main window, and standard output
// when no one can see the window.
#include "stand/status_display.h"

#include "platform/ui/ui.h"
#include "stand/main_window.h"

#include <cstdio>

namespace {

std::string g_text;
std::string g_shown;
unsigned g_serial = 0;

}  // namespace

void StatusLineSet(const char *text)
{
    g_text = text ? text : "";
    WinHandle window = MainWindow();
    if (window != WinHandle::None)
        WinSetText(WinGetControl(window, IDC_STATUS), g_text.c_str());
}

void StatusLineShow(const char *text)
{
    StatusLineSet(text);
    g_shown = g_text;
    ++g_serial;
    if (MainWindow() == WinHandle::None || WinIsHeadless()) {
        std::fputs(g_text.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

const std::string &StatusLineText() { return g_text; }
const std::string &StatusLineLastShown() { return g_shown; }
unsigned StatusLineSerial() { return g_serial; }
