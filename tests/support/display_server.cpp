/*
 * Starts a private X server and engine programs as child processes, then watches and drives their
 * windows over X connections of its own. The window helpers go through WithWindow, which connects,
 * finds a top-level window by its exact title, hands it to a callback and disconnects, so each
 * call looks the window up afresh. DisplayTest::SetUp must run before a screenshot, which needs
 * the display and the path of import that it stores. The raw RGB bytes of a screenshot can then go
 * to the pixel-counting functions.
 */
#include "tests/support/display_server.h"

#include "platform/ui/ui.h"
#include "stand/progress.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef None

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Calls `act` with the display and the top-level window of the title;
// false when there is none.
bool WithWindow(const std::string &display, const char *title, const std::function<void(Display *, Window)> &act)
{
    Display *d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    // Only direct children of the root are searched, so a window that a window manager has put
    // inside a frame of its own is not found.
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char *name = nullptr;
            if (XFetchName(d, children[i], &name) && name) {
                if (std::strcmp(name, title) == 0) {
                    act(d, children[i]);
                    found = true;
                }
                XFree(name);
            }
        }
        if (children)
            XFree(children);
    }
    XSync(d, False);
    XCloseDisplay(d);
    return found;
}

}  // namespace

std::string FindProgram(const char *name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The `<=` lets the last entry through: for "/a:/b" the starts are 0 and 3, and then 6, past
    // the size of 5, ends the loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

bool Xvfb::Start(const std::string &program)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    // With -displayfd the server picks a free display and writes its number to descriptor 3, the
    // pipe. Without -noreset it would reset whenever its last client disconnects, which the short
    // connections made here would often cause.
    std::vector<std::string> args{program, "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp",
                                  "-noreset"};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or a server that dies early would give no end of file
    // and the poll below would run its full ten seconds.
    close(fds[1]);
    if (rc != 0) {
        pid_ = -1;
        close(fds[0]);
        return false;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The ten seconds apply to each byte, not to the whole number. Reading stops at the newline,
    // so "99" and a newline give the display ":99".
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    display_ = number.empty() ? std::string() : ":" + number;
    return !display_.empty();
}

void Xvfb::Stop()
{
    // A pid of -1 must not reach kill, where it means every process the user may signal. Resetting
    // pid_ afterwards makes a second Stop, such as the destructor's, do nothing.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

Xvfb::~Xvfb() { Stop(); }

pid_t StartProgramOnDisplay(const std::string &display, const std::vector<std::string> &words,
                            const std::string &outPath, const std::string &errPath)
{
    std::vector<std::string> envText = ProgramEnvironment("DISPLAY=" + display);
    std::vector<std::string> args{VORN_PROGRAM};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char *> envp = SpawnPointers(envText), argv = SpawnPointers(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!errPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, VORN_PROGRAM, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int WaitForProgram(pid_t pid, int milliseconds)
{
    int signal = 0;
    return WaitForProgram(pid, milliseconds, &signal);
}

// The pid must be a child that really started, so check for -1 from StartProgramOnDisplay first:
// waitpid and kill both give -1 a wider meaning.
int WaitForProgram(pid_t pid, int milliseconds, int *signal)
{
    int status = 0;
    *signal = 0;
    // Polls at least once, even for 0 milliseconds; 25 gives three polls, at 0, 10 and 20.
    for (int waited = 0; waited <= milliseconds; waited += 10) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFSIGNALED(status))
                *signal = WTERMSIG(status);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The status of this kill is not read, so *signal stays 0: -1 with 0 marks a time-out, -1 with
    // a number a program ended by that signal.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

bool WaitForWindow(const std::string &display, const char *title)
{
    for (int i = 0; i < 500; ++i) {
        if (WindowShown(display, title))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void PumpFor(int milliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        PumpMessagesAbort(nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string SharedDisplay()
{
    static Xvfb server;
    // Remembers a failed attempt too, so later tests get "" at once instead of waiting for the
    // server again. The static server is stopped by its destructor at program exit.
    static bool tried = false;
    if (!tried) {
        tried = true;
        std::string xvfb = FindProgram("Xvfb");
        if (!xvfb.empty() && !FindProgram("import").empty())
            server.Start(xvfb);
    }
    return server.display();
}

bool OpenDisplayBackend(const std::string &display)
{
    const char *before = std::getenv("DISPLAY");
    // Copied because the setenv below may invalidate the text getenv returned; `before` then only
    // tells whether the variable was set at all.
    std::string previous = before ? before : "";
    setenv("DISPLAY", display.c_str(), 1);
    bool opened = WinInitDisplay();
    if (before)
        setenv("DISPLAY", previous.c_str(), 1);
    else
        unsetenv("DISPLAY");
    return opened && !WinIsHeadless();
}

void DisplayTest::SetUp()
{
    import = FindProgram("import");
    // Checked before SharedDisplay, which returns "" both for missing programs and for a failed
    // start, so that the skip message can tell them apart.
    if (FindProgram("Xvfb").empty() || import.empty())
        GTEST_SKIP() << "Xvfb or import is not installed";
    display_ = SharedDisplay();
    if (display_.empty())
        GTEST_SKIP() << "Xvfb did not start";
}

bool DisplayTest::OpenDisplay() { return OpenDisplayBackend(display()); }

std::string DisplayTest::SettledScreenshot(const std::string &name, const char *title)
{
    std::string shot, previous;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shot = Screenshot(name, title);
        // Two equal shots in a row count as settled. Empty ones are excluded, since two failed
        // captures would also be equal. After 40 tries the last shot is returned even if the
        // picture still changes.
        if (!shot.empty() && shot == previous)
            break;
        previous = shot;
    }
    return shot;
}

std::string DisplayTest::Screenshot(const std::string &name, const char *title)
{
    const std::string &display = display_;
    std::string window = "root";
    if (title && *title) {
        unsigned long id = 0;
        if (!WithWindow(display, title, [&](Display *, Window w) { id = w; }))
            return std::string();
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", id);
        window = text;
    }
    std::string file = dir.file(name);
    // The rgb: format writes bare samples without a header, and depth 8 makes each pixel three
    // bytes, the layout that DistinctColours and DifferingPixels step through.
    std::string command =
        "'" + import + "' -display " + display + " -window " + window + " -depth 8 rgb:'" + file + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::string();
    return ReadFileText(file);
}

size_t DistinctColours(const std::string &rgb)
{
    std::map<uint32_t, size_t> counts;
    // The casts matter where char is signed: a byte of 255 would become -1 and overwrite the other
    // channels. An incomplete triple at the end is ignored.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        ++counts[static_cast<uint8_t>(rgb[i]) << 16 | static_cast<uint8_t>(rgb[i + 1]) << 8 |
                 static_cast<uint8_t>(rgb[i + 2])];
    return counts.size();
}

size_t DifferingPixels(const std::string &a, const std::string &b)
{
    size_t n = 0;
    // Only the common length is compared, so a difference in size does not count: 300 and 270
    // bytes compare as 90 pixels.
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        n += a.compare(i, 3, b, i, 3) != 0;
    return n;
}

bool WindowShown(const std::string &display, const char *title)
{
    return WithWindow(display, title, [](Display *, Window) {});
}

bool SendCloseRequest(const std::string &display, const char *title)
{
    return WithWindow(display, title, [](Display *d, Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events it selected.
        XSendEvent(d, w, False, NoEventMask, &e);
    });
}

bool ClickWindow(const std::string &display, const char *title, int x, int y)
{
    return WithWindow(display, title, [x, y](Display *d, Window w) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent e{};
            e.xbutton.type = type;
            e.xbutton.display = d;
            e.xbutton.window = w;
            e.xbutton.root = DefaultRootWindow(d);
            e.xbutton.subwindow = 0;
            e.xbutton.time = CurrentTime;
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.same_screen = True;
            e.xbutton.button = Button1;
            // X reports the button state as it was just before the event, so the press carries 0
            // and the release the held button.
            e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            XSendEvent(d, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
            XFlush(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
}

bool DragInWindow(const std::string &display, const char *title, int x0, int y0, int x1, int y1,
                  const std::function<void()> &between)
{
    return WithWindow(display, title, [&](Display *d, Window w) {
        auto send = [d, w, &between](int type, int x, int y, unsigned state, long mask) {
            XEvent e{};
            e.xbutton.type = type;
            e.xbutton.display = d;
            e.xbutton.window = w;
            e.xbutton.root = DefaultRootWindow(d);
            e.xbutton.time = CurrentTime;
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.same_screen = True;
            e.xbutton.state = state;
            // A motion event has its is_hint field where a button event has the button number, so
            // that must stay 0, an ordinary motion.
            if (type != MotionNotify)
                e.xbutton.button = Button1;
            XSendEvent(d, w, True, mask, &e);
            XFlush(d);
            if (between)
                between();
        };
        send(ButtonPress, x0, y0, 0, ButtonPressMask);
        // Multiplying before dividing makes the last step land exactly on the end: from 10 to 30
        // the moves are 15, 20, 25 and 30.
        for (int step = 1; step <= 4; ++step)
            send(MotionNotify, x0 + (x1 - x0) * step / 4, y0 + (y1 - y0) * step / 4, Button1Mask,
                 Button1MotionMask | PointerMotionMask);
        send(ButtonRelease, x1, y1, Button1Mask, ButtonReleaseMask);
    });
}

bool WindowSize(const std::string &display, const char *title, int *width, int *height)
{
    // Without a matching window this never runs, and *width and *height keep their old values.
    return WithWindow(display, title, [width, height](Display *d, Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(d, w, &a);
        *width = a.width;
        *height = a.height;
    });
}
