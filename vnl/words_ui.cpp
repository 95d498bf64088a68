// The UI_ words: tool windows and their controls made from a script,
// their attributes set and read back as key and value pairs, and windows
// deleted. An item is taken only when it is in the interpreter's
// tool-window list: any other address (a closed window's, another
// interpreter's, 0) is ignored, while its pairs are still popped.
#include "vnl/tool_windows.h"

#include "core/checked_alloc.h"
#include "stand/host_services.h"
#include "vnl/vnl_internal.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kModule = "vnl\\words_ui";

// Attribute keys.
enum : int64_t {
    kKeyDisabled = 1, kKeyCheck = 2, kKeyText = 3, kKeyBufferSize = 4, kKeyShownText = 5,
    kKeyMinimum = 7, kKeyMaximum = 8, kKeyPosition = 9, kKeyChoiceList = 10, kKeySelection = 11,
};

int ToInt(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// The text at a script's address; 0 is the empty text. Any other address
// is read through the interpreter's checked access (message 2060 when it
// names no readable text).
std::string TextAt(VnlContext *c, VnlCell address)
{
    if (address == 0)
        return std::string();
    const char *text = VnlTextAt(c, address);
    return text ? std::string(text) : std::string();
}

// The entries of a list of string addresses ending with 0, read no
// further than the memory the interpreter knows it to lie in, and each
// cell read through the checked access.
std::vector<std::string> ChoiceEntries(VnlContext *c, VnlCell list)
{
    std::vector<std::string> entries;
    if (list == 0)
        return entries;
    size_t room = VnlRoomAt(c, list);
    size_t cells = room == SIZE_MAX ? SIZE_MAX : room / sizeof(VnlCell);
    for (size_t i = 0; i < cells; ++i) {
        VnlCell entry = 0;
        const auto at = static_cast<VnlCell>(static_cast<uint64_t>(list) + i * sizeof(VnlCell));
        if (!VnlReadAt(c, at, &entry, sizeof entry) || entry == 0)
            break;
        entries.push_back(TextAt(c, entry));
        if (c->errorFlag)
            break;
    }
    return entries;
}

// One cell written for UI_GETATTRS.
void StoreCell(VnlContext *c, VnlCell address, int64_t value) { VnlWriteAt(c, address, &value, sizeof value); }

// Pops a key and, unless it is the ending 0, its value.
bool PopPair(VnlContext *c, int64_t *key, VnlCell *value)
{
    *key = VnlPopInt(c);
    if (*key == 0)
        return false;
    *value = static_cast<VnlCell>(VnlPopInt(c));
    return true;
}

// What a creation word takes from its pairs, with the defaults.
struct Initial {
    int64_t check = 0;
    VnlCell text = 0;
    int64_t bufferSize = 255;
    VnlCell shownText = 0;
    int64_t minimum = 0, maximum = 100, position = 0;
    VnlCell choiceList = 0;
    int64_t selection = 0;
};

bool KindTakesKey(int32_t kind, int64_t key)
{
    switch (kind) {
    case UiKindCheckBox: return key == kKeyCheck;
    case UiKindString: return key == kKeyText || key == kKeyBufferSize;
    case UiKindText: return key == kKeyShownText;
    case UiKindSlider: return key == kKeyMinimum || key == kKeyMaximum || key == kKeyPosition;
    case UiKindChoice: return key == kKeyChoiceList || key == kKeySelection;
    default: return false;
    }
}

Initial PopInitial(VnlContext *c, int32_t kind)
{
    Initial in;
    int64_t key;
    VnlCell value;
    while (PopPair(c, &key, &value)) {
        if (!KindTakesKey(kind, key))
            continue;
        switch (key) {
        case kKeyCheck: in.check = value; break;
        case kKeyText: in.text = value; break;
        case kKeyBufferSize: in.bufferSize = value; break;
        case kKeyShownText: in.shownText = value; break;
        case kKeyMinimum: in.minimum = value; break;
        case kKeyMaximum: in.maximum = value; break;
        case kKeyPosition: in.position = value; break;
        case kKeyChoiceList: in.choiceList = value; break;
        case kKeySelection: in.selection = value; break;
        default: break;
        }
    }
    return in;
}

// The window that owns the interpreter's tool windows: its host's, which
// the host field carries as a window handle; none for the main
// interpreter.
WinHandle OwnerWindow(const VnlContext *c)
{
    return static_cast<WinHandle>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c->host)));
}

