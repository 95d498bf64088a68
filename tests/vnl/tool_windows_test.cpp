// Tool windows made by scripts, headless: attributes set and read back,
// what users do turned into the tokens' words (events injected as a user
// would make them and dispatched to the real window procedure), closing
// and deleting windows, and addresses that are no item of the interpreter.
#include "tests/vnl/script_fixture.h"

#include "platform/ui/ui.h"
#include "platform/vorn/vorn.h"
#include "stand/host_services.h"
#include "vnl/tool_windows.h"
#include "vnl/vnl_sizes.h"

#include <string>
#include <vector>

namespace {

// A window w with a control of each kind: b button, cb check box, s string
// (buffer of 8), tx text, sl slider, mx choice; each token's word stores
// its inputs in variables (e0 the last, e1 the one before, e2 ...) and
// counts its runs in `runs`.
const char *const kPrelude =
    "VARIABLE w VARIABLE b VARIABLE cb VARIABLE s VARIABLE tx VARIABLE sl VARIABLE mx "
    "VARIABLE v VARIABLE v2 VARIABLE runs VARIABLE e0 VARIABLE e1 VARIABLE e2 "
    "CREATE names \"red\" , \"green\" , \"blue\" , 0 , "
    ": RUN runs FETCH 1 + runs STORE ; "
    ": ON3 RUN e0 STORE e1 STORE e2 STORE ; "
    ": ON1 RUN e0 STORE ; "
    ": ON0 RUN ; "
    "0 & ON3 10 10 200 140 \"Tools\" UI_WINDOW w STORE "
    "0 w FETCH & ON0 10 10 50 14 \"Go\" UI_BUTTON b STORE "
    "0 1 2 w FETCH & ON1 10 30 50 14 \"Check\" UI_CHECKBOX cb STORE "
    "0 \"hello\" 3 8 4 w FETCH & ON1 60 50 60 12 \"Name\" UI_STRING s STORE "
    "0 \"shown\" 5 w FETCH 0 60 70 60 12 \"Info\" UI_TEXT tx STORE "
    "0 10 7 50 8 20 9 w FETCH & ON1 60 90 60 12 \"Level\" UI_SLIDER sl STORE "
    "0 names 10 1 11 w FETCH & ON1 60 110 60 12 \"Colour\" UI_MX mx STORE "
    "0 runs STORE ";

class ToolWindows : public ScriptTest {
protected:
    void SetUp() override
    {
        WinInitHeadless();
        VnMemUsage(&blocksBefore, &bytes, &mismatches);
        ScriptTest::SetUp();
    }

    void TearDown() override
    {
        ScriptTest::TearDown();
        ctx = nullptr;
        size_t blocks = 0, mismatched = 0;
        VnMemUsage(&blocks, &bytes, &mismatched);
        EXPECT_EQ(blocks, blocksBefore) << "every record and buffer is freed with the interpreter";
        EXPECT_EQ(mismatched, mismatches);
        WinReset();
    }

    // Runs the prelude; every control was made.
    void Build()
    {
        ScriptRun run = Run(kPrelude);
        ASSERT_EQ(run.result, 1) << run.out;
        for (const char *name : {"w", "b", "cb", "s", "tx", "sl", "mx"})
            ASSERT_NE(Item(name), nullptr) << name;
    }

    int64_t Value(const std::string &text)
    {
        EXPECT_EQ(VnlInterpret(ctx, text.c_str()), 1) << text;
        return VnlPopInt(ctx);
    }

    VnlUiItem *Item(const std::string &variable)
    {
        return reinterpret_cast<VnlUiItem *>(Value(variable + " FETCH"));
    }

    // What a user's action posted, handed to the window procedures.
    std::string Pump()
    {
        testing::internal::CaptureStdout();
        WinMsg msg;
        while (WinPeekMessage(&msg))
            WinDispatchMessage(msg);
        return testing::internal::GetCapturedStdout();
    }

    int Records()
    {
        int n = 0;
        for (VnNode *node = ctx->toolWindows.head; node && node->succ; node = node->succ)
            ++n;
        return n;
    }

