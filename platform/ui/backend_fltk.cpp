// The display backend on FLTK 1.3: each window and control record gets a
// widget that mirrors it. Widget callbacks only update the record and post
// the message a procedure receives, so no engine code ever runs inside an
// FLTK callback and the message pump may be entered from any handler.
#include "platform/ui/window_model.h"
#include "platform/vorn/vorn.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xlib.h>
// Xlib names a macro None; the layer has its own.
#undef None

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr Fl_Font kFont = FL_HELVETICA;
constexpr Fl_Fontsize kFontSize = 12;

// Labels are drawn by FLTK with '@' symbols and '&' shortcuts; a window
// text is shown as it stands.
std::string LabelText(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '@' || c == '&')
            out += c;
        out += c;
    }
    return out;
}

WinObject *Record(Fl_Widget *w)
{
    return WinLookup(static_cast<WinHandle>(reinterpret_cast<uintptr_t>(w->user_data())));
}

void *HandleData(const WinObject &o)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(o.handle));
}

class VornWindow : public Fl_Double_Window {
public:
    VornWindow(int x, int y, int w, int h, const char *title) : Fl_Double_Window(x, y, w, h, title) {}

    int handle(int event) override
    {
        WinObject *o = Record(this);
        bool drops = o && (o->flags & WinAcceptFiles);
        switch (event) {
        case FL_DND_ENTER:
        case FL_DND_DRAG:
        case FL_DND_RELEASE:
            if (drops)
                return 1;
            break;
        case FL_DND_LEAVE:
            return 1;
        case FL_PASTE:
            if (drops) {
                WinUserDropped(*o, WinParseDroppedText(std::string(Fl::event_text(), static_cast<size_t>(Fl::event_length()))));
                return 1;
            }
            break;
        default:
            break;
        }
        int used = Fl_Double_Window::handle(event);
        if (o && !used && (event == FL_MOVE || event == FL_PUSH || event == FL_RELEASE || event == FL_DRAG) &&
            Fl::event_button() <= FL_LEFT_MOUSE) {
            uint32_t message = event == FL_PUSH ? WinMsgLButtonDown
                               : event == FL_RELEASE ? WinMsgLButtonUp
                                                     : WinMsgMouseMove;
            WinUserMouse(*o, message, Fl::event_x(), Fl::event_y());
            return 1;
        }
        return used;
    }
};

// A control with retained painting (the progress bar): the steps, then a
// black frame.
class VornPaintBox : public Fl_Widget {
public:
    VornPaintBox(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {}

    void draw() override
    {
        fl_push_clip(x(), y(), w(), h());
        fl_color(FL_BACKGROUND_COLOR);
        fl_rectf(x(), y(), w(), h());
        if (WinObject *o = Record(this)) {
            fl_font(kFont, kFontSize);
            for (const WinPaintOp &op : o->paint) {
                if (op.kind == WinPaintOp::Fill) {
                    fl_color(fl_rgb_color(op.r, op.g, op.b));
                    fl_rectf(x() + op.rect.left, y() + op.rect.top, op.rect.right - op.rect.left,
                             op.rect.bottom - op.rect.top);
                } else {
                    fl_color(FL_BLACK);
                    fl_draw(op.text.c_str(), x() + op.rect.left, y() + op.rect.top + fl_height() - fl_descent());
                }
            }
        }
        fl_color(FL_BLACK);
        fl_rect(x(), y(), w(), h());
        fl_pop_clip();
    }
};

class VornInput : public Fl_Input {
public:
    VornInput(int x, int y, int w, int h) : Fl_Input(x, y, w, h) {}

    int handle(int event) override
    {
        int used = Fl_Input::handle(event);
        if (event == FL_UNFOCUS)
            if (WinObject *o = Record(this))
                WinUserEdited(*o, value());
        return used;
    }
};

// A static text as the window system draws one: on the window's
// background (so a new text replaces the old), from the control's left
// edge (a label is as wide as its text), and with a border, a black line
// round it with the text inside.
class VornStatic : public Fl_Box {
public:
    VornStatic(int x, int y, int w, int h, bool border) : Fl_Box(x, y, w, h), border_(border)
    {
        box(FL_FLAT_BOX);
        align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP | FL_ALIGN_TOP);
    }

    void draw() override
    {
        draw_box();
        int inset = 0;
        if (border_) {
            fl_color(active_r() ? FL_BLACK : fl_inactive(FL_BLACK));
            fl_rect(x(), y(), w(), h());
            inset = 1;
        }
        draw_label(x() + inset, y() + inset, w() - 2 * inset, h() - 2 * inset, align());
    }

private:
    bool border_;
};

