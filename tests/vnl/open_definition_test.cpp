// A colon definition that an error interrupts, or that a text leaves open,
// leaves no half-made word behind: such a word has no end to its body and
// would run into whatever the dictionary holds after it.
#include "tests/vnl/script_fixture.h"

namespace {

class OpenDefinitions : public ScriptTest {};

TEST_F(OpenDefinitions, AnErrorInsideADefinitionTakesTheUnfinishedWordAway)
{
    const char *const broken[] = {": HALF 1 nosuchword", ": HALF 1 [ 0 0 / ]", ": HALF 1 [ 1 ERROR"};
    for (const char *text : broken) {
        EXPECT_EQ(Run(text).result, 0) << text;
        Check({": OK 5 . ; OK", "5 \n"});
        Check({"HALF", "", 0, 2106});
    }
}

TEST_F(OpenDefinitions, AWholeTextMustEndItsDefinitions)
{
    ASSERT_EQ(Run(": SQ DUP * ;").result, 1);
    EXPECT_EQ(VnlEndOfText(ctx), 1);
    ASSERT_EQ(Run(": HALF 1 2").result, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(VnlEndOfText(ctx), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(MessageStem(2112)), std::string::npos) << out;
    // Interpreting again, without the half-made word.
    Check({"3 SQ .", "9 \n"});
    Check({"HALF", "", 0, 2106});
    // A definition may still span texts where each text is no whole (-i).
    ASSERT_EQ(Run(": CUBE DUP DUP").result, 1);
    Check({"* * ; 2 CUBE .", "8 \n"});
}

// Runtime words compiled by name, and cells compiled with "," into a body,
// can send the inner interpreter anywhere: it runs only execution tokens
// from the dictionary.
TEST_F(OpenDefinitions, AThreadThatLeadsOutsideTheDictionaryOrToNoWordIsAnError)
{
    const char *const threads[] = {": T1 BRAN ; T1", ": T2 (LITERAL) ; T2", ": T3 [ 5 , ] ; T3",
                                   ": T4 [ HERE 8 + , ] ; T4", ": T5 ZBRAN ; 0 T5", ": T6 BRAN [ 3 , ] ; T6",
                                   ": T7 (SLITERAL) ; T7"};
    for (const char *text : threads) {
        Check({text, "", 0, 2060});
        Check({": OK 5 . ; OK", "5 \n"});
    }
}

}  // namespace
