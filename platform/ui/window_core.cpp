// Windows and controls as records: classes, creation and destruction,
// texts, enable states, geometry, user slots, and the state of each control
// kind. Every change is handed to the active backend so a display follows.
#include "platform/ui/window_model.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Keeps a record for each window and control in one map and lets the rest of the layer reach it by
// handle. A class supplies the procedure and icon that WinCreateWindow copies into a new record;
// controls are then attached to such a window through its children list. Setters look up the
// handle, check the control kind where it matters, change the record and then call the matching
// backend callback if there is one. Getters read the record alone and give a neutral value for a
// dead handle. Procedures run inside creation, showing and destruction and may destroy windows, so
// a record pointer must be looked up again after such a call.
struct WinClassRecord {
    WinProc proc;
    std::string icon;
};

std::map<std::string, WinClassRecord> g_classes;
// The sole owner of the records. A pointer from WinLookup stays valid while other records come and
// go, until EraseObject removes its own.
std::map<uint32_t, std::unique_ptr<WinObject>> g_objects;
// Counts on through WinForgetAllWindows, so a handle from before a reset does not soon name a new
// window. Zero is skipped on wrap-around because it is WinHandle::None.
uint32_t g_nextHandle = 1;

WinObject *NewObject()
{
    auto object = std::make_unique<WinObject>();
    object->handle = static_cast<WinHandle>(g_nextHandle++);
    if (g_nextHandle == 0)
        g_nextHandle = 1;
    WinObject *raw = object.get();
    g_objects[static_cast<uint32_t>(raw->handle)] = std::move(object);
    return raw;
}

void Changed(WinObject &object)
{
    if (WinActiveBackend().changed)
        WinActiveBackend().changed(object);
}

bool IsListKind(const WinObject *o)
{
    return o && !o->topLevel && (o->kind == WinControlKind::ListBox || o->kind == WinControlKind::ComboBox);
}

bool IsKind(const WinObject *o, WinControlKind kind)
{
    return o && !o->topLevel && o->kind == kind;
}

// Removes one record and nothing else: no message is sent, and the parent's children list is left
// to the caller. The backend is told first, while the record can still be read.
void EraseObject(WinHandle handle)
{
    WinObject *object = WinLookup(handle);
    if (!object)
        return;
    if (WinActiveBackend().destroyed)
        WinActiveBackend().destroyed(*object);
    g_objects.erase(static_cast<uint32_t>(handle));
}

}  // namespace

WinObject *WinLookup(WinHandle handle)
{
    auto it = g_objects.find(static_cast<uint32_t>(handle));
    return it == g_objects.end() ? nullptr : it->second.get();
}

void WinForgetAllWindows()
{
    // Handles are collected first, since erasing from the map inside the loop over it would
    // invalidate the iterator. Controls go before windows, so the backend never loses a window
    // that still has controls.
    std::vector<WinHandle> controls, windows;
    for (auto &[key, object] : g_objects)
        (object->topLevel ? windows : controls).push_back(object->handle);
    for (WinHandle h : controls)
        EraseObject(h);
    for (WinHandle h : windows)
        EraseObject(h);
    g_classes.clear();
}

// The first registration of a name wins. Windows copy the procedure when they are created.
bool WinRegisterClass(const char *name, WinProc proc, const char *icon)
{
    if (!name || !*name || !proc || g_classes.count(name))
        return false;
    g_classes[name] = WinClassRecord{proc, icon ? icon : ""};
    return true;
}

WinProc WinClassProc(const char *name)
{
    auto cls = g_classes.find(name ? name : "");
    return cls == g_classes.end() ? nullptr : cls->second.proc;
}

WinHandle WinCreateWindow(const char *className, const char *title, int x, int y, int width, int height,
                          WinHandle owner, uint32_t flags)
{
    auto cls = g_classes.find(className ? className : "");
    if (cls == g_classes.end() || width < 0 || height < 0)
        return WinHandle::None;
    if (owner != WinHandle::None && !WinLookup(owner))
        return WinHandle::None;
    WinObject *w = NewObject();
    w->topLevel = true;
    w->className = cls->first;
    w->proc = cls->second.proc;
    w->icon = cls->second.icon;
    w->owner = owner;
    w->flags = flags;
    w->text = title ? title : "";
    // Each coordinate is replaced on its own, so x may be the default while y is given.
    w->x = x == WinDefaultPosition ? 64 : x;
    w->y = y == WinDefaultPosition ? 64 : y;
    w->width = width;
    w->height = height;
    // The backend hears of the window before its procedure does, because a WinMsgCreate handler
    // may already add controls to it.
    if (WinActiveBackend().created)
        WinActiveBackend().created(*w);
    WinHandle handle = w->handle;
    WinSendMessage(handle, WinMsgCreate);
    // The handler may have destroyed the window, and w with it, so only the saved handle is used
    // here.
    return WinLookup(handle) ? handle : WinHandle::None;
}