    size_t blocksBefore = 0, bytes = 0, mismatches = 0;
};

// ---- attributes --------------------------------------------------------

struct AttributeCase {
    const char *text;  // run after the prelude
    const char *out;
};

class ToolWindowAttributes : public ToolWindows, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(ToolWindowAttributes, AreSetAndReadBack)
{
    Build();
    ScriptRun run = Run(GetParam().text);
    EXPECT_EQ(run.result, 1) << run.out;
    EXPECT_EQ(run.out, GetParam().out) << GetParam().text;
    EXPECT_EQ(VnlItemCount(ctx), 0) << "every pair is popped";
}

INSTANTIATE_TEST_SUITE_P(Keys, ToolWindowAttributes, ::testing::Values(
    // 1: disabled, then enabled again.
    AttributeCase{"0 v 1 sl FETCH UI_GETATTRS v FETCH . 0 1 1 sl FETCH UI_SETATTRS 0 v 1 sl FETCH UI_GETATTRS "
                  "v FETCH . 0 0 1 sl FETCH UI_SETATTRS 0 v 1 sl FETCH UI_GETATTRS v FETCH .", "0 \n1 \n0 \n"},
    // 2: the check state, 1 from creation.
    AttributeCase{"0 v 2 cb FETCH UI_GETATTRS v FETCH . 0 0 2 cb FETCH UI_SETATTRS 0 v 2 cb FETCH UI_GETATTRS "
                  "v FETCH .", "1 \n0 \n"},
    // 3: the text, cut at the buffer size less one; 4 reads its length.
    AttributeCase{"64 0 MEM_ALLOC v STORE 0 v FETCH 3 s FETCH UI_GETATTRS v FETCH PUTS "
                  "0 \"abcdefghijk\" 3 s FETCH UI_SETATTRS 0 v FETCH 3 v2 4 s FETCH UI_GETATTRS v FETCH PUTS "
                  "v2 FETCH . v FETCH 64 MEM_FREE", "hello\nabcdefg\n7 \n"},
    // 4 with the current size keeps the text; a smaller one cuts it.
    AttributeCase{"64 0 MEM_ALLOC v STORE 0 8 4 s FETCH UI_SETATTRS 0 v FETCH 3 s FETCH UI_GETATTRS v FETCH PUTS "
                  "0 4 4 s FETCH UI_SETATTRS 0 v FETCH 3 s FETCH UI_GETATTRS v FETCH PUTS v FETCH 64 MEM_FREE",
                  "hello\nhel\n"},
    // 4 on a larger buffer: longer texts fit now.
    AttributeCase{"64 0 MEM_ALLOC v STORE 0 \"abcdefghijk\" 3 32 4 s FETCH UI_SETATTRS "
                  "0 v FETCH 3 s FETCH UI_GETATTRS v FETCH PUTS v FETCH 64 MEM_FREE", "abcdefghijk\n"},
    // 5: the address kept, 0 before (the creation text is not kept).
    AttributeCase{"0 v 5 tx FETCH UI_GETATTRS v FETCH . \"new\" DUP v2 STORE 0 SWAP 5 tx FETCH UI_SETATTRS "
                  "0 v 5 tx FETCH UI_GETATTRS v FETCH v2 FETCH = .", "0 \n1 \n"},
    // 7, 8, 9: range and position, the position kept inside the range.
    AttributeCase{"0 v 9 sl FETCH UI_GETATTRS v FETCH . 0 15 9 30 8 12 7 sl FETCH UI_SETATTRS "
                  "0 v 7 sl FETCH UI_GETATTRS v FETCH . 0 v 8 sl FETCH UI_GETATTRS v FETCH . "
                  "0 v 9 sl FETCH UI_GETATTRS v FETCH . 0 99 9 sl FETCH UI_SETATTRS "
                  "0 v 9 sl FETCH UI_GETATTRS v FETCH .", "20 \n12 \n30 \n15 \n30 \n"},
    // 10: the list kept, 0 before (the creation list is not kept); 11.
    AttributeCase{"0 v 10 mx FETCH UI_GETATTRS v FETCH . 0 v 11 mx FETCH UI_GETATTRS v FETCH . "
                  "0 names 10 mx FETCH UI_SETATTRS 0 v 10 mx FETCH UI_GETATTRS v FETCH names = . "
                  "0 2 11 mx FETCH UI_SETATTRS 0 v 11 mx FETCH UI_GETATTRS v FETCH .", "0 \n1 \n1 \n2 \n"},
    // 6 and 12 are popped and ignored, by both words.
    AttributeCase{"0 0 2 5 6 7 12 cb FETCH UI_SETATTRS 0 v 2 cb FETCH UI_GETATTRS v FETCH . "
                  "77 v STORE 0 v 6 v 12 cb FETCH UI_GETATTRS v FETCH .", "0 \n77 \n"},
    // Pairs nearest the item come first: the last word on the check state
    // is the deepest pair.
    AttributeCase{"0 1 2 0 2 cb FETCH UI_SETATTRS 0 v 2 cb FETCH UI_GETATTRS v FETCH .", "1 \n"}));

INSTANTIATE_TEST_SUITE_P(ForeignItems, ToolWindowAttributes, ::testing::Values(
    // Addresses that are no item of this interpreter: pairs popped, nothing
    // done, nothing written, a control made in no window.
    AttributeCase{"0 1 2 123456789 UI_SETATTRS 0 0 2 123456789 UI_GETATTRS 0 0 2 0 UI_GETATTRS "
                  "0 v 2 cb FETCH UI_GETATTRS v FETCH .", "1 \n"},
    AttributeCase{"0 123456789 0 1 1 10 10 \"x\" UI_BUTTON . 0 b FETCH 0 1 1 10 10 \"x\" UI_BUTTON . "
                  "0 0 0 1 1 10 10 \"x\" UI_SLIDER .", "0 \n0 \n0 \n"},
    AttributeCase{"b FETCH UI_DELETE 0 UI_DELETE 123456789 UI_DELETE w FETCH UI_REALIZE runs FETCH .", "0 \n"}));

TEST_F(ToolWindows, ControlsShowWhatTheirAttributesSay)
{
    Build();
    VnlUiItem *w = Item("w"), *sl = Item("sl"), *mx = Item("mx"), *s = Item("s"), *tx = Item("tx");
    EXPECT_TRUE(WinIsVisible(w->window));
    EXPECT_EQ(WinGetText(w->window), "Tools");
    EXPECT_EQ(WinGetClassName(w->window), "VNL_UICLASS");
    EXPECT_EQ(WinGetText(WinGetControl(w->window, 0)), "Go");
    EXPECT_EQ(WinGetText(s->window), "hello");
    EXPECT_EQ(WinEditGetLimit(s->window), 8);
    EXPECT_EQ(WinGetText(tx->window), "shown");
    EXPECT_EQ(WinGetText(sl->valueWindow), " 20");
    ASSERT_EQ(WinListCount(mx->window), 3);
    EXPECT_EQ(WinListText(mx->window, 2), "blue");
    EXPECT_EQ(WinListGetSelection(mx->window), 1);

    // Labels sit left of their controls, as wide as the title plus 2
    // dialog units and 12 high; the value window right of the slider.
    int labelWidth = WinTextWidth("Level") + DialogUnitsX(2);
    WinRect label = WinGetWindowRect(sl->labelWindow);
    EXPECT_EQ(label.left, DialogUnitsX(60) - labelWidth);
    EXPECT_EQ(label.right - label.left, labelWidth);
    EXPECT_EQ(label.top, DialogUnitsY(90));
    EXPECT_EQ(label.bottom - label.top, DialogUnitsY(12));
    EXPECT_EQ(WinGetText(sl->labelWindow), "Level");
    WinRect value = WinGetWindowRect(sl->valueWindow);
    EXPECT_EQ(value.left, DialogUnitsX(60) + DialogUnitsX(60));
    EXPECT_EQ(value.right - value.left, DialogUnitsX(30));
    // A filled choice is as high as its list and one pixel wider.
    WinRect choice = WinGetWindowRect(mx->window);
    EXPECT_EQ(choice.bottom - choice.top, DialogUnitsY(3 * 8 + 16));
    EXPECT_EQ(choice.right - choice.left, DialogUnitsX(60) + 1);

    // Key 1 reaches the label and the value window too; 3 on a control
    // without a buffer changes its text only.
    ASSERT_EQ(Run("0 1 1 sl FETCH UI_SETATTRS 0 \"Stop\" 3 b FETCH UI_SETATTRS").result, 1);
    EXPECT_FALSE(WinIsEnabled(sl->window));
    EXPECT_FALSE(WinIsEnabled(sl->labelWindow));
    EXPECT_FALSE(WinIsEnabled(sl->valueWindow));
    EXPECT_EQ(WinGetText(Item("b")->window), "Stop");
}

TEST_F(ToolWindows, DeletingAControlOrZeroChangesNothing)
{
    Build();
    ASSERT_EQ(Run("b FETCH UI_DELETE 0 UI_DELETE sl FETCH UI_DELETE").result, 1);
    EXPECT_EQ(Records(), 7);
    EXPECT_TRUE(WinIsWindow(Item("b")->window));
    EXPECT_TRUE(WinIsWindow(Item("w")->window));
    EXPECT_EQ(Value("runs FETCH"), 0);
}

TEST_F(ToolWindows, EmptyTitlesAndChoicesWithoutAList)
{
    ASSERT_EQ(Run("VARIABLE w VARIABLE s VARIABLE mx VARIABLE v 0 0 0 0 100 100 0 UI_WINDOW w STORE "
                  "0 w FETCH 0 40 10 50 12 0 UI_STRING s STORE 0 w FETCH 0 40 30 50 40 \"Pick\" UI_MX mx STORE")
                  .result,
              1);
    VnlUiItem *w = Item("w"), *s = Item("s"), *mx = Item("mx");
    EXPECT_EQ(WinGetText(w->window), "");
    EXPECT_EQ(WinGetText(s->labelWindow), "");
    WinRect label = WinGetWindowRect(s->labelWindow);
    EXPECT_EQ(label.right - label.left, 0);
    EXPECT_EQ(label.left, DialogUnitsX(40));
    EXPECT_EQ(WinListCount(mx->window), 0);
    EXPECT_EQ(Value("0 v 11 mx FETCH UI_GETATTRS v FETCH"), -1);
    EXPECT_EQ(Value("0 3 11 mx FETCH UI_SETATTRS 0 v 11 mx FETCH UI_GETATTRS v FETCH"), -1);
}

// ---- events -------------------------------------------------------------

TEST_F(ToolWindows, UserActionsRunTheTokensWords)
{
    Build();
    VnlUiItem *w = Item("w"), *b = Item("b"), *cb = Item("cb"), *s = Item("s"), *mx = Item("mx");

    ASSERT_TRUE(WinTestClick(b->window));
    EXPECT_EQ(Pump(), "");
    EXPECT_EQ(Value("runs FETCH"), 1) << "a button's word takes no inputs";
    EXPECT_EQ(VnlItemCount(ctx), 0);

    ASSERT_TRUE(WinTestClick(cb->window));
    Pump();
    EXPECT_EQ(Value("e0 FETCH"), 0) << "the box was checked, the click cleared it";
    ASSERT_TRUE(WinTestClick(cb->window));
    Pump();
    EXPECT_EQ(Value("e0 FETCH"), 1);

    ASSERT_TRUE(WinTestSelect(mx->window, 2));
    Pump();
    EXPECT_EQ(Value("e0 FETCH"), 2);
    EXPECT_EQ(Value("runs FETCH"), 4);

    // A string runs its word only when it loses the focus, with the
    // buffer it has just filled: never for other notifications.
    WinPostMessage(w->window, WinMsgCommand, 0x300u << 16, static_cast<intptr_t>(s->window));
    WinSetText(s->window, "set by the program");
    Pump();
    EXPECT_EQ(Value("runs FETCH"), 4);
    ASSERT_TRUE(WinTestEditText(s->window, "typed in"));
    Pump();
    EXPECT_EQ(Value("runs FETCH"), 5);
    EXPECT_EQ(Value("e0 FETCH"), reinterpret_cast<int64_t>(s->textBuffer));
    // The field takes the buffer's size in characters, the buffer one less.
    EXPECT_EQ(WinGetText(s->window), "typed in");
    EXPECT_STREQ(s->textBuffer, "typed i");
    EXPECT_EQ(VnlItemCount(ctx), 0);
}

struct MouseCase {
    uint32_t message;
    int x, y;
    int code;
};

TEST_F(ToolWindows, MouseMessagesGiveTheirPositionAndCode)
{
    Build();
    VnlUiItem *w = Item("w");
    for (MouseCase m : {MouseCase{WinMsgMouseMove, 15, 25, 0}, MouseCase{WinMsgLButtonDown, 3, 4, 1},
                        MouseCase{WinMsgLButtonUp, 120, 99, 2}, MouseCase{WinMsgMouseMove, -5, 7, 0},
                        MouseCase{WinMsgLButtonDown, 6, -300, 1}}) {
        ASSERT_TRUE(WinTestMouse(w->window, m.message, m.x, m.y));
        Pump();
        EXPECT_EQ(Value("e2 FETCH"), m.x) << m.message;
        EXPECT_EQ(Value("e1 FETCH"), m.y) << m.message;
        EXPECT_EQ(Value("e0 FETCH"), m.code) << m.message;
    }
    EXPECT_EQ(Value("runs FETCH"), 5);
}

struct SliderCase {
    int minimum, maximum, start;
    uint32_t code;
    int thumb;
    int expected;
    bool runs = true;
};

class SliderEvents : public ToolWindows, public ::testing::WithParamInterface<SliderCase> {};

TEST_P(SliderEvents, MoveTheSliderAndRunItsWord)
{
    Build();
    const SliderCase &k = GetParam();
    ASSERT_EQ(Run("0 " + std::to_string(k.start) + " 9 " + std::to_string(k.maximum) + " 8 " +
                  std::to_string(k.minimum) + " 7 sl FETCH UI_SETATTRS -1 e0 STORE").result,
              1);
    VnlUiItem *sl = Item("sl");
    ASSERT_TRUE(WinTestScroll(sl->window, k.code, k.thumb));
    Pump();
    EXPECT_EQ(Value("e0 FETCH"), k.runs ? k.expected : -1);
    EXPECT_EQ(Value("runs FETCH"), k.runs ? 1 : 0);
    EXPECT_EQ(WinScrollGetPosition(sl->window), k.expected);
    char text[16];
    std::snprintf(text, sizeof text, "%3d", k.expected);
    EXPECT_EQ(WinGetText(sl->valueWindow), text);
}

INSTANTIATE_TEST_SUITE_P(Codes, SliderEvents, ::testing::Values(
    // 0 to 5 pages by 1.
    SliderCase{0, 5, 2, WinScrollLineUp, 0, 1}, SliderCase{0, 5, 2, WinScrollLineDown, 0, 3},
    SliderCase{0, 5, 2, WinScrollPageUp, 0, 1}, SliderCase{0, 5, 2, WinScrollPageDown, 0, 3},
    SliderCase{0, 5, 2, WinScrollThumbPosition, 4, 4}, SliderCase{0, 5, 2, WinScrollThumbTrack, 5, 5},
    SliderCase{0, 5, 2, WinScrollTop, 0, 0}, SliderCase{0, 5, 2, WinScrollBottom, 0, 5},
    SliderCase{0, 5, 0, WinScrollLineUp, 0, 0},
    // 0 to 100 by 10; a page up at the minimum still runs with it.
    SliderCase{0, 100, 50, WinScrollPageUp, 0, 40}, SliderCase{0, 100, 50, WinScrollPageDown, 0, 60},
    SliderCase{0, 100, 0, WinScrollPageUp, 0, 0}, SliderCase{0, 100, 95, WinScrollPageDown, 0, 100},
    SliderCase{0, 100, 50, WinScrollThumbTrack, -7, 0}, SliderCase{0, 100, 50, WinScrollThumbTrack, 700, 100},
    SliderCase{0, 100, 50, WinScrollTop, 0, 0}, SliderCase{0, 100, 50, WinScrollBottom, 0, 100},
    // Other codes do nothing.
    SliderCase{0, 100, 50, 8, 0, 50, false},
    // A range over every int pages by a tenth of it, without overflow.
    SliderCase{INT32_MIN, INT32_MAX, 0, WinScrollPageDown, 0, 429496729},
    SliderCase{INT32_MIN, INT32_MAX, INT32_MIN, WinScrollLineUp, 0, INT32_MIN},
    SliderCase{INT32_MIN, INT32_MAX, INT32_MAX, WinScrollPageDown, 0, INT32_MAX}));

TEST_F(ToolWindows, AnErrorInAnEventTextIsReportedAndEndsThere)
{
    Build();
    ASSERT_EQ(Run(": BAD DROP DROP DROP ; 0 w FETCH & BAD 10 10 50 14 \"Bad\" UI_BUTTON v STORE").result, 1);
    VnlUiItem *bad = Item("v"), *b = Item("b");
    ASSERT_TRUE(WinTestClick(bad->window));
    ASSERT_TRUE(WinTestClick(b->window));
    std::string out = Pump();
    EXPECT_NE(out.find(MessageStem(2130)), std::string::npos) << out;
    EXPECT_EQ(Value("runs FETCH"), 1) << "the next event still runs";
    EXPECT_EQ(VnlItemCount(ctx), 0);
}

// ---- closing and deleting ---------------------------------------------

TEST_F(ToolWindows, ACloseRequestToAWindowWithATokenOnlyRunsItsWord)
{
    Build();
    VnlUiItem *w = Item("w");
    ASSERT_TRUE(WinTestClose(w->window));
    Pump();
    EXPECT_EQ(Value("e2 FETCH"), 0);
    EXPECT_EQ(Value("e1 FETCH"), 0);
    EXPECT_EQ(Value("e0 FETCH"), 3);
    EXPECT_TRUE(WinIsWindow(w->window));
    EXPECT_EQ(Records(), 7);
}

TEST_F(ToolWindows, AWindowClosedWithoutATokenGoesAndItsAddressIsIgnoredAfter)
{
    ASSERT_EQ(Run("VARIABLE w VARIABLE b VARIABLE v VARIABLE runs : ON0 runs FETCH 1 + runs STORE ; "
                  "0 0 10 10 100 100 \"Plain\" UI_WINDOW w STORE 0 w FETCH & ON0 10 10 50 14 \"Go\" UI_BUTTON b STORE "
                  "0 w FETCH & ON0 10 30 50 14 \"Name\" UI_STRING DROP")
                  .result,
              1);
    VnlUiItem *w = Item("w");
    WinHandle window = w->window;
    ASSERT_TRUE(WinTestClose(window));
    EXPECT_EQ(Pump(), "");
    EXPECT_FALSE(WinIsWindow(window));
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(WinTopLevelCount(), 0);
    // The script still holds the addresses: every word ignores them.
    ScriptRun run = Run("0 1 1 w FETCH UI_SETATTRS 5 v STORE 0 v 1 b FETCH UI_GETATTRS v FETCH . "
                        "0 w FETCH 0 1 1 10 10 \"x\" UI_BUTTON . w FETCH UI_DELETE b FETCH UI_DELETE runs FETCH .");
    EXPECT_EQ(run.result, 1) << run.out;
    EXPECT_EQ(run.out, "5 \n0 \n0 \n");
    EXPECT_EQ(VnlItemCount(ctx), 0);
}

TEST_F(ToolWindows, DeletingAWindowRunsItsWordAndFreesEveryRecordOfIt)
{
    Build();
    ASSERT_EQ(Run("0 0 10 10 50 50 \"Other\" UI_WINDOW v STORE").result, 1);
    ASSERT_EQ(Records(), 8);
    WinHandle window = Item("w")->window;
    ScriptRun run = Run("w FETCH UI_DELETE e2 FETCH . e1 FETCH . e0 FETCH .");
    EXPECT_EQ(run.out, "0 \n0 \n4 \n");
    EXPECT_FALSE(WinIsWindow(window));
    ASSERT_EQ(Records(), 1) << "only the other window is left";
    EXPECT_EQ(reinterpret_cast<VnlCell>(ctx->toolWindows.head), Value("v FETCH"));
    EXPECT_EQ(Run("w FETCH UI_DELETE runs FETCH .").out, "1 \n") << "a second delete finds nothing";
}

TEST_F(ToolWindows, WordsThatDeleteTheirOwnWindowFromItsEvents)
{
    // The close word deletes the window (whose destroy word deletes it
    // again), a button deletes its window from its click.
    ASSERT_EQ(Run("VARIABLE w VARIABLE w2 VARIABLE runs "
                  ": ONW runs FETCH 1 + runs STORE DROP DROP DROP w FETCH UI_DELETE ; "
                  ": ONB w2 FETCH UI_DELETE ; "
                  "0 & ONW 10 10 100 100 \"One\" UI_WINDOW w STORE "
                  "0 0 10 10 100 100 \"Two\" UI_WINDOW w2 STORE 0 w2 FETCH & ONB 1 1 20 20 \"x\" UI_BUTTON DROP")
                  .result,
              1);
    ASSERT_TRUE(WinTestClose(Item("w")->window));
    std::string out = Pump();
    EXPECT_EQ(out, "");
    EXPECT_EQ(Value("runs FETCH"), 2) << "close (3), then destroy (4)";
    EXPECT_EQ(Records(), 2);
    VnlUiItem *two = Item("w2");
    WinHandle button = WinGetControl(two->window, 0);
    ASSERT_TRUE(WinTestClick(button));
    Pump();
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(WinTopLevelCount(), 0);
}

TEST_F(ToolWindows, TheInterpreterEndingFreesItsWindowsWithoutRunningAnything)
{
    Build();
    ASSERT_EQ(Run("0 0 10 10 50 50 \"Other\" UI_WINDOW DROP : LOUD . . . ; "
                  "0 & LOUD 10 10 50 50 \"Loud\" UI_WINDOW DROP").result,
              1);
    ASSERT_EQ(WinTopLevelCount(), 3);
    testing::internal::CaptureStdout();
    VnlFree(ctx);
    ctx = nullptr;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(WinTopLevelCount(), 0);
    size_t blocks = 0, mismatched = 0;
    VnMemUsage(&blocks, &bytes, &mismatched);
    EXPECT_EQ(blocks, blocksBefore);
    EXPECT_EQ(mismatched, mismatches);
}

TEST_F(ToolWindows, RecordsOutliveAResetOfTheWindowLayer)
{
    Build();
    // The layer forgets its windows and classes; the interpreter still has
    // its records, and a new window registers the class again.
    WinReset();
    WinInitHeadless();
    ASSERT_EQ(Run("w FETCH UI_DELETE 0 0 1 1 20 20 \"Again\" UI_WINDOW v STORE").result, 1);
    VnlUiItem *again = Item("v");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(WinIsWindow(again->window));
    EXPECT_EQ(WinTestBoxCount(), 0);
    EXPECT_EQ(Records(), 1) << "the deleted window took its controls' records";
}

// ---- failures ----------------------------------------------------------

intptr_t ForeignProc(WinHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

TEST_F(ToolWindows, AFailedRegistrationLeavesTheInputsAndShowsABox)
{
    ASSERT_TRUE(WinRegisterClass("VNL_UICLASS", ForeignProc, nullptr));
    ScriptRun run = Run("0 0 10 10 80 60 \"T\" UI_WINDOW");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(VnlItemCount(ctx), 7);
    EXPECT_EQ(WinTestBoxCount(), 1);
    EXPECT_EQ(Records(), 0);
}

TEST_F(ToolWindows, WindowsThatCannotBeMadePushZero)
{
    Build();
    ScriptRun run = Run("0 0 10 10 -80 60 \"T\" UI_WINDOW . 0 w FETCH 0 10 10 -5 14 \"Go\" UI_BUTTON . "
                        "0 w FETCH 0 10 10 50 -3 \"Name\" UI_STRING .");
    EXPECT_EQ(run.result, 1) << run.out;
    EXPECT_EQ(run.out, "0 \n0 \n0 \n");
    EXPECT_EQ(Records(), 7);
}

TEST_F(ToolWindows, AStringWithoutItsBufferKeepsItsControlButCopiesNothing)
{
    Build();
    // A record that cannot be allocated: reported, 0 pushed.
    VnlUiItem *w = Item("w");
    VnFailAllocation(1);
    testing::internal::CaptureStderr();
    VnlPushInt(ctx, 0);
    VnlPushInt(ctx, reinterpret_cast<VnlCell>(w));
    for (int v : {0, 10, 10, 50, 14})
        VnlPushInt(ctx, v);
    VnlPushInt(ctx, 0);
    VnlUiButtonWord(ctx);
    std::string report = testing::internal::GetCapturedStderr();
    VnFailAllocation(0);
    EXPECT_EQ(VnlPopInt(ctx), 0);
    EXPECT_NE(report.find("vnl\\tool_windows"), std::string::npos) << report;
    EXPECT_EQ(Records(), 7);

    // A buffer size that cannot be had: the field stays, the word pushes 0.
    ScriptRun run = Run("-1 e0 STORE 0 0 4 w FETCH & ON1 10 10 50 14 \"Nobuf\" UI_STRING .");
    EXPECT_EQ(run.out, "0 \n");
    ASSERT_EQ(Records(), 8);
    auto *field = reinterpret_cast<VnlUiItem *>(ctx->toolWindows.head);
    EXPECT_EQ(field->kind, UiKindString);
    EXPECT_EQ(field->textBuffer, nullptr);
    ASSERT_TRUE(WinTestEditText(field->window, "typed"));
    Pump();
    EXPECT_EQ(Value("e0 FETCH"), 0) << "the event runs with no buffer";
    // Key 3 sets the control's text only, 4 is ignored, 3 reads nothing.
    VnlPushInt(ctx, reinterpret_cast<VnlCell>(field));
    ASSERT_EQ(VnlInterpret(ctx, "v2 STORE 0 16 4 \"shown\" 3 v2 FETCH UI_SETATTRS"), 1);
    EXPECT_EQ(WinGetText(field->window), "shown");
    EXPECT_EQ(field->textBuffer, nullptr);
    EXPECT_EQ(Value("0 v 3 v2 FETCH UI_GETATTRS 0 v 4 v2 FETCH UI_GETATTRS v FETCH"), 5);
    EXPECT_EQ(Value("77 v STORE 0 v 3 v2 FETCH UI_GETATTRS v FETCH"), 77) << "nothing copied to the address";
    EXPECT_EQ(VnlItemCount(ctx), 0);
}

TEST_F(ToolWindows, AFailedBufferResizeEndsTheWordAndKeepsTheOldBuffer)
{
    Build();
    VnlUiItem *s = Item("s");
    char *old = s->textBuffer;
    ScriptRun run = Run("0 1 1 0 4 s FETCH UI_SETATTRS DEPTH .");
    EXPECT_EQ(run.out, "3 \n") << "the pairs after it stay on the stack";
    EXPECT_EQ(s->textBuffer, old);
    EXPECT_EQ(s->bufferSize, 8);
    EXPECT_TRUE(WinIsEnabled(s->window));
    ASSERT_EQ(Run("DROP DROP DROP").result, 1);
}

TEST_F(ToolWindows, AnotherInterpretersItemsAreNotTaken)
{
    Build();
    VnlContext *other = VnlCreate(kVnlDefaultDataStack, kVnlDefaultReturnStack, kVnlDefaultControlFlow,
                                  kVnlDefaultDictionary, kVnlDefaultStrings);
    ASSERT_NE(other, nullptr);
    VnlPushInt(other, reinterpret_cast<VnlCell>(Item("w")));
    EXPECT_EQ(VnlInterpret(other, "UI_DELETE"), 1);
    VnlPushInt(other, 0);
    VnlPushInt(other, 1);
    VnlPushInt(other, 1);
    VnlPushInt(other, reinterpret_cast<VnlCell>(Item("b")));
    EXPECT_EQ(VnlInterpret(other, "UI_SETATTRS DEPTH"), 1);
    EXPECT_EQ(VnlPopInt(other), 0);
    VnlFree(other);
    EXPECT_TRUE(WinIsWindow(Item("w")->window));
    EXPECT_TRUE(WinIsEnabled(Item("b")->window));
    EXPECT_EQ(Records(), 7);
}

}  // namespace
