// The main window on a real display: a private Xvfb server, the FLTK
// backend, a queued file on screen, a screenshot that must not be blank, and
// a close request sent through the X server as a window manager sends it.
// The program itself runs on it too and ends when its window is closed.
// Skipped when Xvfb or ImageMagick's import is not installed.
#include "platform/ui/ui.h"
#include "stand/file_queue.h"
#include "stand/main_window.h"
#include "stand/progress.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef None

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

std::string FindProgram(const char *name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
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

// A private X server on a display number of its own choosing.
class Xvfb {
public:
    bool Start(const std::string &program)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
        std::vector<std::string> args{program, "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp",
                                      "-noreset"};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            pid_ = -1;
            close(fds[0]);
            return false;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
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

    ~Xvfb()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    const std::string &display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

void PumpFor(int milliseconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        PumpMessagesAbort(nullptr, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The root window as 8-bit RGB triples.
std::string Screenshot(const std::string &import, const std::string &display, const TempDir &dir,
                       const std::string &name)
{
    std::string file = dir.file(name);
    std::string command =
        "'" + import + "' -display " + display + " -window root -depth 8 rgb:'" + file + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::string();
    return ReadFileText(file);
}

size_t DistinctColours(const std::string &rgb)
{
    std::map<uint32_t, size_t> counts;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        ++counts[static_cast<uint8_t>(rgb[i]) << 16 | static_cast<uint8_t>(rgb[i + 1]) << 8 |
                 static_cast<uint8_t>(rgb[i + 2])];
    return counts.size();
}

size_t DifferingPixels(const std::string &a, const std::string &b)
{
    size_t n = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        n += a.compare(i, 3, b, i, 3) != 0;
    return n;
}

// What a window manager does when the user clicks the close box. With
// `onlyLook`, just tells whether the window is there.
bool SendCloseRequest(const std::string &display, const char *title, bool onlyLook = false)
{
    Display *d = XOpenDisplay(display.c_str());
    if (!d)
        return false;
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned count = 0;
    bool sent = false;
    if (XQueryTree(d, root, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !sent; ++i) {
            char *name = nullptr;
            if (XFetchName(d, children[i], &name) && name) {
                if (std::strcmp(name, title) == 0 && onlyLook) {
                    sent = true;
                } else if (std::strcmp(name, title) == 0) {
                    XEvent e{};
                    e.xclient.type = ClientMessage;
                    e.xclient.window = children[i];
                    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
                    e.xclient.format = 32;
                    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
                    e.xclient.data.l[1] = CurrentTime;
                    XSendEvent(d, children[i], False, NoEventMask, &e);
                    sent = true;
                }
                XFree(name);
            }
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(d);
    return sent;
}

TEST(MainWindowOnADisplay, ShowsAQueuedFileAndClosesCleanly)
{
    std::string xvfb = FindProgram("Xvfb"), import = FindProgram("import");
    if (xvfb.empty() || import.empty())
        GTEST_SKIP() << "Xvfb or import is not installed";
    Xvfb server;
    if (!server.Start(xvfb))
        GTEST_SKIP() << "Xvfb did not start";
    const char *before = std::getenv("DISPLAY");
    std::string previousDisplay = before ? before : "";
    setenv("DISPLAY", server.display().c_str(), 1);
    bool opened = WinInitDisplay();
    if (before)
        setenv("DISPLAY", previousDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    ASSERT_TRUE(opened);
    ASSERT_FALSE(WinIsHeadless());
    ASSERT_EQ(CreateMainWindow(), 1);
    WinShowWindow(MainWindow());
    WinSendMessage(MainWindow(), MSG_REFRESH_QUEUE);
    PumpFor(300);

    TempDir dir;
    std::string empty = Screenshot(import, server.display(), dir, "empty.rgb");
    ASSERT_EQ(empty.size(), 640u * 480u * 3u);
    // Not blank: the window's frame, buttons, labels and list are there.
    EXPECT_GE(DistinctColours(empty), 4u);

    std::string scene = dir.file("scene file.vnl");
    dir.write("scene file.vnl", "( a script )\n");
    ASSERT_EQ(QueueFile(scene.c_str(), ACTION_LOAD), 1);
    WinSendMessage(MainWindow(), MSG_REFRESH_QUEUE);
    PumpFor(300);
    EXPECT_EQ(WinListText(WinGetControl(MainWindow(), IDC_QUEUE), 0), scene);
    EXPECT_TRUE(WinIsEnabled(WinGetControl(MainWindow(), IDC_PROCESS_ALL)));
    std::string queued = Screenshot(import, server.display(), dir, "queued.rgb");
    ASSERT_EQ(queued.size(), empty.size());
    // The path's line appeared in the list, and "Process All" came alive.
    EXPECT_GE(DifferingPixels(empty, queued), 50u);

    ASSERT_TRUE(SendCloseRequest(server.display(), "Vorn Stand Alone Rendering Engine"));
    for (int i = 0; i < 200 && MainWindow() != WinHandle::None; ++i)
        PumpFor(10);
    EXPECT_EQ(MainWindow(), WinHandle::None);
    WinMsg msg;
    EXPECT_EQ(WinGetMessage(&msg), 0);
    EXPECT_EQ(msg.wparam, 0u);
    EXPECT_EQ(QueueFirst(MainQueue()), nullptr);
    WinReset();
}

// The program itself on the display: it opens its window, works the queue
// off (the failing script stays in the list, its error in the status line,
// with no box to answer), and ends with status 0 when the window is closed.
TEST(MainWindowOnADisplay, TheProgramShowsItsQueueAndEndsWhenClosed)
{
    std::string xvfb = FindProgram("Xvfb"), import = FindProgram("import");
    if (xvfb.empty() || import.empty())
        GTEST_SKIP() << "Xvfb or import is not installed";
    Xvfb server;
    if (!server.Start(xvfb))
        GTEST_SKIP() << "Xvfb did not start";
    TempDir dir;
    std::string script = dir.file("stays queued.vnl");
    dir.write("stays queued.vnl", "1 2 + .\nNOSUCHWORD\n");

    std::vector<std::string> envText{"DISPLAY=" + server.display()};
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("VORN_HEADLESS=", 0) != 0 && std::string(*e).rfind("DISPLAY=", 0) != 0)
            envText.emplace_back(*e);
    std::vector<char *> envp;
    for (auto &e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{VORN_PROGRAM, "-l", script};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string outPath = dir.file("out.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, VORN_PROGRAM, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    const char *title = "Vorn Stand Alone Rendering Engine";
    bool up = false;
    for (int i = 0; i < 500 && !up; ++i) {
        up = SendCloseRequest(server.display(), title, true);
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(up) << "no window appeared";
    // The queue is worked off and drawn at once; wait until the screen
    // stops changing.
    std::string shot, previous;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shot = Screenshot(import, server.display(), dir, "program.rgb");
        if (!shot.empty() && shot == previous)
            break;
        previous = shot;
    }
    EXPECT_GE(DistinctColours(shot), 4u);

    ASSERT_TRUE(SendCloseRequest(server.display(), title));
    int status = -1;
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        status = -1;
    }
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the program did not end after the close request";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string out = ReadFileText(outPath);
    EXPECT_EQ(("\n" + out).find("\n3 \n"), std::string::npos) << "status texts go to the window, not to standard output";
}

}  // namespace
