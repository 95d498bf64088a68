// The support words run from scripts: strings, numbers, memory blocks,
// files and directory walks, and starting another program.
#include "tests/support/run_program.h"
#include "tests/vnl/script_fixture.h"

#include "core/lookup_tables.h"
#include "stand/run_process.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Every row is a test with a context of its own, so a row's depth counts from an empty stack.
class SupportScript : public ScriptTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(SupportScript, PrintsAndEndsAsExpected) { Check(GetParam()); }

// COMPARE goes by the first differing character, not by length: "b" comes after "abc". In the last
// row NCPY takes only "ab" of "abc", and NCAT's limit of 5 leaves room for all of "xyz".
INSTANTIATE_TEST_SUITE_P(Strings, SupportScript, ::testing::Values(
    ScriptCase{R"("abc" "abd" COMPARE .)", "-1 \n"},
    ScriptCase{R"("b" "abc" COMPARE .)", "1 \n"},
    ScriptCase{R"("" "" COMPARE .)", "0 \n"},
    ScriptCase{R"("hello" LEN . "" LEN .)", "5 \n0 \n"},
    ScriptCase{R"("2.5e1" ATOF F. "x" ATOF F.)", "25.000000 \n0.000000 \n"},
    // A block from MEM_ALLOC takes copied and appended texts.
    ScriptCase{R"(32 1 MEM_ALLOC DUP "abc" 2 NCPY DUP "xyz" 5 NCAT DUP PUTS 32 MEM_FREE)", "abxyz\n", 1, 0, 0}));

// DATETIME leaves six items with the year on top and the month below it; four DROPs clear the
// rest, which gives depth 0.
INSTANTIATE_TEST_SUITE_P(Numbers, SupportScript, ::testing::Values(
    ScriptCase{"RANDOM 0.0 F>= . RANDOM 1.0 F< .", "1 \n1 \n"},
    ScriptCase{"DATETIME 1999 > . DUP 1 >= SWAP 12 <= AND . DROP DROP DROP DROP", "1 \n1 \n", 1, 0, 0}));

// Noise reads the engine's lookup tables, made at start-up.
class SupportNoise : public ScriptTest {
protected:
    // Runs once before the first test of the suite, since the tables belong to the process and not
    // to a script context.
    static void SetUpTestSuite() { ASSERT_EQ(InitLookupTables(), 1); }
};

TEST_F(SupportNoise, NoisePushesThreeChannels)
{
    // Seven items go in and three channels come out, so DEPTH shows 3 and the three DROPs empty
    // the stack.
    Check({"0.5 0.5 0.5 0.0 1.0 0.5 3 NOISE DEPTH . DROP DROP DROP", "3 \n", 1, 0, 0});
    // Points far out on the lattice, or no number at all, still give noise.
    Check({"5.3e15 -1e300 0.0 0.0 1.0 0.5 3 NOISE DEPTH . DROP DROP DROP", "3 \n", 1, 0, 0});
    Check({"-1.0 LOG 1e300 1e300 0.0 1.0 0.5 3 NOISE DEPTH . DROP DROP DROP", "3 \n", 1, 0, 0});
}

class SupportFiles : public ScriptTest {
protected:
    TempDir dir;
};

TEST_F(SupportFiles, WriteReadSeekAndRemove)
{
    const std::string path = dir.file("notes.txt");
    // The block's address stays on the stack from MEM_ALLOC to MEM_FREE. FGETS returns that
    // address on success, which OVER = checks, and 0 at the end of the file. FPUTS adds no line
    // end, so FTELL gives 10 after "first line"; the line break in the output comes from PUTS.
    // FEOF shows 1 only after the second FGETS has found nothing more to read.
    const std::string script = "VARIABLE f \"" + path + "\" \"w\" FOPEN f STORE "
        "\"first line\" f FETCH FPUTS DROP f FETCH FCLOSE . "
        "\"" + path + "\" \"r\" FOPEN f STORE "
        "64 0 MEM_ALLOC DUP 64 f FETCH FGETS OVER = . DUP PUTS "
        "f FETCH FTELL . f FETCH 0 0 FSEEK . f FETCH FTELL . "
        "DUP 64 f FETCH FGETS DROP DUP 64 f FETCH FGETS . f FETCH FEOF . "
        "64 MEM_FREE f FETCH FCLOSE . \"" + path + "\" REMOVE .";
    ScriptRun run = Run(script);
    EXPECT_EQ(run.result, 1) << run.out;
    EXPECT_EQ(run.out, "0 \n1 \nfirst line\n10 \n0 \n0 \n0 \n1 \n0 \n0 \n");
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);
}

TEST_F(SupportFiles, AFileNumberThatWasNeverOpenedFailsQuietly)
{
    // FEOF answers 0 for an unknown file where the other words answer -1, and the text still runs
    // to its end with result 1.
    ScriptRun run = Run("12345678 FCLOSE . 0 FTELL . 0 FEOF . \"x\" 99 FPUTS . 0 0 0 FSEEK .");
    EXPECT_EQ(run.result, 1) << run.out;
    EXPECT_EQ(run.out, "-1 \n-1 \n0 \n-1 \n-1 \n");
}

TEST_F(SupportFiles, ScanDirRunsTheTextForEveryFile)
{
    dir.write("a.vnl", "");
    dir.write("b's file.txt", "");
    // SCANDIR runs the text with the given 7 on top and the path beneath it, so SEEN prints the
    // number first.
    ScriptRun run = Run(": SEEN . PUTS ; \"" + dir.path() + "\" \"SEEN\" 7 SCANDIR");
    EXPECT_EQ(run.result, 1) << run.out;
    // Each file is searched for separately, so the test does not depend on the order of the walk.
    EXPECT_NE(run.out.find("7 \n" + dir.file("a.vnl")), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("7 \n" + dir.file("b's file.txt")), std::string::npos) << run.out;
}

TEST_F(SupportFiles, SystemStartsTheProgramWithoutAShell)
{
    // Each blank-separated word is one argument, and no shell expands
    // what the text holds.
    const std::string script =
        "\"touch " + dir.file("one") + " " + dir.file("a$(echo)b") + "\" SYSTEM";
    // A shell would turn a$(echo)b into ab, so finding the literal name below shows that the text
    // was passed on unexpanded.
    ScriptRun run = Run(script);
    EXPECT_EQ(run.result, 1) << run.out;
    struct stat st;
    EXPECT_EQ(stat(dir.file("one").c_str(), &st), 0);
    EXPECT_EQ(stat(dir.file("a$(echo)b").c_str(), &st), 0);
}

TEST(ProgramWords, BlanksSplitAndQuotesGroup)
{
    using W = std::vector<std::string>;
    EXPECT_EQ(SplitProgramWords("  echo  a\tb "), (W{"echo", "a", "b"}));
    // Quotes may open in the middle of a word: x"y z" stays one word, xy z, without the quotes.
    EXPECT_EQ(SplitProgramWords("prog \"two words\" x\"y z\""), (W{"prog", "two words", "xy z"}));
    EXPECT_EQ(SplitProgramWords(""), W{});
    // A program that cannot be found gives 0.
    EXPECT_EQ(RunProcessWait(nullptr, "no-such-program-anywhere-42", 1), 0);
}

}  // namespace