// The parent must be a top-level window, so controls never nest. A parent being destroyed is
// refused, which keeps its handlers from adding controls that would outlive it.
WinHandle WinCreateControl(WinHandle parent, WinControlKind kind, int id, const char *text, int x, int y,
                           int width, int height, uint32_t flags)
{
    WinObject *p = WinLookup(parent);
    if (!p || !p->topLevel || p->destroying || width < 0 || height < 0)
        return WinHandle::None;
    WinObject *c = NewObject();
    c->kind = kind;
    c->id = id;
    c->parent = parent;
    c->flags = flags;
    c->text = text ? text : "";
    c->x = x;
    c->y = y;
    c->width = width;
    c->height = height;
    // Marked visible from the start, yet WinIsVisible stays false until the parent is shown.
    c->visible = true;
    p->children.push_back(c->handle);
    if (WinActiveBackend().created)
        WinActiveBackend().created(*c);
    return c->handle;
}

// Destroys owned windows first, then sends WinMsgDestroy, then erases the controls and last the
// window itself. A control alone is unlinked from its parent and erased without a message.
void WinDestroyWindow(WinHandle handle)
{
    WinObject *w = WinLookup(handle);
    if (!w || w->destroying)
        return;
    // Set before any handler runs: a second destroy call from inside one returns at once, and
    // WinIsWindow turns false, so nothing more can be posted to the window.
    w->destroying = true;
    if (!w->topLevel) {
        if (WinObject *p = WinLookup(w->parent))
            std::erase(p->children, handle);
        EraseObject(handle);
        return;
    }
    // Owned windows go first, as their owner's end takes them along.
    std::vector<WinHandle> owned;
    // Collected first, because each nested destroy erases from g_objects. If a handler destroys
    // one of these in the meantime, the call for it below finds nothing to do.
    for (auto &[key, object] : g_objects)
        if (object->topLevel && object->owner == handle)
            owned.push_back(object->handle);
    for (WinHandle h : owned)
        WinDestroyWindow(h);
    // The controls still exist at this point, so the handler can read their texts and states.
    WinSendMessage(handle, WinMsgDestroy);
    if (!(w = WinLookup(handle)))
        return;
    // Read after the handler has run, so controls it destroyed itself are already off the list.
    std::vector<WinHandle> children = w->children;
    for (WinHandle h : children)
        EraseObject(h);
    EraseObject(handle);
}

// Stricter than WinLookup, which still finds a window while it is being destroyed.
bool WinIsWindow(WinHandle handle)
{
    WinObject *w = WinLookup(handle);
    return w && !w->destroying;
}

// The paint message is sent directly, not queued, so the procedure has run when this returns. It
// is sent on every call, even for a window already visible.
void WinShowWindow(WinHandle handle)
{
    WinObject *w = WinLookup(handle);
    if (!w)
        return;
    w->visible = true;
    if (WinActiveBackend().shown)
        WinActiveBackend().shown(*w);
    if (w->topLevel)
        WinSendMessage(handle, WinMsgPaint);
}

// A control counts as visible only if its parent does too.
bool WinIsVisible(WinHandle handle)
{
    WinObject *w = WinLookup(handle);
    if (!w || !w->visible)
        return false;
    return w->topLevel || WinIsVisible(w->parent);
}

// Leaves out windows being destroyed, so the last window's WinMsgDestroy handler already sees 0.
int WinTopLevelCount()
{
    int n = 0;
    for (auto &[key, object] : g_objects)
        n += object->topLevel && !object->destroying;
    return n;
}

// With duplicate ids the control created first is found.
WinHandle WinGetControl(WinHandle parent, int id)
{
    WinObject *p = WinLookup(parent);
    if (!p)
        return WinHandle::None;
    for (WinHandle h : p->children)
        if (WinObject *c = WinLookup(h); c && c->id == id)
            return h;
    return WinHandle::None;
}

WinHandle WinGetParent(WinHandle control)
{
    WinObject *c = WinLookup(control);
    return c ? c->parent : WinHandle::None;
}

int WinGetId(WinHandle control)
{
    WinObject *c = WinLookup(control);
    return c ? c->id : 0;
}

