// Tool windows of VNL scripts: the record of each tool window and control,
// the window class "VNL_UICLASS" with its window procedure, and the events
// that windows and controls turn into VNL text run in the interpreter that
// made them. Each interpreter keeps its records in its own tool-window list
// (newest first); the UI_ words (words_ui.cpp) work on that list only, so
// an address that is not in it is never followed.
#ifndef VORN_VNL_TOOL_WINDOWS_H
#define VORN_VNL_TOOL_WINDOWS_H

#include "platform/ui/ui.h"
#include "platform/vorn/vorn.h"
#include "vnl/vnl.h"

#include <cstdint>
#include <string>
#include <vector>

// Kinds of records.
enum : int32_t {
    UiKindWindow = 0,
    UiKindButton = 1,
    UiKindSlider = 2,
    UiKindString = 3,
    UiKindText = 4,
    UiKindChoice = 5,
    UiKindCheckBox = 6,
};

constexpr int kUiTitleSize = 256;
constexpr const char *kUiClassName = "VNL_UICLASS";

// One tool window or control, allocated cleared.
struct VnlUiItem {
    VnNode node;             // links the record into its interpreter's list
    int32_t kind;
    WinHandle window;        // the tool window or the control
    VnlUiItem *parent;       // a control's tool window; null for a window
    VnlCell token;           // execution token run for events; 0: none
    char title[kUiTitleSize];
    VnlCell choiceList;      // the script's list of string addresses (key 10); not owned
    VnlCell shownText;       // the script's text (key 5); not owned
    char *textBuffer;        // a string field's own buffer
    int32_t bufferSize;
    WinHandle labelWindow;   // the title left of a string, text, slider or choice
    WinHandle valueWindow;   // a slider's position, right of it
    // Beyond the design's fields: set while the window's destroy handling
    // runs, so that a UI_DELETE from its destroy text does not free the
    // records under it.
    int32_t closing;
};

// The head every control word pops: positions and sizes already in pixels.
struct UiControlHead {
    VnlCell title;
    int x, y, width, height;
    VnlCell token;
    VnlCell parent;
};

// Registers the class once: 1, or 0 after the box "VNL-UI window
// registration failed". The registration lives in the window layer, so
// it goes with WinReset and is then made again.
int UiRegisterClass();
intptr_t UiWndProc(WinHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// An empty tool-window list (VnlCreate).
void UiInitList(VnlContext *ctx);
// Destroys every window of the list and frees every record exactly once
// (VnlFree, while the interpreter is whole). No destroy text runs: the
// interpreter is going away.
void UiFreeAll(VnlContext *ctx);
// Pops title, height, width, y, x, token and parent (a window's head has
// no parent).
UiControlHead UiPopControlHead(VnlContext *ctx, bool withParent = true);
// A new cleared record with the title (null: empty); null when memory fails.
VnlUiItem *UiNewItem(const char *title);
// Sets kind, parent and token and links the record at the head of the list.
void UiLinkItem(VnlContext *ctx, VnlUiItem *item, int32_t kind, VnlUiItem *parent, VnlCell token);
// The record at `address` when it is in the interpreter's list, else null.
VnlUiItem *UiFindItem(VnlContext *ctx, VnlCell address);
// Unlinks and frees a record and its text buffer.
void UiFreeItem(VnlUiItem *item);
// Frees a window's controls' records and its own, running nothing.
void UiFreeWindow(VnlContext *ctx, VnlUiItem *window);
// The width of a label in pixels: the text's width plus 2 dialog units.
int UiTextWidth(const char *text);
// Empties the choice control, adds the entries in order, and resizes it
// to (count * 8 + 16) vertical dialog units high and one pixel wider.
void UiFillChoice(WinHandle control, const std::vector<std::string> &entries);
// Shows a slider's position in its value window ("%3d").
void UiShowPosition(VnlUiItem *slider);
// A control's event (a command with its notification code).
void UiControlEvent(VnlContext *ctx, VnlUiItem *item, uint32_t notification);
// A slider's scroll action; `thumb` is the signed thumb position.
void UiSliderEvent(VnlContext *ctx, VnlUiItem *item, uint32_t code, int thumb);

// The words (words_ui.cpp).
void VnlUiWindowWord(VnlContext *ctx);
void VnlUiButtonWord(VnlContext *ctx);
void VnlUiCheckBoxWord(VnlContext *ctx);
void VnlUiStringWord(VnlContext *ctx);
void VnlUiTextWord(VnlContext *ctx);
void VnlUiSliderWord(VnlContext *ctx);
void VnlUiMxWord(VnlContext *ctx);
void VnlUiDeleteWord(VnlContext *ctx);
void VnlUiSetAttrsWord(VnlContext *ctx);
void VnlUiGetAttrsWord(VnlContext *ctx);
void VnlUiRealizeWord(VnlContext *ctx);

#endif