// A horizontal scroll bar that reports what the user does to it in the
// layer's scroll codes: an arrow is a line, the track beside the thumb a
// page, the thumb dragged its position; held down, an arrow or the track
// repeats. The bar itself never moves: its position is the record's,
// which the window's procedure sets.
class VornScrollbar : public Fl_Scrollbar {
public:
    VornScrollbar(int x, int y, int w, int h) : Fl_Scrollbar(x, y, w, h)
    {
        type(FL_HORIZONTAL);
        linesize(1);
    }

    ~VornScrollbar() override { Fl::remove_timeout(Repeat, this); }

    bool dragging() const { return dragging_; }
    // The thumb's position of the latest drag step (from the callback).
    void dragged(int position) { thumb_ = position; }

    int handle(int event) override
    {
        switch (event) {
        case FL_PUSH: {
            if (Fl::event_button() != FL_LEFT_MOUSE)
                return 1;
            pushed_ = PartAt(Fl::event_x());
            if (pushed_ == kThumb) {
                dragging_ = true;
                thumb_ = static_cast<int>(value());
                int X, W;
                Track(&X, &W);
                return Fl_Slider::handle(event, X, y(), W, h());
            }
            if (pushed_ != kNowhere) {
                Report(pushed_);
                Fl::add_timeout(0.5, Repeat, this);
            }
            return 1;
        }
        case FL_DRAG:
            if (dragging_) {
                int X, W;
                Track(&X, &W);
                return Fl_Slider::handle(event, X, y(), W, h());
            }
            return 1;
        case FL_RELEASE:
            Fl::remove_timeout(Repeat, this);
            pushed_ = kNowhere;
            if (dragging_) {
                dragging_ = false;
                if (WinObject *o = Record(this))
                    WinUserScrolled(*o, WinScrollThumbPosition, thumb_);
            }
            return 1;
        default:
            // Keys and the wheel move by the line size; the callback
            // reports them.
            return Fl_Scrollbar::handle(event);
        }
    }

private:
    // Parts of the bar, as the codes they report; the thumb and nothing
    // report none.
    static constexpr uint32_t kNowhere = 0xFFFF, kThumb = 0xFFFE;

    // The track between the arrows (the whole bar when too short for any).
    void Track(int *X, int *W) const
    {
        *X = x();
        *W = w();
        if (w() >= 3 * h()) {
            *X += h();
            *W -= 2 * h();
        }
    }

    // The part under the pointer, with the thumb where FLTK draws it.
    uint32_t PartAt(int ex) const
    {
        int X, W;
        Track(&X, &W);
        int rel = ex - X;
        if (ex < x() || ex >= x() + w())
            return kNowhere;
        if (rel < 0)
            return WinScrollLineUp;
        if (rel >= W)
            return WinScrollLineDown;
        int S = static_cast<int>(slider_size() * W + 0.5);
        S = std::max(S, h() / 2 + 1);
        double span = maximum() - minimum();
        double val = span != 0 ? (value() - minimum()) / span : 0.5;
        int thumb = val >= 1.0 ? W - S : val <= 0.0 ? 0 : static_cast<int>(val * (W - S) + 0.5);
        if (rel < thumb)
            return WinScrollPageUp;
        if (rel >= thumb + S)
            return WinScrollPageDown;
        return kThumb;
    }

    void Report(uint32_t code)
    {
        if (WinObject *o = Record(this))
            WinUserScrolled(*o, code, o->scrollPos);
    }

    // While the button is held on the part it was pressed on (the thumb
    // may have come under the pointer meanwhile), the part acts again.
    static void Repeat(void *data)
    {
        auto *bar = static_cast<VornScrollbar *>(data);
        if (bar->pushed_ == kNowhere || bar->pushed_ == kThumb)
            return;
        if (bar->PartAt(Fl::event_x()) == bar->pushed_)
            bar->Report(bar->pushed_);
        Fl::repeat_timeout(0.05, Repeat, data);
    }

    uint32_t pushed_ = kNowhere;
    bool dragging_ = false;
    int thumb_ = 0;
};

