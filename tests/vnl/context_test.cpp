// The interpreter's records: sizes, registration, the dictionary and its
// index, the string-literal ring, nested runs on one context and the
// cancelled load.
#include "tests/vnl/script_fixture.h"

#include "tests/support/run_program.h"
#include "vnl/vnl_sizes.h"

#include <cstring>
#include <string>

namespace {

// Both sizes matter here: 281 * 4 = 1124 cells fail although the headers alone would fit, and 1125
// succeed. A builtin word added or removed changes the 281 in this test and in the next one.
TEST(VnlContext, RegistrationNeedsRoomForEveryBuiltinWord)
{
    // 281 headers of 4 cells, and the last cell is never used.
    EXPECT_EQ(VnlCreate(100, 10, 10, 281 * 4, 4), nullptr);
    VnlContext *c = VnlCreate(100, 10, 10, 281 * 4 + 1, 4);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->here, c->dictionary + 281 * 4);
    // The headers lie in the order of registration, INHERIT first and NCAT last, and the links run
    // backwards from latest to the null link of INHERIT.
    EXPECT_STREQ(c->latest->name, "NCAT");
    EXPECT_STREQ(reinterpret_cast<VnlWordHeader *>(c->dictionary)->name, "INHERIT");
    EXPECT_EQ(reinterpret_cast<VnlWordHeader *>(c->dictionary)->link, nullptr);
    EXPECT_EQ(c->indexCount, 281);
    // No room left for a word of one's own.
    testing::internal::CaptureStdout();
    // here already stands on the last cell, so even the smallest definition has to fail with
    // message 2100 and not write past the dictionary.
    EXPECT_EQ(VnlInterpret(c, "VARIABLE x"), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(MessageStem(2100)), std::string::npos);
    VnlFree(c);
}

TEST(VnlContext, EveryBuiltinWordIsFoundByItsName)
{
    VnlContext *c = VnlCreate(100, 10, 10, 2000, 4);
    ASSERT_NE(c, nullptr);
    int count = 0;
    for (VnlWordHeader *h = c->latest; h; h = h->link, ++count) {
        VnlCell xt;
        int flag;
        // Looking up each header's own name must lead back to that same header. If two builtin
        // words shared a name, the lookup would give one token for both and the check would fail
        // for one of them.
        ASSERT_TRUE(VnlFindWord(c, h->name, &xt, &flag, nullptr)) << h->name;
        EXPECT_EQ(xt, VnlXtOf(h)) << h->name;
    }
    EXPECT_EQ(count, 281);
    for (const char *name : {";", "IF", "DO", "EXIT", "&", "VARIABLE", "PARAM", "ENDPARAM", "LITERAL"}) {
        // The flag starts at the opposite of what is expected, here 0 and in the loop below 1, so
        // a lookup that never wrote it would be noticed.
        int flag = 0;
        ASSERT_TRUE(VnlFindWord(c, name, nullptr, &flag, nullptr));
        EXPECT_EQ(flag, kVnlImmediate) << name;
    }
    for (const char *name : {":", "<BUILDS", "CREATE", "DUP", "NCAT"}) {
        int flag = 1;
        ASSERT_TRUE(VnlFindWord(c, name, nullptr, &flag, nullptr));
        EXPECT_EQ(flag, 0) << name;
    }
    // Names are compared with their case: DUP is found above, dup is not.
    EXPECT_FALSE(VnlFindWord(c, "dup", nullptr, nullptr, nullptr));
    VnlFree(c);
}