// What a control word has read from the script before anything is made.
struct ControlInput {
    UiControlHead head;
    Initial in;
    std::string title;
    std::string text;  // a string's initial text, a static text's text
    std::vector<std::string> entries;
};

bool HasLabel(int32_t kind)
{
    return kind == UiKindString || kind == UiKindText || kind == UiKindSlider || kind == UiKindChoice;
}

// The control, its label and its value window; false when one could not
// be made (those made stay in the window).
bool CreateControlWindows(VnlUiItem *item, int32_t kind, const VnlUiItem *parent, const ControlInput &input)
{
    const UiControlHead &h = input.head;
    WinHandle p = parent->window;
    int height = h.height;
    WinControlKind control = WinControlKind::Button;
    uint32_t flags = 0;
    const char *text = "";
    switch (kind) {
    case UiKindButton: control = WinControlKind::Button; flags = WinBorder; text = item->title; break;
    case UiKindCheckBox: control = WinControlKind::CheckBox; text = item->title; break;
    case UiKindString: control = WinControlKind::Edit; flags = WinBorder; text = input.text.c_str(); break;
    case UiKindText: control = WinControlKind::StaticText; flags = WinBorder; text = input.text.c_str(); break;
    case UiKindSlider: control = WinControlKind::ScrollBar; break;
    case UiKindChoice:
        control = WinControlKind::ComboBox;
        if (input.in.choiceList)
            height = DialogUnitsY(static_cast<int>(std::min<size_t>(input.entries.size(), 4000)) * 8);
        break;
    default: return false;
    }
    item->window = WinCreateControl(p, control, 0, text, h.x, h.y, h.width, height, flags);
    if (item->window == WinHandle::None)
        return false;
    if (HasLabel(kind)) {
        int w = h.title ? UiTextWidth(item->title) : 0;
        item->labelWindow = WinCreateControl(p, WinControlKind::StaticText, 0, item->title, h.x - w, h.y, w,
                                             DialogUnitsY(12), 0);
        if (item->labelWindow == WinHandle::None)
            return false;
    }
    if (kind == UiKindSlider) {
        int low = ToInt(std::min(input.in.minimum, input.in.maximum));
        int high = ToInt(std::max(input.in.minimum, input.in.maximum));
        char shown[16];
        std::snprintf(shown, sizeof shown, "%3d", std::clamp(ToInt(input.in.position), low, high));
        item->valueWindow = WinCreateControl(p, WinControlKind::StaticText, 0, shown, h.x + h.width, h.y,
                                             DialogUnitsX(30), DialogUnitsY(12), 0);
        if (item->valueWindow == WinHandle::None)
            return false;
    }
    if (kind == UiKindChoice) {
        UiFillChoice(item->window, input.entries);
        WinListSetSelection(item->window, ToInt(input.in.selection));
    }
    return true;
}

// A string field's text buffer with the initial text; false when it could
// not be made.
bool MakeTextBuffer(VnlUiItem *item, int64_t size, const std::string &text)
{
    WinEditSetLimit(item->window, ToInt(std::max<int64_t>(size, 0)));
    if (size < 1 || size > INT32_MAX)
        return false;
    item->textBuffer = static_cast<char *>(CheckedAlloc(kModule, __LINE__, static_cast<size_t>(size), 1));
    if (!item->textBuffer)
        return false;
    item->bufferSize = static_cast<int32_t>(size);
    size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(item->textBuffer, text.data(), n);
    return true;
}