void ControlCallback(Fl_Widget *w, void *)
{
    WinObject *o = Record(w);
    if (!o)
        return;
    switch (o->kind) {
    case WinControlKind::Button:
    case WinControlKind::CheckBox:
        WinUserClicked(*o);
        break;
    case WinControlKind::ListBox: {
        int line = static_cast<Fl_Hold_Browser *>(w)->value();
        if (line > 0)
            WinUserSelected(*o, line - 1);
        break;
    }
    case WinControlKind::ComboBox:
        WinUserSelected(*o, static_cast<Fl_Choice *>(w)->value());
        break;
    case WinControlKind::ScrollBar: {
        // The thumb dragged, a key or the wheel: the bar moves only when
        // the window's procedure says so.
        auto *bar = static_cast<VornScrollbar *>(w);
        int wanted = static_cast<int>(bar->value());
        int now = o->scrollPos;
        bar->value(now);
        uint32_t code = WinScrollThumbTrack;
        if (bar->dragging())
            bar->dragged(wanted);
        else if (wanted == now - 1)
            code = WinScrollLineUp;
        else if (wanted == now + 1)
            code = WinScrollLineDown;
        WinUserScrolled(*o, code, wanted);
        break;
    }
    default:
        break;
    }
}

void WindowCallback(Fl_Widget *w, void *)
{
    // Escape would close the window; only the close box asks to.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
    if (WinObject *o = Record(w))
        WinUserClose(*o);
}

// Our own icon: a lit sphere on a dark tile.
const Fl_RGB_Image *EngineIcon()
{
    static unsigned char pixels[32 * 32 * 3];
    static Fl_RGB_Image *image = nullptr;
    if (image)
        return image;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            unsigned char *p = pixels + (y * 32 + x) * 3;
            double dx = (x - 15.5) / 12.0, dy = (y - 15.5) / 12.0, d = dx * dx + dy * dy;
            if (d <= 1.0) {
                double nz = std::sqrt(1.0 - d);
                double light = std::max(0.0, -0.5 * dx - 0.5 * dy + 0.7 * nz);
                p[0] = static_cast<unsigned char>(40 + 200 * light);
                p[1] = static_cast<unsigned char>(60 + 150 * light);
                p[2] = static_cast<unsigned char>(120 + 135 * light);
            } else {
                p[0] = 30;
                p[1] = 30;
                p[2] = 40;
            }
        }
    image = new Fl_RGB_Image(pixels, 32, 32, 3);
    return image;
}

Fl_Widget *Widget(const WinObject &o) { return static_cast<Fl_Widget *>(o.native); }

// A combo box's height is that of its opened list; closed it is one line.
int ShownHeight(const WinObject &o)
{
    return o.kind == WinControlKind::ComboBox ? std::min(o.height, kFontSize + 10) : o.height;
}

// A top-level window is shown at most as large as the screen: a larger
// one (a script may ask for it) could not get its back buffer.
int ShownWidth(const WinObject &o) { return std::clamp(o.width, 1, std::max(Fl::w(), 1)); }
int ShownWindowHeight(const WinObject &o) { return std::clamp(o.height, 1, std::max(Fl::h(), 1)); }

void SyncList(WinObject &o)
{
    if (o.kind == WinControlKind::ListBox) {
        auto *b = static_cast<Fl_Hold_Browser *>(Widget(o));
        b->clear();
        for (const std::string &line : o.items)
            b->add(line.c_str());
        b->value(o.selection + 1);
    } else {
        auto *c = static_cast<Fl_Choice *>(Widget(o));
        c->clear();
        for (const std::string &line : o.items) {
            // Menu paths split at '/' and '\\'; the line is one item.
            std::string escaped;
            for (char ch : LabelText(line)) {
                if (ch == '/' || ch == '\\' || ch == '_')
                    escaped += '\\';
                escaped += ch;
            }
            c->add(escaped.c_str(), 0, nullptr, nullptr, 0);
        }
        if (o.selection >= 0)
            c->value(o.selection);
        else
            c->value(static_cast<const Fl_Menu_Item *>(nullptr));
    }
}

void Sync(WinObject &o)
{
    Fl_Widget *w = Widget(o);
    if (!w)
        return;
    if (o.topLevel) {
        auto *win = static_cast<VornWindow *>(w);
        win->copy_label(o.text.c_str());
        int width = ShownWidth(o), height = ShownWindowHeight(o);
        if (win->w() != width || win->h() != height) {
            win->size_range(width, height, width, height);
            win->size(width, height);
        }
        return;
    }
    if (o.enabled)
        w->activate();
    else
        w->deactivate();
    int height = ShownHeight(o);
    if (w->x() != o.x || w->y() != o.y || w->w() != o.width || w->h() != height)
        w->resize(o.x, o.y, o.width, height);
    switch (o.kind) {
    case WinControlKind::ListBox:
    case WinControlKind::ComboBox:
        SyncList(o);
        break;
    case WinControlKind::CheckBox:
        static_cast<Fl_Check_Button *>(w)->value(o.check);
        w->copy_label(LabelText(o.text).c_str());
        break;
    case WinControlKind::Edit: {
        auto *in = static_cast<VornInput *>(w);
        in->maximum_size(o.textLimit > 0 ? o.textLimit : 32767);
        if (o.text != in->value())
            in->value(o.text.c_str());
        break;
    }
    case WinControlKind::ScrollBar: {
        auto *bar = static_cast<VornScrollbar *>(w);
        // The range may span every int; the bar takes its length as one.
        int64_t length = static_cast<int64_t>(o.scrollMax) - o.scrollMin + 1;
        bar->value(o.scrollPos, 1, o.scrollMin, static_cast<int>(std::clamp<int64_t>(length, INT32_MIN, INT32_MAX)));
        break;
    }
    case WinControlKind::Button:
    case WinControlKind::StaticText:
        w->copy_label(LabelText(o.text).c_str());
        break;
    default:
        break;
    }
    w->redraw();
}

