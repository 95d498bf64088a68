// The main interpreter as a user meets it: -c texts, standard input, the
// variables start-up defines and the interpreter sizes of -R.
#include "tests/support/run_program.h"

#include "vnl/vnl_sizes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Printed ahead of all script output, so the exact comparisons of standard output start with it.
const std::string kBanner = "Vorn Stand Alone Rendering Engine\n";

TEST(StandardInput, RunsEachLineAndByeEndsWithStatus0)
{
    // The exact comparison below also shows that "4 ." after BYE is not run.
    ProgramRun run = RunProgram({"-i"}, "1 2 + .\n3.5 2.0 F* F.\nBYE\n4 .\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "3 \n7.000000 \n");
}

TEST(StandardInput, AFailingLineEndsTheModeNotTheProgram)
{
    ProgramRun run = RunProgram({"-i", "-c", "9 ."}, "1 .\nnosuchword\n2 .\n");
    // The pass goes on, and the run ends with the status of a failed text.
    EXPECT_EQ(run.status, 2) << run.err;
    // A search with rfind from position 0 can match only at the start, so this asks that the
    // output begins with the banner and "1".
    EXPECT_EQ(run.out.rfind(kBanner + "1 \n", 0), 0u) << run.out;
    EXPECT_EQ(run.out.find("2 \n"), std::string::npos) << run.out;
    // The failing line drops the rest of standard input, but the -c text that follows on the
    // command line still runs.
    EXPECT_NE(run.out.find("9 \n"), std::string::npos) << run.out;
}

TEST(StandardInput, ByeWithABlankIsRunAsText)
{
    // BYE ends the mode only when it is the whole line. The blank makes the line ordinary text,
    // and its failure keeps "1 ." from running.
    ProgramRun run = RunProgram({"-i"}, "BYE \n1 .\n");
    EXPECT_EQ(run.status, 2);  // "BYE" is no word: the line fails
    EXPECT_EQ(run.out.find("1 \n"), std::string::npos) << run.out;
}

TEST(StandardInput, CrLfLinesAndTheEndOfInputWork)
{
    // The last line has no line end and must still run. SQ, defined on the line before, shows that
    // definitions last from line to line: 5 * 5 = 25.
    ProgramRun run = RunProgram({"-i"}, "1 .\r\n: SQ DUP * ;\r\n5 SQ .");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kBanner + "1 \n25 \n");
}

TEST(CommandText, RunsEachWordAsOneText)
{
    // Both texts run in one interpreter, so the second can use the word the first defined.
    ProgramRun run = RunProgram({"-c", ": SQ DUP * ;", "-c", "6 SQ ."});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "36 \n");
}

TEST(CommandText, AFailingTextEndsWithStatus2)
{
    ProgramRun run = RunProgram({"-c", "1 0 /", "-c", "5 ."});
    EXPECT_EQ(run.status, 2);
    // A failing -c text also stops the -c texts after it, unlike a failing line of standard input.
    EXPECT_EQ(run.out.find("5 \n"), std::string::npos);
}

// The prelude defines T, Res, Frm, Smp and Sec afresh after the start-up
// text; the animation fills them before every evaluation.
TEST(StartUp, TheSharedVariablesHoldNothingUntilTheAnimationFillsThem)
{
    ProgramRun run = RunProgram({"-c", "T FFETCH F. Res FETCH . Frm FETCH . Smp FETCH . Sec FFETCH F."});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "0.000000 \n0 \n0 \n0 \n0.000000 \n");
}

TEST(StartUp, LeavesTheStackEmptyAndEveryPreludeVariableDefined)
{
    // Each of the 36 names pushes one address, so DEPTH goes from 0 to 36, and a missing variable
    // would fail as an unknown word. EVAL then reads x through the same variable: 1.5 * 2 = 3.
    ProgramRun run = RunProgram({"-c", "DEPTH . a b c i j k x y z t u v m1 m2 d d1 d2 f g rnd o1 o2 l fx fy fz "
                                       "s dt e p1 p2 T Res Frm Smp Sec DEPTH . 1.5 x FSTORE \"x * 2\" EVAL F."});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "0 \n36 \n3.000000 \n");
}

// Builds the value of -R, whose order is fixed: data stack, return stack, control flow,
// dictionary, strings.
std::string Sizes(uint32_t d, uint32_t r, uint32_t c, uint32_t n, uint32_t s)
{
    return std::to_string(d) + "," + std::to_string(r) + "," + std::to_string(c) + "," + std::to_string(n) + "," +
           std::to_string(s);
}

TEST(InterpreterSizes, TheLeastSizesStartAndRunText)
{
    ProgramRun run = RunProgram({"-R", Sizes(kVnlMinDataStack, kVnlMinReturnStack, kVnlMinControlFlow,
                                             kVnlMinDictionary, kVnlMinStrings), "-c", "1 2 + ."});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "3 \n");
}

TEST(InterpreterSizes, AnythingSmallerIsRefusedAtStartUp)
{
    const uint32_t least[5] = {kVnlMinDataStack, kVnlMinReturnStack, kVnlMinControlFlow, kVnlMinDictionary,
                               kVnlMinStrings};
    // Every pass starts from the least sizes and lowers just one of them by 1, so each of the five
    // limits is tested alone and a refusal can come only from that one.
    for (int i = 0; i < 5; ++i) {
        uint32_t v[5];
        for (int k = 0; k < 5; ++k)
            v[k] = least[k];
        v[i] -= 1;
        ProgramRun run = RunProgram({"-R", Sizes(v[0], v[1], v[2], v[3], v[4]), "-c", "1 ."});
        EXPECT_EQ(run.status, 2) << i;
        EXPECT_NE(run.err.find("Usage: vorn"), std::string::npos) << run.err;
    }
}

}  // namespace
