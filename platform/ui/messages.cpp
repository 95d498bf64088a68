// The posted-message queue and what feeds it: the blocking get of the main
// loop, the non-blocking pump that long operations enter from inside a
// handler, the quit request, dropped-file payloads, and the user actions
// that a backend (or a test) reports.
#include "platform/ui/window_model.h"

#include <cctype>
#include <cstdint>
#include <deque>
#include <map>

#include <time.h>

namespace {

// Turns user actions and program posts into WinMsg records and hands them to window procedures in
// the order they were queued. A backend calls a WinUser function, which checks the target, updates
// its record, tells the backend through its changed callback and posts to the parent or window.
// The WinTest functions take the same path after checks that give the test an answer.
// WinGetMessage or WinPeekMessage then takes a message out, and WinDispatchMessage passes it to
// the procedure. The queue, the quit flag, the drop payloads and the poll time are shared by all
// of this and cleared together by WinForgetAllMessages.
std::deque<WinMsg> g_queue;
bool g_quitPending = false;
int g_quitCode = 0;
// File lists of drops, keyed by the number that WinMsgDropFiles carries in wparam. An entry stays
// after its message is delivered, until WinDropFinish erases it.
std::map<uintptr_t, std::vector<std::string>> g_drops;
uintptr_t g_nextDrop = 1;

// A render polls for messages at every pixel; asking the display each
// time would cost a round of system calls per pixel. The non-blocking
// pump asks it at most this often, which a person cannot tell from every
// time.
constexpr int64_t kDisplayPollMilliseconds = 20;
// Far enough in the past that the first poll is due at once. It is half of INT64_MIN because
// subtracting INT64_MIN itself from the clock would overflow.
constexpr int64_t kNeverPolled = INT64_MIN / 2;
int64_t g_lastDisplayPoll = kNeverPolled;

// A monotonic clock in milliseconds: the coarse one where the system has
// it, which is fine enough here and reads in a few nanoseconds.
int64_t NowMilliseconds()
{
    timespec now{};
#ifdef CLOCK_MONOTONIC_COARSE
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
#else
    clock_gettime(CLOCK_MONOTONIC, &now);
#endif
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Whether the non-blocking pump asks the display now; the clock read is
// the only cost of a poll in between.
bool DisplayPollDue()
{
    const int64_t now = NowMilliseconds();
    if (now - g_lastDisplayPoll < kDisplayPollMilliseconds)
        return false;
    g_lastDisplayPoll = now;
    return true;
}

// A message whose window went away is dropped; a drop payload with it.
bool TakeLive(WinMsg *msg)
{
    while (!g_queue.empty()) {
        WinMsg m = g_queue.front();
        g_queue.pop_front();
        if (WinIsWindow(m.window)) {
            *msg = m;
            return true;
        }
        if (m.message == WinMsgDropFiles)
            g_drops.erase(m.wparam);
    }
    return false;
}

// The gate for user actions on controls: returns the parent that gets the message, or null when
// the control cannot react. The control must be enabled and visible, and its parent must exist, be
// enabled and not be on its way out.
WinObject *LiveControl(WinObject &control)
{
    if (control.topLevel || !control.enabled || !WinIsVisible(control.handle))
        return nullptr;
    WinObject *parent = WinLookup(control.parent);
    if (!parent || parent->destroying || !parent->enabled)
        return nullptr;
    return parent;
}

// Packs id and notification into one word: id 5 with WinNotifySelChange gives 0x00010005. The mask
// keeps a negative id from spilling into the notification half.
void PostCommand(WinObject &parent, WinObject &control, uint32_t notification)
{
    WinPostMessage(parent.handle, WinMsgCommand,
                   (static_cast<uintptr_t>(control.id) & 0xFFFF) | static_cast<uintptr_t>(notification) << 16,
                   static_cast<intptr_t>(control.handle));
}

}  // namespace

void WinForgetAllMessages()
{
    // g_nextDrop is left alone, so a drop number kept from before the reset cannot name a later
    // payload.
    g_queue.clear();
    g_drops.clear();
    g_quitPending = false;
    g_quitCode = 0;
    g_lastDisplayPoll = kNeverPolled;
}

// Works for a window that is being destroyed as well, which is how WinMsgDestroy arrives. The
// procedure may destroy its window, so the record is not touched after the call. Controls have no
// procedure of their own here and answer 0.
intptr_t WinSendMessage(WinHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    WinObject *w = WinLookup(window);
    if (!w || !w->proc)
        return 0;
    return w->proc(window, message, wparam, lparam);
}

bool WinPostMessage(WinHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam)
{
    if (!WinIsWindow(window))
        return false;
    g_queue.push_back(WinMsg{window, message, wparam, lparam});
    return true;
}

void WinPostQuit(int code)
{
    g_quitPending = true;
    g_quitCode = code;
}

int WinGetMessage(WinMsg *msg)
{
    for (;;) {
        if (TakeLive(msg))
            return 1;
        // Tested only once the queue is empty, so messages posted before or after WinPostQuit
        // still come first. Clearing the flag makes one request end one loop.
        if (g_quitPending) {
            g_quitPending = false;
            *msg = WinMsg{WinHandle::None, WinMsgQuit, static_cast<uintptr_t>(g_quitCode), 0};
            return 0;
        }
        if (!WinActiveBackend().poll)
            return -1;
        // Blocks until the display has something. That need not produce a message, hence the loop
        // around it.
        WinActiveBackend().poll(true);
        // Counts as a poll for WinPeekMessage too, so a pump entered from the next handler does
        // not ask the display again straight away.
        g_lastDisplayPoll = NowMilliseconds();
    }
}

// Queued messages are handed out without reading the clock or asking the display. A pending quit
// stays pending for the main loop to find.
bool WinPeekMessage(WinMsg *msg)
{
    if (g_queue.empty() && WinActiveBackend().poll && DisplayPollDue())
        WinActiveBackend().poll(false);
    return TakeLive(msg);
}

intptr_t WinDispatchMessage(const WinMsg &msg)
{
    return WinSendMessage(msg.window, msg.message, msg.wparam, msg.lparam);
}

intptr_t WinDefaultProc(WinHandle window, uint32_t message, uintptr_t, intptr_t)
{
    if (message == WinMsgClose)
        WinDestroyWindow(window);
    return 0;
}

int WinDropCount(uintptr_t drop)
{
    auto it = g_drops.find(drop);
    return it == g_drops.end() ? 0 : static_cast<int>(it->second.size());
}

std::string WinDropFile(uintptr_t drop, int index)
{
    auto it = g_drops.find(drop);
    if (it == g_drops.end() || index < 0 || static_cast<size_t>(index) >= it->second.size())
        return std::string();
    return it->second[static_cast<size_t>(index)];
}

void WinDropFinish(uintptr_t drop)
{
    g_drops.erase(drop);
}

std::vector<std::string> WinParseDroppedText(const std::string &text)
{
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Steps over one line-end character. With "\r\n" the "\n" then yields an empty line, which
        // is skipped below.
        start = end + 1;
        if (line.rfind("file://", 0) == 0) {
            // file://host/path: the host part is dropped, %XX decoded.
            size_t slash = line.find('/', 7);
            line = slash == std::string::npos ? std::string() : line.substr(slash);
            std::string decoded;
            for (size_t i = 0; i < line.size(); ++i) {
                // A percent sign without two hex digits after it is kept as it stands. The casts
                // matter because isxdigit is undefined for negative char values.
                if (line[i] == '%' && i + 2 < line.size() && std::isxdigit(static_cast<unsigned char>(line[i + 1])) &&
                    std::isxdigit(static_cast<unsigned char>(line[i + 2]))) {
                    decoded += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    decoded += line[i];
                }
            }
            line = decoded;
        }
        if (!line.empty())
            paths.push_back(line);
    }
    return paths;
}