void MakeControl(VnlContext *c, int32_t kind)
{
    ControlInput input;
    input.head = UiPopControlHead(c);
    input.in = PopInitial(c, kind);
    // Everything the script's addresses hold is read before anything is
    // made, so that an error leaves nothing half built.
    input.title = TextAt(c, input.head.title);
    if (kind == UiKindString)
        input.text = TextAt(c, input.in.text);
    else if (kind == UiKindText)
        input.text = TextAt(c, input.in.shownText);
    else if (kind == UiKindChoice)
        input.entries = ChoiceEntries(c, input.in.choiceList);
    VnlUiItem *parent = UiFindItem(c, input.head.parent);
    VnlUiItem *item = parent && parent->kind == UiKindWindow ? UiNewItem(input.title.c_str()) : nullptr;
    if (!item) {
        VnlPushInt(c, 0);
        return;
    }
    if (!CreateControlWindows(item, kind, parent, input)) {
        UiFreeItem(item);
        VnlPushInt(c, 0);
        return;
    }
    UiLinkItem(c, item, kind, parent, input.head.token);
    switch (kind) {
    case UiKindCheckBox:
        WinSetCheck(item->window, input.in.check != 0);
        break;
    case UiKindString:
        // Without its buffer the field stays, but the word has failed.
        if (!MakeTextBuffer(item, input.in.bufferSize, input.text)) {
            VnlPushInt(c, 0);
            return;
        }
        break;
    case UiKindSlider:
        WinScrollSetRange(item->window, ToInt(input.in.minimum), ToInt(input.in.maximum));
        WinScrollSetPosition(item->window, ToInt(input.in.position));
        UiShowPosition(item);
        break;
    default:
        break;
    }
    VnlPushInt(c, reinterpret_cast<VnlCell>(item));
}

// Key 4: a new buffer of `size` bytes keeping the text; false when it
// could not be made (the word then ends).
bool ResizeBuffer(VnlUiItem *item, int64_t size)
{
    if (!item->textBuffer || size == item->bufferSize)
        return true;
    if (size < 1 || size > INT32_MAX)
        return false;
    auto *buffer = static_cast<char *>(CheckedAlloc(kModule, __LINE__, static_cast<size_t>(size), 1));
    if (!buffer)
        return false;
    size_t n = std::min(std::strlen(item->textBuffer), static_cast<size_t>(size - 1));
    std::memcpy(buffer, item->textBuffer, n);
    VnFree(kModule, __LINE__, item->textBuffer, static_cast<size_t>(item->bufferSize));
    item->textBuffer = buffer;
    item->bufferSize = static_cast<int32_t>(size);
    WinEditSetLimit(item->window, item->bufferSize);
    return true;
}

void SetSliderRange(VnlUiItem *item, int64_t key, int64_t value)
{
    int low = 0, high = 0;
    WinScrollGetRange(item->window, &low, &high);
    (key == kKeyMinimum ? low : high) = ToInt(value);
    WinScrollSetRange(item->window, low, high);
    // The position stays inside the new range, as on the bar itself.
    WinScrollSetPosition(item->window, WinScrollGetPosition(item->window));
    UiShowPosition(item);
}

// One pair of UI_SETATTRS; false when the word is to end at once.
bool SetAttribute(VnlContext *c, VnlUiItem *item, int64_t key, VnlCell value)
{
    switch (key) {
    case kKeyDisabled:
        for (WinHandle w : {item->window, item->labelWindow, item->valueWindow})
            WinEnable(w, value == 0);
        break;
    case kKeyCheck:
        WinSetCheck(item->window, value != 0);
        break;
    case kKeyText: {
        std::string text = TextAt(c, value);
        if (item->textBuffer) {
            size_t n = std::min(text.size(), static_cast<size_t>(item->bufferSize - 1));
            std::memcpy(item->textBuffer, text.data(), n);
            item->textBuffer[n] = '\0';
            WinSetText(item->window, item->textBuffer);
        } else {
            WinSetText(item->window, text.c_str());
        }
        break;
    }
    case kKeyBufferSize:
        return ResizeBuffer(item, value);
    case kKeyShownText: {
        std::string text = TextAt(c, value);
        item->shownText = value;
        WinSetText(item->window, text.c_str());
        break;
    }
    case kKeyMinimum:
    case kKeyMaximum:
        if (item->kind == UiKindSlider)
            SetSliderRange(item, key, value);
        break;
    case kKeyPosition:
        if (item->kind == UiKindSlider) {
            WinScrollSetPosition(item->window, ToInt(value));
            UiShowPosition(item);
        }
        break;
    case kKeyChoiceList: {
        std::vector<std::string> entries = ChoiceEntries(c, value);
        item->choiceList = value;
        if (item->kind == UiKindChoice)
            UiFillChoice(item->window, entries);
        break;
    }
    case kKeySelection:
        WinListSetSelection(item->window, ToInt(value));
        break;
    default:
        break;
    }
    return true;
}

