// The records, the window class and the event handling of VNL tool
// windows. Events become short texts ("x y 1 token EXECUTE") run with
// VnlInterpret in the window's interpreter; an error in one is reported
// there and ends at VnlInterpret, never inside the window layer. A
// window's destroy handling owns its records and those of its controls.
#include "vnl/tool_windows.h"

#include "core/checked_alloc.h"
#include "stand/host_services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Messages enter at UiWndProc, which takes the interpreter and the record from the window's two
// user-data slots and checks them against the interpreter's list before using either. Commands and
// scrolls go on to the control handlers, which read the control's state and pass it to RunEvent as
// numbers. The list also decides lifetime: a record is found through it while linked, and freeing
// one unlinks it first. The text of an event may delete records, so after RunEvent a record must
// be looked up again before it is touched.
constexpr const char *kModule = "vnl\\tool_windows";

// "a b c token EXECUTE", as long as it needs to be.
void RunEvent(VnlContext *c, std::initializer_list<long> inputs, VnlCell token)
{
    if (!token)
        return;
    std::string text;
    // Inputs 120, 45 and 1 with token 5000 give "120 45 1 5000 EXECUTE", so EXECUTE finds the
    // token on top and the last input just below it.
    for (long value : inputs)
        text += std::to_string(value) + ' ';
    text += std::to_string(static_cast<long>(token)) + " EXECUTE";
    VnlInterpret(c, text.c_str());
}

// The record of a control of the window.
VnlUiItem *ItemOfControl(VnlContext *c, const VnlUiItem *window, intptr_t control)
{
    const auto handle = static_cast<WinHandle>(static_cast<uint32_t>(control));
    // The walk stops at the node without a successor, which ends the list and is not treated as a
    // record.
    for (VnNode *n = c->toolWindows.head; n && n->succ; n = n->succ) {
        auto *item = reinterpret_cast<VnlUiItem *>(n);
        if (item->window == handle && item->parent == window)
            return item;
    }
    return nullptr;
}

}  // namespace

int UiRegisterClass()
{
    // A class already registered with this procedure counts as success, so the call may be
    // repeated.
    if (WinClassProc(kUiClassName) == UiWndProc)
        return 1;
    if (WinRegisterClass(kUiClassName, UiWndProc, "aaaaicon"))
        return 1;
    WinMessageBox(WinHandle::None, "VNL-UI window registration failed", "VornInit", WinBoxIconError);
    return 0;
}

void UiInitList(VnlContext *c) { VnNewList(&c->toolWindows); }

void UiFreeAll(VnlContext *c)
{
    // Each pass starts again at the head because destroying a window can remove many records at
    // once, which would leave a saved next pointer dangling.
    while (VnNode *head = c->toolWindows.head) {
        if (!head->succ)
            break;
        auto *item = reinterpret_cast<VnlUiItem *>(head);
        // A live window's destroy handling frees its records; with the
        // token cleared it runs nothing.
        if (item->kind == UiKindWindow && !item->closing && WinIsWindow(item->window) &&
            WinGetUserData(item->window, 0) == c && WinGetUserData(item->window, 1) == item) {
            item->token = 0;
            WinDestroyWindow(item->window);
            continue;
        }
        // Reached by controls and by windows whose destroy message would not lead back to this
        // record.
        if (item->kind == UiKindWindow)
            UiFreeWindow(c, item);
        else
            UiFreeItem(item);
    }
}

UiControlHead UiPopControlHead(VnlContext *c, bool withParent)
{
    // Coordinates stay within the window system's 16-bit range.
    auto pop = [c] { return static_cast<int>(std::clamp<int64_t>(VnlPopInt(c), -32768, 32767)); };
    // Each pop takes the current top of the stack, so these assignments must keep their order. A
    // coordinate of 40000 is cut to 32767 before it is converted to pixels.
    UiControlHead head{};
    head.title = static_cast<VnlCell>(VnlPopInt(c));
    head.height = DialogUnitsY(pop());
    head.width = DialogUnitsX(pop());
    head.y = DialogUnitsY(pop());
    head.x = DialogUnitsX(pop());
    head.token = static_cast<VnlCell>(VnlPopInt(c));
    if (withParent)
        head.parent = static_cast<VnlCell>(VnlPopInt(c));
    return head;
}

