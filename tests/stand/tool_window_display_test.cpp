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

#include <cstdint>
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

// The pixel at x, y of a screenshot `width` pixels wide.
uint32_t Pixel(const std::string &rgb, int width, int x, int y)
{
    size_t at = (static_cast<size_t>(y) * width + x) * 3;
    if (at + 2 >= rgb.size())
        return 0xFFFFFFFF;
    return static_cast<uint8_t>(rgb[at]) << 16 | static_cast<uint8_t>(rgb[at + 1]) << 8 |
           static_cast<uint8_t>(rgb[at + 2]);
}

// Clicks a point of the window and waits until the script has seen that
// many moves of its slider.
bool ClickAndWait(VnlContext *c, const std::string &display, int x, int y, int moves)
{
    return ClickWindow(display, "Slider", x, y) && PumpUntil([&] { return Value(c, "moves FETCH") == moves; });
}

// An arrow moves the slider by a line (1), the track beside the thumb by a
// page (a tenth of the range), and each move reports its true position.
TEST_F(ToolWindowOnADisplay, ASliderArrowMovesByOneAndTheTrackByAPage)
{
    ASSERT_TRUE(OpenDisplay());
    VnlContext *c = VnlCreate(kVnlDefaultDataStack, kVnlDefaultReturnStack, kVnlDefaultControlFlow,
                              kVnlDefaultDictionary, kVnlDefaultStrings);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(VnlInterpret(c, "VARIABLE w VARIABLE s VARIABLE t VARIABLE at VARIABLE moves "
                              ": ONS at STORE moves FETCH 1 + moves STORE ; "
                              "0 0 20 20 300 60 \"Slider\" UI_WINDOW w STORE "
                              "0 0 7 100 8 8 9 w FETCH & ONS 40 8 200 12 \"Depth\" UI_SLIDER s STORE "
                              "0 1 7 10 8 4 9 w FETCH & ONS 40 32 200 12 \"Level\" UI_SLIDER t STORE"),
              1);
    PumpFor(300);
    ASSERT_TRUE(WindowShown(display(), "Slider"));
    WinRect r = WinGetWindowRect(reinterpret_cast<VnlUiItem *>(Value(c, "s FETCH"))->window);
    const int h = r.bottom - r.top, middle = (r.top + r.bottom) / 2;
    ASSERT_GE(r.right - r.left, 3 * h) << "the bar has its arrows";
    const int leftArrow = r.left + h / 2, rightArrow = r.right - 1 - h / 2;

    const struct {
        int x;
        int64_t position;
    } clicks[] = {
        {rightArrow, 9}, {rightArrow, 10}, {leftArrow, 9},
        {r.left + h + (r.right - r.left - 2 * h) * 3 / 4, 19},  // the track right of the thumb
        {r.left + h + 1, 9},                                    // and left of it
    };
    int moves = 0;
    for (const auto &click : clicks) {
        ASSERT_TRUE(ClickAndWait(c, display(), click.x, middle, ++moves)) << "click " << moves;
        EXPECT_EQ(Value(c, "at FETCH"), click.position) << "click " << moves;
    }
    EXPECT_EQ(WinScrollGetPosition(reinterpret_cast<VnlUiItem *>(Value(c, "s FETCH"))->window), 9);

    // The thumb dragged to the middle of the track goes with the pointer.
    const int thumb = r.left + h + (r.right - r.left - 2 * h) * 9 / 100 + 2;
    ASSERT_TRUE(DragInWindow(display(), "Slider", thumb, middle, (r.left + r.right) / 2, middle, [] { PumpFor(60); }));
    EXPECT_TRUE(PumpUntil([&] {
        int64_t at = Value(c, "at FETCH");
        return at >= 45 && at <= 55;
    })) << "the slider is at " << Value(c, "at FETCH");
    moves = static_cast<int>(Value(c, "moves FETCH"));

    // On the range 1 to 10 an arrow moves by one too, not to the end.
    WinRect l = WinGetWindowRect(reinterpret_cast<VnlUiItem *>(Value(c, "t FETCH"))->window);
    ASSERT_TRUE(ClickAndWait(c, display(), l.right - 1 - h / 2, (l.top + l.bottom) / 2, ++moves));
    EXPECT_EQ(Value(c, "at FETCH"), 5);
    VnlFree(c);
    PumpFor(100);
    WinReset();
}

// A label is as wide as its text in the font it is drawn with, so it shows
// the same pixels as the text in a wide static text; a static text of
// UI_TEXT has a black border.
TEST_F(ToolWindowOnADisplay, ALabelShowsItsWholeTextAndAStaticTextHasABorder)
{
    ASSERT_TRUE(OpenDisplay());
    VnlContext *c = VnlCreate(kVnlDefaultDataStack, kVnlDefaultReturnStack, kVnlDefaultControlFlow,
                              kVnlDefaultDictionary, kVnlDefaultStrings);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(VnlInterpret(c, "VARIABLE w VARIABLE s VARIABLE t "
                              "0 0 20 20 300 100 \"Labels\" UI_WINDOW w STORE "
                              "0 1 7 10 8 4 9 w FETCH 0 60 8 100 12 \"Depth\" UI_SLIDER s STORE "
                              "0 \"ready\" 5 w FETCH 0 60 30 100 12 \"State\" UI_TEXT t STORE"),
              1);
    auto *window = reinterpret_cast<VnlUiItem *>(Value(c, "w FETCH"));
    auto *slider = reinterpret_cast<VnlUiItem *>(Value(c, "s FETCH"));
    auto *text = reinterpret_cast<VnlUiItem *>(Value(c, "t FETCH"));
    WinRect label = WinGetWindowRect(slider->labelWindow);
    // The same text where nothing cuts it off.
    const int refX = 4, refY = label.top + 80;
    ASSERT_NE(WinCreateControl(window->window, WinControlKind::StaticText, 0, "Depth", refX, refY, 200,
                               label.bottom - label.top, 0),
              WinHandle::None);
    PumpFor(300);
    int width = 0, height = 0;
    ASSERT_TRUE(WindowSize(display(), "Labels", &width, &height));
    std::string shot = SettledScreenshot("labels.rgb", "Labels");
    ASSERT_EQ(shot.size(), static_cast<size_t>(width) * height * 3);

    size_t differing = 0, ink = 0;
    for (int y = 0; y < label.bottom - label.top; ++y)
        for (int x = 0; x < label.right - label.left; ++x) {
            uint32_t got = Pixel(shot, width, label.left + x, label.top + y);
            differing += got != Pixel(shot, width, refX + x, refY + y);
            ink += (got >> 16) < 100;
        }
    EXPECT_GT(ink, 10u) << "the label's text is drawn";
    EXPECT_EQ(differing, 0u) << "the label shows all of \"Depth\"";

    WinRect box = WinGetWindowRect(text->window);
    size_t black = 0;
    for (int x = box.left; x < box.right; ++x)
        black += (Pixel(shot, width, x, box.top) == 0) + (Pixel(shot, width, x, box.bottom - 1) == 0);
    for (int y = box.top; y < box.bottom; ++y)
        black += (Pixel(shot, width, box.left, y) == 0) + (Pixel(shot, width, box.right - 1, y) == 0);
    EXPECT_EQ(black, 2u * (box.right - box.left) + 2u * (box.bottom - box.top)) << "a black line all round";
    VnlFree(c);
    PumpFor(100);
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
