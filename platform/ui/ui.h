// The window-system layer: window classes with a window procedure, child
// controls, window texts and enable states, a posted-message queue with a
// blocking get and a re-entrant non-blocking pump, dropped files, the
// multi-select open-file dialog, message boxes, beeps, dialog base units,
// text metrics, a wait cursor and retained painting of owner-drawn controls.
//
// Every window and control keeps its state here, in memory; a backend only
// shows it. Two backends exist: FLTK when a display is available, and a
// headless one (no display, or VORN_HEADLESS=1) in which nothing is shown,
// message boxes answer Cancel (or their only button) and the file dialog
// returns nothing. Both accept the event injection that tests use.
#ifndef VORN_PLATFORM_UI_UI_H
#define VORN_PLATFORM_UI_UI_H

#include <cstdint>
#include <string>
#include <vector>

// A window or control; stale handles are detected, never dereferenced.
enum class WinHandle : uint32_t { None = 0 };

// Messages. Commands carry the control id in the low 16 bits of wparam and
// the notification code in the high 16 bits, with the control in lparam.
enum : uint32_t {
    WinMsgCreate = 0x0001,
    WinMsgDestroy = 0x0002,
    WinMsgPaint = 0x000F,
    WinMsgClose = 0x0010,
    WinMsgQuit = 0x0012,
    WinMsgCommand = 0x0111,
    WinMsgHScroll = 0x0114,  // wparam: scroll code | position << 16; lparam: the scroll bar
    WinMsgMouseMove = 0x0200,  // lparam: x (low 16 bits, signed) | y << 16
    WinMsgLButtonDown = 0x0201,
    WinMsgLButtonUp = 0x0202,
    WinMsgDropFiles = 0x0233,  // wparam: the drop (WinDropCount, WinDropFile, WinDropFinish)
    WinMsgUser = 0x0400,
};

// Notification codes of commands.
enum : uint32_t {
    WinNotifyClicked = 0,     // push button, check box
    WinNotifySelChange = 1,   // list box, combo box
    WinNotifyKillFocus = 512, // single-line edit lost the keyboard focus
};

// Scroll codes of WinMsgHScroll.
enum : uint32_t {
    WinScrollLineUp = 0, WinScrollLineDown = 1, WinScrollPageUp = 2, WinScrollPageDown = 3,
    WinScrollThumbPosition = 4, WinScrollThumbTrack = 5, WinScrollTop = 6, WinScrollBottom = 7,
};

enum class WinControlKind {
    ListBox, Button, CheckBox, ComboBox, StaticText, GrayFrame, BlackFrame, Edit, ScrollBar,
};

// Window and control flags.
enum : uint32_t {
    WinAcceptFiles = 1,  // top-level window: dropped files arrive as WinMsgDropFiles
    WinPopup = 2,        // top-level window owned by another (tool windows)
    WinBorder = 4,       // control with a border (static text, edit)
};

constexpr int WinDefaultPosition = -32768;