void WinUserClicked(WinObject &control)
{
    WinObject *parent = LiveControl(control);
    if (!parent)
        return;
    if (control.kind == WinControlKind::CheckBox) {
        // Toggled before the command is posted, so the parent's handler reads the new state with
        // WinGetCheck.
        control.check = !control.check;
        if (WinActiveBackend().changed)
            WinActiveBackend().changed(control);
    }
    PostCommand(*parent, control, WinNotifyClicked);
}

// An index outside the list is ignored, so unlike WinListSetSelection this cannot clear the
// selection.
void WinUserSelected(WinObject &control, int index)
{
    WinObject *parent = LiveControl(control);
    if (!parent || index < 0 || static_cast<size_t>(index) >= control.items.size())
        return;
    control.selection = index;
    if (WinActiveBackend().changed)
        WinActiveBackend().changed(control);
    PostCommand(*parent, control, WinNotifySelChange);
}

void WinUserDropped(WinObject &window, const std::vector<std::string> &paths)
{
    if (!window.topLevel || window.destroying || !(window.flags & WinAcceptFiles) || paths.empty())
        return;
    uintptr_t drop = g_nextDrop++;
    // Stored before posting, so the payload is there when the message is taken from the queue.
    g_drops[drop] = paths;
    WinPostMessage(window.handle, WinMsgDropFiles, drop, 0);
}