// A size of 4 leaves room for three cells. An integer takes one and a float two, so 1 2 2.5 would
// need 2 + 2 = 4 and fails.
TEST(VnlContext, ASmallDataStackTakesOneCellLessThanItsSize)
{
    VnlContext *c = VnlCreate(4, 10, 10, 2000, 4);
    ASSERT_NE(c, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(VnlInterpret(c, "1 2 3"), 1);
    // The successful run before left its three values on the stack, so they are dropped first; the
    // 4 is then the value that finds no room.
    EXPECT_EQ(VnlInterpret(c, "DROP DROP DROP 1 2 3 4"), 0);
    EXPECT_EQ(VnlInterpret(c, "1 2 2.5"), 0);
    EXPECT_EQ(VnlInterpret(c, "2.5"), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(MessageStem(2128)), std::string::npos);
    // A depth of exactly 2 shows that the failed runs left nothing behind and that 2.5 alone fills
    // two cells.
    EXPECT_EQ(c->dataDepth, 2);
    EXPECT_EQ(c->typeBytes[1], 1);
    VnlFree(c);
}

// The stack functions also work when no text is running. An empty stack gives 0 and sets
// errorFlag, and later pushes and pops still do their work.
TEST(VnlContext, PopsOutsideARunReportAndYieldZero)
{
    VnlContext *c = VnlCreate(100, 10, 10, 2000, 4);
    testing::internal::CaptureStdout();
    EXPECT_EQ(VnlPopInt(c), 0);
    EXPECT_EQ(c->errorFlag, 1);
    VnlPushFloat(c, -2.9);
    // The pop converts by the type that was pushed: -2.9 is cut towards zero to -2, where rounding
    // down would give -3. The integer 3 below comes back as 3.0 in the same way.
    EXPECT_EQ(VnlPopInt(c), -2);
    VnlPushInt(c, 3);
    EXPECT_EQ(VnlPopFloat(c), 3.0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(MessageStem(2130)), std::string::npos);
    VnlFree(c);
}

// With three slots the fourth literal goes back to slot 0 and the copy of "one" is freed. That is
// why the text of one is compared before "four" runs: afterwards dataStack[0] still holds the
// address, but it must not be read.
TEST(VnlContext, TheStringRingFreesTheOldestCopy)
{
    VnlContext *c = VnlCreate(1000, 10, 10, 2000, 3);
    testing::internal::CaptureStdout();
    ASSERT_EQ(VnlInterpret(c, R"("one" "two" "three")"), 1);
    auto one = reinterpret_cast<const char *>(c->dataStack[0]);
    EXPECT_STREQ(one, "one");
    ASSERT_EQ(VnlInterpret(c, R"("four")"), 1);
    EXPECT_STREQ(reinterpret_cast<const char *>(c->dataStack[3]), "four");
    EXPECT_EQ(c->slotTexts[0], reinterpret_cast<char *>(c->dataStack[3]));
    testing::internal::GetCapturedStdout();
    VnlFree(c);
}

// Of the 5000 characters 4095 are kept and the other 905 are skipped up to the closing quote. They
// form no token of their own, so the stack holds just the string and the 1.
TEST(VnlContext, StringTokensAreCutAt4095Characters)
{
    VnlContext *c = VnlCreate(1000, 10, 10, 2000, 3);
    std::string text = "\"" + std::string(5000, 'a') + "\" 1 \"";
    testing::internal::CaptureStdout();
    ASSERT_EQ(VnlInterpret(c, text.c_str()), 1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(c->dataDepth, 2);  // the string opened at the end makes no token
    EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(c->dataStack[0])), 4095u);
    VnlFree(c);
}

TEST(VnlContext, AColonDefinitionCompilesItsTokensAndAnEndCell)
{
    VnlContext *c = VnlCreate(1000, 10, 10, 2000, 3);
    testing::internal::CaptureStdout();
    ASSERT_EQ(VnlInterpret(c, ": SQ DUP * ;"), 1);
    testing::internal::GetCapturedStdout();
    VnlCell *body = VnlBodyOf(c->latest);
    VnlCell dup, mul;
    VnlFindWord(c, "DUP", &dup, nullptr, nullptr);
    VnlFindWord(c, "*", &mul, nullptr, nullptr);
    EXPECT_EQ(c->latest->code, &VnlColonRuntime);
    EXPECT_EQ(body[0], dup);
    EXPECT_EQ(body[1], mul);
    // The zero cell marks the end of the token list, and here moves behind it so that the next
    // definition cannot overwrite it.
    EXPECT_EQ(body[2], 0);
    EXPECT_EQ(c->here, body + 3);
    VnlFree(c);
}

// A word that runs a text on its own context while it runs, as a window
// event does during a load.
const char *g_nestedText = nullptr;
// A run returns 0 or 1, so -1 means that the nested word was not reached. The text and the result
// are globals because a word's function is handed nothing but the context.
int g_nestedResult = -1;
void NestedRunWord(VnlContext *c)
{
    g_nestedResult = VnlInterpret(c, g_nestedText);
}