VnlUiItem *UiNewItem(const char *title)
{
    auto *item = static_cast<VnlUiItem *>(CheckedAlloc(kModule, __LINE__, sizeof(VnlUiItem), 1));
    // A longer title is cut to 255 characters and a NUL.
    if (item)
        std::snprintf(item->title, sizeof item->title, "%s", title ? title : "");
    return item;
}

void UiLinkItem(VnlContext *c, VnlUiItem *item, int32_t kind, VnlUiItem *parent, VnlCell token)
{
    item->kind = kind;
    item->parent = parent;
    item->token = token;
    // Linked last, so that the list never holds a record whose kind, parent and token are unset.
    VnAddHead(&c->toolWindows, &item->node);
}

VnlUiItem *UiFindItem(VnlContext *c, VnlCell address)
{
    if (!address)
        return nullptr;
    // The address is only compared with the nodes, not read through, so an arbitrary number from a
    // script simply yields null. The cast back relies on the node being the record's first member.
    for (VnNode *n = c->toolWindows.head; n && n->succ; n = n->succ)
        if (reinterpret_cast<VnlCell>(n) == address)
            return reinterpret_cast<VnlUiItem *>(n);
    return nullptr;
}

void UiFreeWindow(VnlContext *c, VnlUiItem *window)
{
    VnNode *n = c->toolWindows.head;
    while (n && n->succ) {
        // Taken before the node may be freed. The window's own record survives this loop because
        // its parent is null.
        VnNode *next = n->succ;
        if (reinterpret_cast<VnlUiItem *>(n)->parent == window)
            UiFreeItem(reinterpret_cast<VnlUiItem *>(n));
        n = next;
    }
    // The slots are cleared while the record still exists; later messages then find null and go to
    // WinDefaultProc.
    WinSetUserData(window->window, 0, nullptr);
    WinSetUserData(window->window, 1, nullptr);
    UiFreeItem(window);
}

void UiFreeItem(VnlUiItem *item)
{
    // A record that was never linked still has the null links of its cleared allocation and must
    // not be removed from a list.
    if (item->node.succ && item->node.pred)
        VnRemove(&item->node);
    if (item->textBuffer)
        VnFree(kModule, __LINE__, item->textBuffer, static_cast<size_t>(item->bufferSize));
    VnFree(kModule, __LINE__, item, sizeof(VnlUiItem));
}

void UiShowPosition(VnlUiItem *slider)
{
    char text[16];
    std::snprintf(text, sizeof text, "%3d", WinScrollGetPosition(slider->window));
    WinSetText(slider->valueWindow, text);
}

int UiTextWidth(const char *text) { return WinTextWidth(text) + DialogUnitsX(2); }

void UiFillChoice(WinHandle control, const std::vector<std::string> &entries)
{
    WinListReset(control);
    for (const std::string &entry : entries)
        WinListAdd(control, entry.c_str());
    WinRect r = WinGetWindowRect(control);
    // The cap affects only the height, not the entries added: 5 entries give 56 units, and 4000 or
    // more give 32016.
    int count = static_cast<int>(std::min<size_t>(entries.size(), 4000));
    WinMove(control, r.left, r.top, r.right - r.left + 1, DialogUnitsY(count * 8 + 16));
}

void UiControlEvent(VnlContext *c, VnlUiItem *item, uint32_t notification)
{
    switch (item->kind) {
    case UiKindButton:
        RunEvent(c, {}, item->token);
        break;
    case UiKindString:
        // Typing runs nothing; the text is handed over once, when the field loses the focus.
        if (notification != WinNotifyKillFocus)
            break;
        if (item->textBuffer) {
            std::string text = WinGetText(item->window);
            // One byte is kept for the NUL: a buffer of 8 takes 7 characters of a longer text. The
            // size must be at least 1.
            size_t n = std::min(text.size(), static_cast<size_t>(item->bufferSize - 1));
            std::memcpy(item->textBuffer, text.data(), n);
            item->textBuffer[n] = '\0';
        }
        RunEvent(c, {static_cast<long>(reinterpret_cast<VnlCell>(item->textBuffer))}, item->token);
        break;
    case UiKindChoice:
        RunEvent(c, {WinListGetSelection(item->window)}, item->token);
        break;
    case UiKindCheckBox:
        RunEvent(c, {WinGetCheck(item->window)}, item->token);
        break;
    default:
        break;
    }
}