// A dead handle gives StaticText as well, so the answer alone does not prove that the control
// exists.
WinControlKind WinGetKind(WinHandle control)
{
    WinObject *c = WinLookup(control);
    return c ? c->kind : WinControlKind::StaticText;
}

std::string WinGetClassName(WinHandle window)
{
    WinObject *w = WinLookup(window);
    return w ? w->className : std::string();
}

void WinSetText(WinHandle handle, const char *text)
{
    WinObject *w = WinLookup(handle);
    if (!w)
        return;
    std::string value = text ? text : "";
    // Cut before the comparison: with a limit of 3, setting "abcdef" over "abc" counts as no
    // change and the backend is not called.
    if (IsKind(w, WinControlKind::Edit) && w->textLimit > 0 && value.size() > static_cast<size_t>(w->textLimit))
        value.resize(static_cast<size_t>(w->textLimit));
    if (w->text == value)
        return;
    w->text = std::move(value);
    Changed(*w);
}

std::string WinGetText(WinHandle handle)
{
    WinObject *w = WinLookup(handle);
    return w ? w->text : std::string();
}

// Changes this record only. The controls of a disabled window keep their own flag, and LiveControl
// checks the parent's as well.
void WinEnable(WinHandle handle, bool enable)
{
    WinObject *w = WinLookup(handle);
    if (!w || w->enabled == enable)
        return;
    w->enabled = enable;
    Changed(*w);
}

bool WinIsEnabled(WinHandle handle)
{
    WinObject *w = WinLookup(handle);
    return w && w->enabled;
}

// Slots 0 and 1 exist; other numbers are ignored. The layer only stores the pointer, and what it
// points to remains the caller's to free.
void WinSetUserData(WinHandle handle, int slot, void *value)
{
    WinObject *w = WinLookup(handle);
    if (w && slot >= 0 && slot < 2)
        w->user[slot] = value;
}

void *WinGetUserData(WinHandle handle, int slot)
{
    WinObject *w = WinLookup(handle);
    return w && slot >= 0 && slot < 2 ? w->user[slot] : nullptr;
}

void WinMove(WinHandle handle, int x, int y, int width, int height)
{
    WinObject *w = WinLookup(handle);
    if (!w)
        return;
    w->x = x;
    w->y = y;
    // Negative sizes become 0 here, whereas creation refuses them.
    w->width = std::max(0, width);
    w->height = std::max(0, height);
    Changed(*w);
}

// Right and bottom lie just past the last pixel: x 10 with width 100 gives right 110.
WinRect WinGetWindowRect(WinHandle handle)
{
    WinObject *w = WinLookup(handle);
    if (!w)
        return {};
    return {w->x, w->y, w->x + w->width, w->y + w->height};
}

WinRect WinGetClientRect(WinHandle handle)
{
    WinObject *w = WinLookup(handle);
    if (!w)
        return {};
    return {0, 0, w->width, w->height};
}

void WinListReset(WinHandle control)
{
    WinObject *c = WinLookup(control);
    if (!IsListKind(c))
        return;
    c->items.clear();
    c->selection = -1;
    Changed(*c);
}

// Returns the new line's index, 0 for the first, or -1 when the control is not a list.
int WinListAdd(WinHandle control, const char *text)
{
    WinObject *c = WinLookup(control);
    if (!IsListKind(c))
        return -1;
    c->items.emplace_back(text ? text : "");
    Changed(*c);
    return static_cast<int>(c->items.size()) - 1;
}

int WinListCount(WinHandle control)
{
    WinObject *c = WinLookup(control);
    return IsListKind(c) ? static_cast<int>(c->items.size()) : 0;
}

std::string WinListText(WinHandle control, int index)
{
    WinObject *c = WinLookup(control);
    if (!IsListKind(c) || index < 0 || static_cast<size_t>(index) >= c->items.size())
        return std::string();
    return c->items[static_cast<size_t>(index)];
}

// Posts no command, unlike WinUserSelected, so a handler can set the selection without triggering
// itself.
void WinListSetSelection(WinHandle control, int index)
{
    WinObject *c = WinLookup(control);
    if (!IsListKind(c))
        return;
    if (index < 0 || static_cast<size_t>(index) >= c->items.size())
        index = -1;
    c->selection = index;
    Changed(*c);
}

int WinListGetSelection(WinHandle control)
{
    WinObject *c = WinLookup(control);
    return IsListKind(c) ? c->selection : -1;
}