void Created(WinObject &o)
{
    Fl_Group::current(nullptr);
    if (o.topLevel) {
        int width = ShownWidth(o), height = ShownWindowHeight(o);
        auto *win = new VornWindow(o.x, o.y, width, height, nullptr);
        win->end();
        win->copy_label(o.text.c_str());
        win->xclass(o.className.c_str());
        win->size_range(width, height, width, height);
        win->user_data(HandleData(o));
        win->callback(WindowCallback);
        if (o.icon == "tolmicon")
            win->icon(EngineIcon());
        o.native = win;
        return;
    }
    WinObject *parent = WinLookup(o.parent);
    if (!parent || !parent->native)
        return;
    Fl_Widget *w = nullptr;
    switch (o.kind) {
    case WinControlKind::ListBox: {
        auto *b = new Fl_Hold_Browser(o.x, o.y, o.width, o.height);
        b->format_char(0);
        b->when(FL_WHEN_CHANGED);
        w = b;
        break;
    }
    case WinControlKind::Button:
        w = new Fl_Button(o.x, o.y, o.width, o.height);
        break;
    case WinControlKind::CheckBox:
        w = new Fl_Check_Button(o.x, o.y, o.width, o.height);
        break;
    case WinControlKind::ComboBox:
        w = new Fl_Choice(o.x, o.y, o.width, ShownHeight(o));
        break;
    case WinControlKind::StaticText:
        w = new VornStatic(o.x, o.y, o.width, o.height, o.flags & WinBorder);
        break;
    case WinControlKind::GrayFrame: {
        auto *b = new Fl_Box(o.x, o.y, o.width, o.height);
        b->box(FL_ENGRAVED_FRAME);
        w = b;
        break;
    }
    case WinControlKind::BlackFrame:
        w = new VornPaintBox(o.x, o.y, o.width, o.height);
        break;
    case WinControlKind::Edit:
        w = new VornInput(o.x, o.y, o.width, o.height);
        break;
    case WinControlKind::ScrollBar:
        w = new VornScrollbar(o.x, o.y, o.width, o.height);
        break;
    }
    w->labelfont(kFont);
    w->labelsize(kFontSize);
    if (auto *menu = dynamic_cast<Fl_Menu_ *>(w)) {
        menu->textfont(kFont);
        menu->textsize(kFontSize);
    }
    if (auto *browser = dynamic_cast<Fl_Browser_ *>(w)) {
        browser->textfont(kFont);
        browser->textsize(kFontSize);
    }
    if (auto *input = dynamic_cast<Fl_Input_ *>(w)) {
        input->textfont(kFont);
        input->textsize(kFontSize);
    }
    w->user_data(HandleData(o));
    w->callback(ControlCallback);
    static_cast<Fl_Group *>(parent->native)->add(w);
    o.native = w;
    Sync(o);
}

void Destroyed(WinObject &o)
{
    Fl_Widget *w = Widget(o);
    if (!w)
        return;
    o.native = nullptr;
    if (o.topLevel) {
        w->hide();
        delete w;
    } else {
        if (Fl_Group *g = w->parent())
            g->remove(w);
        delete w;
    }
}

void Changed(WinObject &o) { Sync(o); }

void Shown(WinObject &o)
{
    if (Fl_Widget *w = Widget(o)) {
        w->show();
        Fl::flush();
    }
}

void Repaint(WinObject &o)
{
    if (Fl_Widget *w = Widget(o))
        w->redraw();
}

