// Tool windows of scripts on a real display: a private Xvfb server, the
// FLTK backend, clicks and close requests sent through the X server as a
// user and a window manager make them, and screenshots that must not be
// blank. First in this process with an interpreter of its own, then the
// program itself, which ends with status 0 when its main window is closed.
// Skipped when Xvfb or ImageMagick's import is not installed.
#include "platform/ui/ui.h"
#include "tests/support/display_server.h"
#include "vnl/tool_windows.h"
#include "vnl/vnl.h"
#include "vnl/vnl_sizes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ToolWindowOnADisplay = DisplayTest;

int64_t Value(VnlContext *c, const char *text)
{
    EXPECT_EQ(VnlInterpret(c, text), 1) << text;
    return VnlPopInt(c);
}

// Pumps until the condition holds or two seconds have gone.
template <typename Condition>
bool PumpUntil(Condition condition)
{
    for (int i = 0; i < 200; ++i) {
        if (condition())
            return true;
        PumpFor(10);
    }
    return condition();
}

TEST_F(ToolWindowOnADisplay, ClicksAndCloseRequestsReachTheScript)
{
    ASSERT_TRUE(OpenDisplay());
    VnlContext *c = VnlCreate(kVnlDefaultDataStack, kVnlDefaultReturnStack, kVnlDefaultControlFlow,
                              kVnlDefaultDictionary, kVnlDefaultStrings);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(VnlInterpret(c, "VARIABLE w VARIABLE b VARIABLE clicks VARIABLE e0 VARIABLE e1 VARIABLE e2 "
                              ": ONB clicks FETCH 1 + clicks STORE ; "
                              ": ONW e0 STORE e1 STORE e2 STORE ; "
                              "0 & ONW 20 20 150 100 \"Script tools\" UI_WINDOW w STORE "
                              "0 w FETCH & ONB 10 10 60 16 \"Press\" UI_BUTTON b STORE "
                              "0 \"a text\" 5 w FETCH 0 60 40 80 12 \"Note\" UI_TEXT DROP"),
              1);
    auto *b = reinterpret_cast<VnlUiItem *>(Value(c, "b FETCH"));
    ASSERT_NE(b, nullptr);
    PumpFor(300);
    ASSERT_TRUE(WindowShown(display(), "Script tools"));

    std::string shot = Screenshot("tools.rgb", "Script tools");
    ASSERT_FALSE(shot.empty());
    // The background, the button's face and frame, the texts.
    EXPECT_GE(DistinctColours(shot), 4u);

    WinRect button = WinGetWindowRect(b->window);
    ASSERT_TRUE(ClickWindow(display(), "Script tools", (button.left + button.right) / 2,
                            (button.top + button.bottom) / 2));
    EXPECT_TRUE(PumpUntil([&] { return Value(c, "clicks FETCH") == 1; })) << "the button's word ran";

    // A press on the window itself gives its position and code 1, the
    // release code 2.
    ASSERT_TRUE(ClickWindow(display(), "Script tools", 5, 90));
    EXPECT_TRUE(PumpUntil([&] { return Value(c, "e0 FETCH") == 2; }));
    EXPECT_EQ(Value(c, "e2 FETCH"), 5);
    EXPECT_EQ(Value(c, "e1 FETCH"), 90);

    ASSERT_TRUE(SendCloseRequest(display(), "Script tools"));
    EXPECT_TRUE(PumpUntil([&] { return Value(c, "e0 FETCH") == 3; })) << "the window's word saw the request";
    PumpFor(100);
    EXPECT_TRUE(WindowShown(display(), "Script tools")) << "a window with a token stays open";

    // The interpreter's end takes its windows off the screen.
    VnlFree(c);
    PumpFor(200);
    EXPECT_FALSE(WindowShown(display(), "Script tools"));
    EXPECT_EQ(WinTopLevelCount(), 0);
    WinReset();
}

// What a script may ask for beyond what a screen can show: the window is
// shown at the screen's size, a slider over every int works, and the
// program goes on.
TEST_F(ToolWindowOnADisplay, AWindowLargerThanTheScreenIsShownAtItsSize)
{
    ASSERT_TRUE(OpenDisplay());
    VnlContext *c = VnlCreate(kVnlDefaultDataStack, kVnlDefaultReturnStack, kVnlDefaultControlFlow,
                              kVnlDefaultDictionary, kVnlDefaultStrings);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(VnlInterpret(c, "VARIABLE w 0 0 0 0 32767 32767 \"Huge\" UI_WINDOW w STORE "
                              "0 w FETCH 0 0 0 32767 32767 \"Everything\" UI_BUTTON DROP "
                              "0 -2147483648 7 2147483647 8 w FETCH 0 40 20 100 12 \"Every int\" UI_SLIDER DROP "
                              "0 0 0 0 0 0 \"Empty\" UI_WINDOW DROP"),
              1);
    PumpFor(300);
    int width = 0, height = 0;
    ASSERT_TRUE(WindowSize(display(), "Huge", &width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_TRUE(WindowShown(display(), "Empty"));
    VnlFree(c);
    PumpFor(100);
    EXPECT_FALSE(WindowShown(display(), "Huge"));
    WinReset();
}

// The program runs a script that opens a tool window next to the main
// window: a click on its button and a close request each change its
// caption, the window stays, and closing the main window ends the program.
TEST_F(ToolWindowOnADisplay, TheProgramKeepsItsToolWindowUntilTheMainWindowCloses)
{
    dir.write("tools.vnl",
              "VARIABLE win\n"
              ": CAPTION 0 SWAP 3 win FETCH UI_SETATTRS ;\n"
              ": ON-WINDOW 3 = IF \"Close asked\" CAPTION ENDIF DROP DROP ;\n"
              ": ON-GO \"Pressed\" CAPTION ;\n"
              "0 & ON-WINDOW 200 10 150 120 \"VNL Tools\" UI_WINDOW win STORE\n"
              "0 win FETCH & ON-GO 0 0 150 60 \"Press\" UI_BUTTON DROP\n"
              "0 20 9 win FETCH 0 40 80 100 12 \"Depth\" UI_SLIDER DROP\n");
    std::string outPath = dir.file("out.txt");
    pid_t pid = StartProgramOnDisplay(display(), {"-l", dir.file("tools.vnl")}, outPath);
    ASSERT_GT(pid, 0);

    ASSERT_TRUE(WaitForWindow(display(), "VNL Tools")) << "no tool window appeared";
    std::string shot = SettledScreenshot("tools.rgb", "VNL Tools");
    EXPECT_GE(DistinctColours(shot), 4u);

    // The button fills the upper half of the window.
    int width = 0, height = 0;
    ASSERT_TRUE(WindowSize(display(), "VNL Tools", &width, &height));
    ASSERT_TRUE(ClickWindow(display(), "VNL Tools", width / 2, height / 4));
    EXPECT_TRUE(WaitForWindow(display(), "Pressed")) << "the click ran the button's word";

    ASSERT_TRUE(SendCloseRequest(display(), "Pressed"));
    EXPECT_TRUE(WaitForWindow(display(), "Close asked")) << "the close request ran the window's word";

    ASSERT_TRUE(SendCloseRequest(display(), "Vorn Stand Alone Rendering Engine"));
    int status = WaitForProgram(pid, 5000);
    ASSERT_NE(status, -1) << "the program did not end after its main window was closed";
    EXPECT_EQ(status, 0);
}

}  // namespace