void WinSetCheck(WinHandle control, int state)
{
    WinObject *c = WinLookup(control);
    if (!IsKind(c, WinControlKind::CheckBox))
        return;
    c->check = state ? 1 : 0;
    Changed(*c);
}

int WinGetCheck(WinHandle control)
{
    WinObject *c = WinLookup(control);
    return IsKind(c, WinControlKind::CheckBox) ? c->check : 0;
}

void WinScrollSetRange(WinHandle control, int minimum, int maximum)
{
    WinObject *c = WinLookup(control);
    if (!IsKind(c, WinControlKind::ScrollBar))
        return;
    c->scrollMin = minimum;
    c->scrollMax = maximum;
    Changed(*c);
}

// Either pointer may be null. Both values are 0 when the control is not a scroll bar.
void WinScrollGetRange(WinHandle control, int *minimum, int *maximum)
{
    WinObject *c = WinLookup(control);
    bool ok = IsKind(c, WinControlKind::ScrollBar);
    if (minimum)
        *minimum = ok ? c->scrollMin : 0;
    if (maximum)
        *maximum = ok ? c->scrollMax : 0;
}

void WinScrollSetPosition(WinHandle control, int position)
{
    WinObject *c = WinLookup(control);
    if (!IsKind(c, WinControlKind::ScrollBar))
        return;
    // Sorted because a range may be set backwards and std::clamp is undefined when low exceeds
    // high. With the range 100 to 0, position 150 becomes 100.
    int low = std::min(c->scrollMin, c->scrollMax), high = std::max(c->scrollMin, c->scrollMax);
    c->scrollPos = std::clamp(position, low, high);
    Changed(*c);
}

int WinScrollGetPosition(WinHandle control)
{
    WinObject *c = WinLookup(control);
    return IsKind(c, WinControlKind::ScrollBar) ? c->scrollPos : 0;
}

void WinEditSetLimit(WinHandle control, int limit)
{
    WinObject *c = WinLookup(control);
    if (!IsKind(c, WinControlKind::Edit))
        return;
    c->textLimit = std::max(0, limit);
    // Text already there is cut as well: "abcdef" under a limit of 4 becomes "abcd". No command is
    // posted for it.
    if (c->textLimit > 0 && c->text.size() > static_cast<size_t>(c->textLimit))
        c->text.resize(static_cast<size_t>(c->textLimit));
    Changed(*c);
}

int WinEditGetLimit(WinHandle control)
{
    WinObject *c = WinLookup(control);
    return IsKind(c, WinControlKind::Edit) ? c->textLimit : 0;
}

// Clears the record without telling the backend; the steps that follow reach it together at
// WinPaintEnd.
void WinPaintBegin(WinHandle control)
{
    if (WinObject *c = WinLookup(control))
        c->paint.clear();
}

void WinPaintFill(WinHandle control, WinRect rect, uint8_t r, uint8_t g, uint8_t b)
{
    WinObject *c = WinLookup(control);
    // An area with no width or height adds no step, so it does not show up in WinPaintOps either.
    if (!c || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    WinPaintOp op;
    op.kind = WinPaintOp::Fill;
    op.rect = rect;
    op.r = r;
    op.g = g;
    op.b = b;
    c->paint.push_back(std::move(op));
}

void WinPaintText(WinHandle control, int x, int y, const char *text)
{
    WinObject *c = WinLookup(control);
    if (!c || !text)
        return;
    WinPaintOp op;
    op.kind = WinPaintOp::Text;
    // Only a point: the text's extent is not measured here.
    op.rect = {x, y, x, y};
    op.text = text;
    c->paint.push_back(std::move(op));
}

void WinPaintEnd(WinHandle control)
{
    WinObject *c = WinLookup(control);
    if (c && WinActiveBackend().repaint)
        WinActiveBackend().repaint(*c);
}

std::vector<WinPaintOp> WinPaintOps(WinHandle control)
{
    WinObject *c = WinLookup(control);
    return c ? c->paint : std::vector<WinPaintOp>();
}

// The state is recorded even when the backend has no cursor callback, which lets WinTestWaitCursor
// see it in headless runs.
void WinSetWaitCursor(WinHandle window, bool wait)
{
    WinObject *w = WinLookup(window);
    if (!w)
        return;
    w->waitCursor = wait;
    if (WinActiveBackend().cursor)
        WinActiveBackend().cursor(*w);
}

bool WinTestWaitCursor(WinHandle window)
{
    WinObject *w = WinLookup(window);
    return w && w->waitCursor;
}