// The inner texts cover success, an error, QUIT, an unknown word and a definition left open. None
// of them may change the outer stack, stop the outer text or leave it compiling.
TEST(VnlContext, ANestedRunNeitherSwallowsNorStopsTheOuterOne)
{
    struct Case {
        const char *inner;
        int innerResult;
    } cases[] = {{"40 2 + DROP", 1}, {"1 0 /", 0}, {"QUIT", 1}, {"nosuchword", 0}, {": HALF", 1}};
    for (const Case &k : cases) {
        VnlContext *c = VnlCreate(1000, 100, 100, 4000, 10);
        testing::internal::CaptureStdout();
        // Make a word that calls back into the interpreter.
        ASSERT_EQ(VnlInterpret(c, "CREATE NEST"), 1);
        // CREATE only supplies the header. Swapping its code pointer makes NEST call the C++
        // function, also from inside the compiled word T.
        c->latest->code = NestedRunWord;
        g_nestedText = k.inner;
        g_nestedResult = -1;
        // T leaves 5 and 6 above 1 and 2, so the additions give 5 + 6 = 11 and 2 + 11 = 13. The 7
        // shows that the outer text is read on to its end.
        int outer = VnlInterpret(c, ": T 5 NEST 6 ; 1 2 T + + . 7 .");
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_nestedResult, k.innerResult) << k.inner;
        EXPECT_EQ(outer, 1) << k.inner << "\n" << out;
        EXPECT_NE(out.find("13 \n7 \n"), std::string::npos) << k.inner << "\n" << out;
        // The case ": HALF" opens a definition and never closes it; the outer run must still end
        // in the interpreting state.
        EXPECT_EQ(c->state, 0);
        VnlFree(c);
    }
}

// The nested text prints and uses up its own 1, so DROP finds an empty stack. The success of the
// inner run must not hide that later error.
TEST(VnlContext, AnErrorInsideANestedRunStillFailsTheOuterRunThatCausesOne)
{
    VnlContext *c = VnlCreate(1000, 100, 100, 4000, 10);
    testing::internal::CaptureStdout();
    ASSERT_EQ(VnlInterpret(c, "CREATE NEST"), 1);
    c->latest->code = NestedRunWord;
    g_nestedText = "1 .";
    EXPECT_EQ(VnlInterpret(c, "NEST DROP"), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("1 \n"), std::string::npos);
    EXPECT_NE(out.find(MessageStem(2130)), std::string::npos);
    VnlFree(c);
}

int CancelAtOnce(VnlContext *, long, long) { return 1; }

// The poll is asked after a line has run: the cancelled load still prints 1 but not 2, and the
// full load prints both. That makes the three lines of output.
TEST(VnlContext, ALoadCancelledByTheUserIsNoSuccess)
{
    TempDir dir;
    dir.write("a.vnl", "1 .\n2 .\n");
    VnlContext *c = VnlCreate(1000, 100, 100, 4000, 10);
    std::string text = "\"" + dir.file("a.vnl") + "\" LOAD";
    testing::internal::CaptureStdout();
    VnlSetLoadPoll(CancelAtOnce);
    int cancelled = VnlInterpret(c, text.c_str());
    // The poll is set without naming a context, so it has to be taken out again or the second load
    // would be cancelled as well.
    VnlSetLoadPoll(nullptr);
    int whole = VnlInterpret(c, text.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(out, "1 \n1 \n2 \n");
    VnlFree(c);
}

// R calls itself with no way out, so only an error can end the run. The second text shows that the
// context is still usable afterwards.
TEST(VnlContext, DeepRecursionIsAnErrorNotACrash)
{
    VnlContext *c = VnlCreate(1000, 1000000, 100, 4000, 10);
    testing::internal::CaptureStdout();
    EXPECT_EQ(VnlInterpret(c, ": R R ; R"), 0);
    EXPECT_EQ(VnlInterpret(c, "1 ."), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(MessageStem(2124)), std::string::npos);
    EXPECT_NE(out.find("1 \n"), std::string::npos);
    VnlFree(c);
}

// A jumps over its declaration, B meets one on every pass of its loop and C leaves early through
// EXIT. The last text repeats all three, so a frame that was not released would show in frameTop.
TEST(VnlContext, LocalsReleaseTheirFrameWhateverPathTheDefinitionTakes)
{
    VnlContext *c = VnlCreate(1000, 100, 100, 4000, 10);
    testing::internal::CaptureStdout();
    ASSERT_EQ(VnlInterpret(c, ": A 0 IF VARIABLE a ENDIF ; : B 100 0 DO VARIABLE b LOOP ; "
                              ": C VARIABLE x 1 IF EXIT ENDIF ;"), 1);
    for (const char *run : {"A", "B", "C", "A B C A B C"}) {
        EXPECT_EQ(VnlInterpret(c, run), 1) << run;
        EXPECT_EQ(c->frameTop, 0) << run;
    }
    testing::internal::GetCapturedStdout();
    VnlFree(c);
}

}  // namespace