void UiSliderEvent(VnlContext *c, VnlUiItem *item, uint32_t code, int thumb)
{
    if (item->kind != UiKindSlider)
        return;
    int low = 0, high = 0;
    WinScrollGetRange(item->window, &low, &high);
    // In 64 bits: a range may span every int.
    int64_t p = WinScrollGetPosition(item->window);
    // A page is a tenth of the range but at least 1, so 0 to 255 pages by 25 and 0 to 5 still
    // moves.
    int64_t page = std::max<int64_t>((static_cast<int64_t>(high) - low) / 10, 1);
    switch (code) {
    case WinScrollLineUp: p -= 1; break;
    case WinScrollLineDown: p += 1; break;
    case WinScrollPageUp: p -= page; break;
    case WinScrollPageDown: p += page; break;
    case WinScrollThumbPosition:
    case WinScrollThumbTrack: p = thumb; break;
    case WinScrollTop: p = low; break;
    case WinScrollBottom: p = high; break;
    default: return;
    }
    // The bounds are sorted because a range may run backwards and std::clamp needs the lower one
    // first. In 0 to 100, a page down from 95 gives 105 and ends at 100.
    int position = static_cast<int>(std::clamp<int64_t>(p, std::min(low, high), std::max(low, high)));
    WinScrollSetPosition(item->window, position);
    UiShowPosition(item);
    RunEvent(c, {position}, item->token);
}

intptr_t UiWndProc(WinHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    auto *c = static_cast<VnlContext *>(WinGetUserData(window, 0));
    auto *item = static_cast<VnlUiItem *>(WinGetUserData(window, 1));
    // Only a record of the interpreter's list is followed.
    if (!c || !item || UiFindItem(c, reinterpret_cast<VnlCell>(item)) != item || item->window != window)
        return WinDefaultProc(window, message, wparam, lparam);
    switch (message) {
    case WinMsgDestroy:
        item->closing = 1;
        RunEvent(c, {0, 0, 4}, item->token);
        // The destroy text may have removed the record, so only its address is compared until the
        // list confirms it.
        if (UiFindItem(c, reinterpret_cast<VnlCell>(item)) == item)
            UiFreeWindow(c, item);
        return 0;
    case WinMsgClose:
        // Without a token the default handling decides; with one, the script's text replaces it.
        if (!item->token)
            break;
        RunEvent(c, {0, 0, 3}, item->token);
        return 0;
    case WinMsgCommand:
        if (VnlUiItem *control = ItemOfControl(c, item, lparam))
            UiControlEvent(c, control, static_cast<uint32_t>(wparam >> 16 & 0xFFFF));
        break;
    case WinMsgHScroll:
        // The low half of wparam is the scroll code and the high half the thumb, sign-extended so
        // that 0xFFFF means -1.
        if (VnlUiItem *control = ItemOfControl(c, item, lparam))
            UiSliderEvent(c, control, static_cast<uint32_t>(wparam & 0xFFFF),
                          static_cast<int16_t>(static_cast<uint16_t>(wparam >> 16)));
        return 0;
    case WinMsgMouseMove:
    case WinMsgLButtonDown:
    case WinMsgLButtonUp: {
        if (!item->token)
            break;
        // Coordinates are signed 16-bit halves: 0xFFF6 becomes -10, not 65526.
        long x = static_cast<int16_t>(static_cast<uint16_t>(lparam & 0xFFFF));
        long y = static_cast<int16_t>(static_cast<uint16_t>(lparam >> 16 & 0xFFFF));
        // The third input is the distance from WinMsgMouseMove, 0 for a move; close and destroy
        // put 3 and 4 in that place.
        RunEvent(c, {x, y, static_cast<long>(message - WinMsgMouseMove)}, item->token);
        return 0;
    }
    default:
        break;
    }
    return WinDefaultProc(window, message, wparam, lparam);
}
