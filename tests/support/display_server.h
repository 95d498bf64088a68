// The display tests' tools: a private Xvfb server, screenshots taken with
// ImageMagick's import, the top-level windows found by their titles, and
// what a user does to them through the X server (a close request as a
// window manager sends it, a click of the left button). Tests skip when
// Xvfb or import is not installed.
#ifndef VORN_TESTS_SUPPORT_DISPLAY_SERVER_H
#define VORN_TESTS_SUPPORT_DISPLAY_SERVER_H

#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

// The full path of a program on PATH, or "".
std::string FindProgram(const char *name);

// A private X server on a display number of its own choosing.
class Xvfb {
public:
    Xvfb() = default;
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;
    ~Xvfb();
    bool Start(const std::string &program);
    // Ends the server (the connections of its clients are lost).
    void Stop();
    const std::string &display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Starts the engine program with the words on the display (not headless),
// its standard output going to `outPath` and, when one is given, its
// standard error to `errPath`; the process id, or -1.
pid_t StartProgramOnDisplay(const std::string &display, const std::vector<std::string> &words,
                            const std::string &outPath, const std::string &errPath = "");
// Waits up to `milliseconds` for the program to end: its exit status, or
// -1 when it did not end normally in time (it is then killed).
int WaitForProgram(pid_t pid, int milliseconds);
// The same, with the signal that ended it in *signal (0 when it exited).
int WaitForProgram(pid_t pid, int milliseconds, int *signal);

// Dispatches the engine's window messages for a while.
void PumpFor(int milliseconds);

size_t DistinctColours(const std::string &rgb);
size_t DifferingPixels(const std::string &a, const std::string &b);

// Whether a top-level window with the title is there.
bool WindowShown(const std::string &display, const char *title);
// What a window manager does when the user clicks the close box.
bool SendCloseRequest(const std::string &display, const char *title);
// A press and release of the left button at x, y in the window.
bool ClickWindow(const std::string &display, const char *title, int x, int y);
// A press of the left button at x0, y0, moves with it held to x1, y1 and
// its release there, with `between` called after each (a person's events
// come one by one, not all in one batch).
bool DragInWindow(const std::string &display, const char *title, int x0, int y0, int x1, int y1,
                  const std::function<void()> &between);
// Waits up to five seconds for a window with the title to appear.
bool WaitForWindow(const std::string &display, const char *title);
// The window's size, or false.
bool WindowSize(const std::string &display, const char *title, int *width, int *height);

// The private Xvfb server of the whole test program (the FLTK backend
// keeps the display it opened first), started by the first call; "" when
// Xvfb or import is not installed or the server did not start.
std::string SharedDisplay();
// Opens the FLTK backend in this process on the display.
bool OpenDisplayBackend(const std::string &display);

// A test on the shared server; skipped without Xvfb or import.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Opens the FLTK backend in this process on the server.
    bool OpenDisplay();
    // The root window (an empty title) or the top-level window with the
    // title as 8-bit RGB triples; "" when it could not be taken.
    std::string Screenshot(const std::string &name, const char *title = "");
    // The same once the picture has stopped changing.
    std::string SettledScreenshot(const std::string &name, const char *title = "");
    const std::string &display() const { return display_; }

    std::string import;
    TempDir dir;

private:
    std::string display_;
};

#endif