using WinProc = intptr_t (*)(WinHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

struct WinMsg {
    WinHandle window = WinHandle::None;
    uint32_t message = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
};

struct WinRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One step of a control's retained painting (coordinates in the control).
struct WinPaintOp {
    enum Kind { Fill, Text } kind = Fill;
    WinRect rect;           // Fill: the area; Text: left/top of the text
    uint8_t r = 0, g = 0, b = 0;
    std::string text;
};

// ---- set-up ---------------------------------------------------------------

// Picks the backend: headless when VORN_HEADLESS=1, when DISPLAY is unset
// or when no display opens; FLTK otherwise. Safe to call more than once.
void WinInit();
// Forces a backend (tests): the headless one, or the display one (false
// when no display opens; the layer is then headless).
void WinInitHeadless();
bool WinInitDisplay();
bool WinIsHeadless();
// What ends the program when the connection to the display is lost: the
// windows are gone, and the window system cannot go on, so the handler is
// called from inside the layer and must not return. Without one the layer
// reports the loss and exits with status 1.
void WinSetDisplayLostHandler(void (*handler)());
// Destroys every window (without running their procedures), forgets every
// class and pending message, and returns to the headless backend.
void WinReset();

// ---- classes, windows, controls -------------------------------------------

// Registers a window class; false when the name is taken or invalid.
// `icon` names one of the layer's own icons ("tolmicon"); others give the
// system default.
bool WinRegisterClass(const char *name, WinProc proc, const char *icon);
// The window procedure of a registered class, or null.
WinProc WinClassProc(const char *name);
// A hidden top-level window; WinMsgCreate has run when this returns.
WinHandle WinCreateWindow(const char *className, const char *title, int x, int y, int width, int height,
                          WinHandle owner, uint32_t flags);
// A child control; commands and scroll messages go to the parent's procedure.
WinHandle WinCreateControl(WinHandle parent, WinControlKind kind, int id, const char *text, int x, int y,
                           int width, int height, uint32_t flags);
// Destroys the window (its procedure sees WinMsgDestroy) and its controls.
void WinDestroyWindow(WinHandle window);
bool WinIsWindow(WinHandle window);
void WinShowWindow(WinHandle window);
bool WinIsVisible(WinHandle window);
// The number of top-level windows that exist.
int WinTopLevelCount();

WinHandle WinGetControl(WinHandle parent, int id);
WinHandle WinGetParent(WinHandle control);
int WinGetId(WinHandle control);
WinControlKind WinGetKind(WinHandle control);
std::string WinGetClassName(WinHandle window);

void WinSetText(WinHandle window, const char *text);
std::string WinGetText(WinHandle window);
void WinEnable(WinHandle window, bool enable);
bool WinIsEnabled(WinHandle window);
// Two pointer-wide slots for the window's owner (the window's extra words).
void WinSetUserData(WinHandle window, int slot, void *value);
void *WinGetUserData(WinHandle window, int slot);

// Position and size in pixels, relative to the parent (controls) or the
// screen (windows); the client rectangle starts at 0, 0.
void WinMove(WinHandle window, int x, int y, int width, int height);
WinRect WinGetWindowRect(WinHandle window);
WinRect WinGetClientRect(WinHandle window);

// List box and combo box lines.
void WinListReset(WinHandle control);
int WinListAdd(WinHandle control, const char *text);
int WinListCount(WinHandle control);
std::string WinListText(WinHandle control, int index);
// -1 clears the selection; an index out of range clears it too.
void WinListSetSelection(WinHandle control, int index);
int WinListGetSelection(WinHandle control);

// Check box state (0 or 1).
void WinSetCheck(WinHandle control, int state);
int WinGetCheck(WinHandle control);

// Horizontal scroll bar.
void WinScrollSetRange(WinHandle control, int minimum, int maximum);
void WinScrollGetRange(WinHandle control, int *minimum, int *maximum);
void WinScrollSetPosition(WinHandle control, int position);
int WinScrollGetPosition(WinHandle control);

// Single-line edit: at most `limit` characters can be typed (0: no limit).
void WinEditSetLimit(WinHandle control, int limit);
int WinEditGetLimit(WinHandle control);

// Retained painting of a control: Begin clears it, End shows the steps.
void WinPaintBegin(WinHandle control);
void WinPaintFill(WinHandle control, WinRect rect, uint8_t r, uint8_t g, uint8_t b);
void WinPaintText(WinHandle control, int x, int y, const char *text);
void WinPaintEnd(WinHandle control);
std::vector<WinPaintOp> WinPaintOps(WinHandle control);

// ---- messages ---------------------------------------------------------------

// Calls the window's procedure at once; 0 for a window that does not exist.
intptr_t WinSendMessage(WinHandle window, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
// Queues a message; messages to a window destroyed meanwhile are dropped.
bool WinPostMessage(WinHandle window, uint32_t message, uintptr_t wparam = 0, intptr_t lparam = 0);
// Asks the loop to end with the code once the queue is worked off.
void WinPostQuit(int code);
// Blocking get: 1 a message, 0 the quit request (code in wparam), -1 the
// headless backend has nothing queued and nothing can arrive.
int WinGetMessage(WinMsg *msg);
// Non-blocking: takes the next queued message (never the quit request).
// With nothing queued it asks the display for new events, at most every
// 20 ms: it is cheap enough to call at every pixel of a render.
bool WinPeekMessage(WinMsg *msg);
intptr_t WinDispatchMessage(const WinMsg &msg);
// What a procedure returns for messages it leaves alone: a close request
// destroys the window; everything else answers 0.
intptr_t WinDefaultProc(WinHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Dropped files of a WinMsgDropFiles message.
int WinDropCount(uintptr_t drop);
std::string WinDropFile(uintptr_t drop, int index);
void WinDropFinish(uintptr_t drop);
// The paths of a desktop drop: one URI ("file:///a%20b") or path a line.
std::vector<std::string> WinParseDroppedText(const std::string &text);

// ---- dialogs, boxes, metrics ------------------------------------------------

enum : uint32_t { WinBoxOk = 0, WinBoxRetryCancel = 5, WinBoxIconError = 0x10 };
enum : int { WinIdOk = 1, WinIdCancel = 2, WinIdRetry = 4 };

int WinMessageBox(WinHandle owner, const char *text, const char *caption, uint32_t flags);
void WinBeep();

struct WinFileFilter {
    const char *name;     // "VNL files"
    const char *pattern;  // "*.VNL", matched without regard to case
};
// The multi-select open-file dialog; true with the chosen full paths.
bool WinOpenFiles(WinHandle owner, const char *title, const std::vector<WinFileFilter> &filters,
                  std::vector<std::string> *paths);

// Low 16 bits: the horizontal base unit; high 16 bits: the vertical one.
uint32_t WinDialogBaseUnits();
// Average character width and character height of the controls' font.
void WinTextMetrics(int *averageWidth, int *height);
int WinTextWidth(const char *text);
void WinSetWaitCursor(WinHandle window, bool wait);

// ---- event injection (tests) ------------------------------------------------
// Each posts what a user's action would, as the backend does; actions on a
// disabled or hidden control do nothing, as they would on screen.

// A push button's click, a check box's toggle.
bool WinTestClick(WinHandle control);
// A list box or combo box selection by the user.
bool WinTestSelect(WinHandle control, int index);
// Files dropped on a window that accepts them.
bool WinTestDrop(WinHandle window, const std::vector<std::string> &paths);
// The user's close request (the frame's close box).
bool WinTestClose(WinHandle window);
// Text typed into an edit, then the focus moved away.
bool WinTestEditText(WinHandle control, const char *text);
// A scroll action on a scroll bar.
bool WinTestScroll(WinHandle control, uint32_t code, int position);
// Mouse moves and left-button presses in a window's client area.
bool WinTestMouse(WinHandle window, uint32_t message, int x, int y);
// The answer of the next open-file dialogs (headless; empty: none).
void WinTestSetOpenFiles(const std::vector<std::string> &paths);
// Beeps and message boxes since the last WinReset.
int WinTestBeepCount();
int WinTestBoxCount();
bool WinTestWaitCursor(WinHandle window);

#endif