void Cursor(WinObject &o)
{
    if (auto *win = o.topLevel ? static_cast<VornWindow *>(Widget(o)) : nullptr) {
        win->cursor(o.waitCursor ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
        Fl::flush();
    }
}

void Poll(bool block)
{
    if (block)
        Fl::wait(1e20);
    else
        Fl::check();
}

int MessageBox(WinHandle, const char *text, const char *caption, uint32_t flags)
{
    fl_message_title(caption);
    if ((flags & 0xF) == WinBoxRetryCancel)
        return fl_choice("%s", "Cancel", "Retry", nullptr, text) == 1 ? WinIdRetry : WinIdCancel;
    if (flags & WinBoxIconError)
        fl_alert("%s", text);
    else
        fl_message("%s", text);
    return WinIdOk;
}

void Beep() { fl_beep(FL_BEEP_DEFAULT); }

// "*.VNL" becomes "*.[Vv][Nn][Ll]", so the case of names does not matter.
std::string AnyCasePattern(const char *pattern)
{
    std::string out;
    for (const char *p = pattern; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (std::isalpha(c)) {
            out += '[';
            out += static_cast<char>(std::toupper(c));
            out += static_cast<char>(std::tolower(c));
            out += ']';
        } else if (std::strcmp(p, "*.*") == 0) {
            out += '*';
            break;
        } else {
            out += *p;
        }
    }
    return out;
}

bool OpenFiles(WinHandle, const char *title, const std::vector<WinFileFilter> &filters,
               std::vector<std::string> *paths)
{
    std::string filter;
    for (const WinFileFilter &f : filters) {
        if (!filter.empty())
            filter += '\n';
        filter += std::string(f.name) + '\t' + AnyCasePattern(f.pattern);
    }
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_MULTI_FILE);
    chooser.title(title);
    chooser.filter(filter.c_str());
    chooser.filter_value(0);
    if (chooser.show() != 0)
        return false;
    for (int i = 0; i < chooser.count(); ++i)
        if (const char *name = chooser.filename(i); name && *name)
            paths->emplace_back(name);
    return true;
}

uint32_t BaseUnits()
{
    fl_font(kFont, kFontSize);
    double letters = fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    int x = static_cast<int>((letters / 26.0 + 1.0) / 2.0);
    int y = fl_height();
    return static_cast<uint32_t>(std::max(x, 1)) | static_cast<uint32_t>(std::max(y, 1)) << 16;
}

void TextMetrics(int *averageWidth, int *height)
{
    fl_font(kFont, kFontSize);
    *averageWidth = static_cast<int>(fl_width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0 + 0.5);
    *height = fl_height();
}

// Whole pixels that hold the text as it is drawn: a label this wide shows
// its last letter.
int TextWidth(const char *text)
{
    fl_font(kFont, kFontSize);
    return static_cast<int>(std::ceil(fl_width(text)));
}

// While the display is up the core library's requester is a box.
void RequestBox(const char *caption, const char *text)
{
    MessageBox(WinHandle::None, text, caption, WinBoxIconError);
}

void VnSetRequestHandlerForDisplay(bool display)
{
    VnSetRequestHandler(display ? RequestBox : nullptr);
}

void Shutdown()
{
    VnSetRequestHandlerForDisplay(false);
    Fl::flush();
}

// A failed request of the X server is reported; the program goes on, as
// it does when a window cannot be made.
int ReportXError(Display *display, XErrorEvent *error)
{
    char text[160];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d)\n", text, error->request_code);
    return 0;
}

// The server went away (closed, killed, the network gone): Xlib cannot
// go on and ends the program when this returns, so the shell's handler
// ends it first, in its own way.
int DisplayLost(Display *)
{
    if (WinDisplayLost end = WinDisplayLostHandler())
        end();
    std::fprintf(stderr, "Connection to the display lost\n");
    std::exit(1);
}

const WinBackend kFltk = {
    "fltk", Created, Destroyed, Changed, Shown, Repaint, Cursor, Poll,
    MessageBox, Beep, OpenFiles, BaseUnits, TextMetrics, TextWidth, Shutdown,
};

}  // namespace

const WinBackend *WinOpenDisplayBackend()
{
    static bool opened = false;
    if (!opened) {
        Display *display = XOpenDisplay(nullptr);
        if (!display)
            return nullptr;
        fl_open_display(display);
        XSetErrorHandler(ReportXError);
        XSetIOErrorHandler(DisplayLost);
        FL_NORMAL_SIZE = kFontSize;
        Fl::visual(FL_DOUBLE | FL_INDEX);
        opened = true;
    }
    VnSetRequestHandlerForDisplay(true);
    return &kFltk;
}

#if defined(VORN_TEST_BUILD)
// The font libraries under FLTK keep caches that they never free; the leak
// checker of the test build is told so, and reports only our own leaks.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libXft.so\nleak:libX11.so\n";
}
#endif
