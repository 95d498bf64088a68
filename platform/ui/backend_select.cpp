// Choosing the backend, the headless backend itself, and the calls that go
// straight to the backend: message boxes, beeps, the open-file dialog and
// the font metrics.
#include "platform/ui/window_model.h"

#include <cstdlib>
#include <cstring>

namespace {

std::vector<std::string> g_testOpenFiles;
int g_beeps = 0;
int g_boxes = 0;

// No display: a box answers Cancel when it has that button, else its only
// one; the file dialog answers what a test set up, once.
int HeadlessBox(WinHandle, const char *, const char *, uint32_t flags)
{
    return (flags & 0xF) == WinBoxRetryCancel ? WinIdCancel : WinIdOk;
}

bool HeadlessOpenFiles(WinHandle, const char *, const std::vector<WinFileFilter> &, std::vector<std::string> *paths)
{
    if (g_testOpenFiles.empty())
        return false;
    *paths = g_testOpenFiles;
    g_testOpenFiles.clear();
    return true;
}

// The metrics of the classic system font, so layouts match a display's.
uint32_t HeadlessBaseUnits() { return 8u | 16u << 16; }

void HeadlessTextMetrics(int *averageWidth, int *height)
{
    *averageWidth = 7;
    *height = 16;
}

int HeadlessTextWidth(const char *text) { return 7 * static_cast<int>(std::strlen(text)); }

const WinBackend kHeadless = {
    "headless", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    HeadlessBox, nullptr, HeadlessOpenFiles, HeadlessBaseUnits, HeadlessTextMetrics, HeadlessTextWidth, nullptr,
};

const WinBackend *g_active = &kHeadless;
bool g_chosen = false;
WinDisplayLost g_displayLost = nullptr;

}  // namespace

const WinBackend &WinActiveBackend() { return *g_active; }

void WinInit()
{
    if (g_chosen)
        return;
    g_chosen = true;
    const char *headless = std::getenv("VORN_HEADLESS");
    const char *display = std::getenv("DISPLAY");
    if ((headless && std::strcmp(headless, "1") == 0) || !display || !*display)
        return;
    if (const WinBackend *b = WinOpenDisplayBackend())
        g_active = b;
}

void WinInitHeadless()
{
    WinReset();
    g_chosen = true;
}

bool WinInitDisplay()
{
    WinReset();
    g_chosen = true;
    if (const WinBackend *b = WinOpenDisplayBackend())
        g_active = b;
    return g_active != &kHeadless;
}

bool WinIsHeadless() { return g_active == &kHeadless; }

void WinSetDisplayLostHandler(void (*handler)()) { g_displayLost = handler; }

WinDisplayLost WinDisplayLostHandler() { return g_displayLost; }

void WinReset()
{
    WinForgetAllWindows();
    WinForgetAllMessages();
    if (g_active->shutdown)
        g_active->shutdown();
    g_active = &kHeadless;
    g_chosen = false;
    g_testOpenFiles.clear();
    g_beeps = 0;
    g_boxes = 0;
}

int WinMessageBox(WinHandle owner, const char *text, const char *caption, uint32_t flags)
{
    ++g_boxes;
    return g_active->messageBox(owner, text ? text : "", caption ? caption : "", flags);
}

void WinBeep()
{
    ++g_beeps;
    if (g_active->beep)
        g_active->beep();
}

bool WinOpenFiles(WinHandle owner, const char *title, const std::vector<WinFileFilter> &filters,
                  std::vector<std::string> *paths)
{
    paths->clear();
    return g_active->openFiles(owner, title ? title : "", filters, paths) && !paths->empty();
}

uint32_t WinDialogBaseUnits() { return g_active->baseUnits(); }

void WinTextMetrics(int *averageWidth, int *height) { g_active->textMetrics(averageWidth, height); }

int WinTextWidth(const char *text) { return g_active->textWidth(text ? text : ""); }

void WinTestSetOpenFiles(const std::vector<std::string> &paths) { g_testOpenFiles = paths; }
int WinTestBeepCount() { return g_beeps; }
int WinTestBoxCount() { return g_boxes; }