void GetAttribute(VnlContext *c, VnlUiItem *item, int64_t key, VnlCell address)
{
    int low = 0, high = 0;
    WinScrollGetRange(item->window, &low, &high);
    switch (key) {
    case kKeyDisabled: StoreCell(c, address, WinIsEnabled(item->window) ? 0 : 1); break;
    case kKeyCheck: StoreCell(c, address, WinGetCheck(item->window)); break;
    case kKeyText:
        if (item->textBuffer) {
            if (address < 65536) {
                VnlError(c, 2060);
                return;
            }
            std::string text = WinGetText(item->window);
            size_t n = std::min(text.size(), static_cast<size_t>(item->bufferSize - 1));
            std::memcpy(item->textBuffer, text.data(), n);
            item->textBuffer[n] = '\0';
            VnlCopyBounded(c, address, item->textBuffer);
        }
        break;
    case kKeyBufferSize: StoreCell(c, address, static_cast<int64_t>(WinGetText(item->window).size())); break;
    case kKeyShownText: StoreCell(c, address, item->shownText); break;
    case kKeyMinimum: StoreCell(c, address, low); break;
    case kKeyMaximum: StoreCell(c, address, high); break;
    case kKeyPosition: StoreCell(c, address, WinScrollGetPosition(item->window)); break;
    case kKeyChoiceList: StoreCell(c, address, item->choiceList); break;
    case kKeySelection: StoreCell(c, address, WinListGetSelection(item->window)); break;
    default: break;
    }
}

}  // namespace

void VnlUiWindowWord(VnlContext *c)
{
    if (!UiRegisterClass())
        return;
    UiControlHead head = UiPopControlHead(c, false);
    int64_t key;
    VnlCell value;
    while (PopPair(c, &key, &value)) {
    }
    std::string title = TextAt(c, head.title);
    VnlUiItem *item = UiNewItem(title.c_str());
    if (!item) {
        VnlPushInt(c, 0);
        return;
    }
    item->window = WinCreateWindow(kUiClassName, item->title, head.x, head.y, head.width, head.height,
                                   OwnerWindow(c), WinPopup);
    if (item->window == WinHandle::None) {
        UiFreeItem(item);
        VnlPushInt(c, 0);
        return;
    }
    WinSetUserData(item->window, 0, c);
    WinSetUserData(item->window, 1, item);
    UiLinkItem(c, item, UiKindWindow, nullptr, head.token);
    WinShowWindow(item->window);
    VnlPushInt(c, reinterpret_cast<VnlCell>(item));
}

void VnlUiButtonWord(VnlContext *c) { MakeControl(c, UiKindButton); }
void VnlUiCheckBoxWord(VnlContext *c) { MakeControl(c, UiKindCheckBox); }
void VnlUiStringWord(VnlContext *c) { MakeControl(c, UiKindString); }
void VnlUiTextWord(VnlContext *c) { MakeControl(c, UiKindText); }
void VnlUiSliderWord(VnlContext *c) { MakeControl(c, UiKindSlider); }
void VnlUiMxWord(VnlContext *c) { MakeControl(c, UiKindChoice); }

void VnlUiDeleteWord(VnlContext *c)
{
    VnlUiItem *item = UiFindItem(c, static_cast<VnlCell>(VnlPopInt(c)));
    if (!item || item->kind != UiKindWindow || item->closing)
        return;
    // The destroy handling runs the destroy text and frees the records; a
    // window the layer no longer has leaves only its records to free.
    if (WinIsWindow(item->window))
        WinDestroyWindow(item->window);
    else
        UiFreeWindow(c, item);
}

void VnlUiSetAttrsWord(VnlContext *c)
{
    VnlUiItem *item = UiFindItem(c, static_cast<VnlCell>(VnlPopInt(c)));
    int64_t key;
    VnlCell value;
    while (PopPair(c, &key, &value))
        if (item && !SetAttribute(c, item, key, value))
            return;
}

void VnlUiGetAttrsWord(VnlContext *c)
{
    VnlUiItem *item = UiFindItem(c, static_cast<VnlCell>(VnlPopInt(c)));
    int64_t key;
    VnlCell address;
    while (PopPair(c, &key, &address))
        if (item)
            GetAttribute(c, item, key, address);
}

void VnlUiRealizeWord(VnlContext *c) { VnlPopInt(c); }