// Only asks: the window's procedure decides, and WinDefaultProc answers by destroying it.
void WinUserClose(WinObject &window)
{
    if (window.topLevel && !window.destroying)
        WinPostMessage(window.handle, WinMsgClose);
}

void WinUserEdited(WinObject &control, const std::string &text)
{
    WinObject *parent = LiveControl(control);
    if (!parent || control.kind != WinControlKind::Edit)
        return;
    // Replaces the whole text, cut to the limit, and reports it as one loss of focus rather than
    // one message for each key.
    control.text = text;
    if (control.textLimit > 0 && control.text.size() > static_cast<size_t>(control.textLimit))
        control.text.resize(static_cast<size_t>(control.textLimit));
    if (WinActiveBackend().changed)
        WinActiveBackend().changed(control);
    PostCommand(*parent, control, WinNotifyKillFocus);
}

// The position travels in 16 bits: code 5 at position 300 gives 0x012C0005. The bar's own position
// is not changed here; the parent's handler does that with WinScrollSetPosition.
void WinUserScrolled(WinObject &control, uint32_t code, int position)
{
    WinObject *parent = LiveControl(control);
    if (!parent || control.kind != WinControlKind::ScrollBar)
        return;
    WinPostMessage(parent->handle, WinMsgHScroll,
                   static_cast<uintptr_t>(code) | (static_cast<uintptr_t>(position) & 0xFFFF) << 16,
                   static_cast<intptr_t>(control.handle));
}

// Packs both coordinates into 16 bits each: x 10, y 20 gives 0x0014000A. A negative x such as -1
// becomes 0xFFFF, so the receiver must sign-extend each half.
void WinUserMouse(WinObject &window, uint32_t message, int x, int y)
{
    if (!window.topLevel || window.destroying)
        return;
    WinPostMessage(window.handle, message, 0,
                   static_cast<intptr_t>((static_cast<uint32_t>(x) & 0xFFFF) | (static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

// The checks repeat those of WinUserClicked because that one returns nothing. The message is only
// queued; the test must still run the loop or the pump for the handler to see it.
bool WinTestClick(WinHandle control)
{
    WinObject *c = WinLookup(control);
    if (!c || !LiveControl(*c) ||
        (c->kind != WinControlKind::Button && c->kind != WinControlKind::CheckBox))
        return false;
    WinUserClicked(*c);
    return true;
}

bool WinTestSelect(WinHandle control, int index)
{
    WinObject *c = WinLookup(control);
    if (!c || !LiveControl(*c) || (c->kind != WinControlKind::ListBox && c->kind != WinControlKind::ComboBox) ||
        index < 0 || static_cast<size_t>(index) >= c->items.size())
        return false;
    WinUserSelected(*c, index);
    return true;
}

bool WinTestDrop(WinHandle window, const std::vector<std::string> &paths)
{
    WinObject *w = WinLookup(window);
    if (!w || !w->topLevel || !(w->flags & WinAcceptFiles))
        return false;
    WinUserDropped(*w, paths);
    return true;
}

bool WinTestClose(WinHandle window)
{
    WinObject *w = WinLookup(window);
    if (!w || !w->topLevel)
        return false;
    WinUserClose(*w);
    return true;
}

bool WinTestEditText(WinHandle control, const char *text)
{
    WinObject *c = WinLookup(control);
    if (!c || !LiveControl(*c) || c->kind != WinControlKind::Edit)
        return false;
    WinUserEdited(*c, text ? text : "");
    return true;
}

bool WinTestScroll(WinHandle control, uint32_t code, int position)
{
    WinObject *c = WinLookup(control);
    if (!c || !LiveControl(*c) || c->kind != WinControlKind::ScrollBar)
        return false;
    WinUserScrolled(*c, code, position);
    return true;
}

// Checks only the window; the message number goes into the queue as given.
bool WinTestMouse(WinHandle window, uint32_t message, int x, int y)
{
    WinObject *w = WinLookup(window);
    if (!w || !w->topLevel)
        return false;
    WinUserMouse(*w, message, x, y);
    return true;
}
