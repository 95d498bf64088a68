// Inside the window-system layer: the in-memory record of every window and
// control, and the backend interface through which a display shows them.
// Only platform/ui includes this header.
#ifndef VORN_PLATFORM_UI_WINDOW_MODEL_H
#define VORN_PLATFORM_UI_WINDOW_MODEL_H

#include "platform/ui/ui.h"

#include <string>
#include <vector>

struct WinObject {
    WinHandle handle = WinHandle::None;
    bool topLevel = false;
    WinControlKind kind = WinControlKind::StaticText;  // controls only
    int id = 0;
    std::string className;
    WinProc proc = nullptr;
    std::string icon;
    WinHandle parent = WinHandle::None;  // controls
    WinHandle owner = WinHandle::None;   // top-level windows
    uint32_t flags = 0;
    std::string text;
    bool enabled = true;
    bool visible = false;
    bool destroying = false;
    bool waitCursor = false;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::string> items;
    int selection = -1;
    int check = 0;
    int scrollMin = 0, scrollMax = 100, scrollPos = 0;
    int textLimit = 0;
    std::vector<WinPaintOp> paint;
    void *user[2] = {nullptr, nullptr};
    std::vector<WinHandle> children;
    void *native = nullptr;  // the backend's widget
};

// The live object of a handle, or null.
WinObject *WinLookup(WinHandle handle);

// What a display does with the records. The headless backend leaves every
// slot empty; the layer then keeps state only.
struct WinBackend {
    const char *name;
    void (*created)(WinObject &object);      // window or control made
    void (*destroyed)(WinObject &object);    // before the record goes
    void (*changed)(WinObject &object);      // text, state, lines, geometry
    void (*shown)(WinObject &object);
    void (*repaint)(WinObject &object);      // retained painting changed
    void (*cursor)(WinObject &object);
    // Handles display events; waits for one when `block` is set. The
    // backend turns user actions into posted messages.
    void (*poll)(bool block);
    int (*messageBox)(WinHandle owner, const char *text, const char *caption, uint32_t flags);
    void (*beep)();
    bool (*openFiles)(WinHandle owner, const char *title, const std::vector<WinFileFilter> &filters,
                      std::vector<std::string> *paths);
    uint32_t (*baseUnits)();
    void (*textMetrics)(int *averageWidth, int *height);
    int (*textWidth)(const char *text);
    void (*shutdown)();
};

// Used by WinReset: every record and every queued message goes, no
// procedure runs.
void WinForgetAllWindows();
void WinForgetAllMessages();

// The active backend (never null) and the FLTK one (null when no display
// opens).
const WinBackend &WinActiveBackend();
const WinBackend *WinOpenDisplayBackend();
// The handler of WinSetDisplayLostHandler, or null.
using WinDisplayLost = void (*)();
WinDisplayLost WinDisplayLostHandler();

// Called by a backend for what the user did; each updates the record the
// way the control itself would and posts the message a procedure gets.
void WinUserClicked(WinObject &control);
void WinUserSelected(WinObject &control, int index);
void WinUserDropped(WinObject &window, const std::vector<std::string> &paths);
void WinUserClose(WinObject &window);
void WinUserEdited(WinObject &control, const std::string &text);
void WinUserScrolled(WinObject &control, uint32_t code, int position);
void WinUserMouse(WinObject &window, uint32_t message, int x, int y);

#endif
