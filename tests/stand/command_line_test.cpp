// The program's start and its command line, run as a user would.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

namespace {

// Runs the program once per test with a list of words and judges it only by exit status, standard
// output and standard error. Accepted lines end with 0 and an empty error stream; refused ones end
// with 2 and a usage text. Tests that compare the whole output build on this banner, so a change
// to its text must be made here too.
const char *kBanner = "Vorn Stand Alone Rendering Engine\n";

TEST(Startup, PrintsTheBannerAndEndsWithNothingToDo)
{
    ProgramRun run = RunProgram({});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kBanner);
    EXPECT_EQ(run.err, "");
}

struct BadLine {
    std::vector<std::string> words;
    bool reportsWord;  // message 2106 names the word
    std::string word;
    // GoogleTest finds this friend by argument-dependent lookup and prints the words of a failing
    // case instead of its raw bytes.
    friend void PrintTo(const BadLine &c, std::ostream *os)
    {
        for (const auto &w : c.words)
            *os << w << ' ';
    }
};

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadCommandLine, EndsWithStatus2AfterTheUsage)
{
    const BadLine &c = GetParam();
    ProgramRun run = RunProgram(c.words);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Usage: vorn"), std::string::npos) << run.err;
    // Checked in both directions: a refused size list must give the usage without naming an
    // unknown word.
    EXPECT_EQ(run.err.find("Unknown word") != std::string::npos, c.reportsWord) << run.err;
    if (c.reportsWord) {
        EXPECT_NE(run.err.find("Unknown word " + c.word), std::string::npos) << run.err;
    }
}

// The last six -R rows each break one bound of the accepted 37,1,1,1330,1: 36 for 37, 1329 for
// 1330, 0 for 1, or 2147483648, one past the largest signed 32-bit value.
INSTANTIATE_TEST_SUITE_P(Cases, BadCommandLine,
    ::testing::Values(
        BadLine{{"-x"}, true, "-x"},
        BadLine{{"-R", "1,2"}, false, ""},
        BadLine{{"-R", "50000,2000,400,32000"}, false, ""},
        BadLine{{"-R", "-5,2000,400,32000,100"}, false, ""},
        BadLine{{"-R", "50000,2000,400,10,100"}, false, ""},
        BadLine{{"-m"}, true, "-m"},
        BadLine{{"-c"}, true, "-c"},
        BadLine{{"-w", "front", "-r"}, true, "-r"},
        BadLine{{"-c", "-q"}, true, "-q"},
        // A text that begins with a dash is read as an option.
        BadLine{{"-c", "-1 ."}, true, "-1 ."},
        // Each size has a lower limit too: what the interpreter needs for
        // its own words.
        BadLine{{"-R", "36,1,1,1330,1"}, false, ""},
        BadLine{{"-R", "37,0,1,1330,1"}, false, ""},
        BadLine{{"-R", "37,1,0,1330,1"}, false, ""},
        BadLine{{"-R", "37,1,1,1329,1"}, false, ""},
        BadLine{{"-R", "37,1,1,1330,0"}, false, ""},
        BadLine{{"-R", "37,1,1,1330,2147483648"}, false, ""}));

TEST(CommandLine, EveryUnknownOptionIsReportedOnce)
{
    // Two bad words show that reading goes on after the first.
    ProgramRun run = RunProgram({"-x", "-y"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("Unknown word -x"), std::string::npos);
    EXPECT_NE(run.err.find("Unknown word -y"), std::string::npos);
}

TEST(CommandLine, GoodSizesAndBudgetAreAccepted)
{
    // An option's value may be a separate word, as after -m, or joined to it, as in -wfront.
    ProgramRun run = RunProgram({"-R", "60000,3000,500,40000,200", "-m", "1000000", "-wfront", "top"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

TEST(CommandLine, TheSmallestSizesRunATextThatABlankKeepsFromBeingAnOption)
{
    ProgramRun run = RunProgram({"-R", "37,1,1,1330,1", "-c", " -1 ."});
    EXPECT_EQ(run.status, 0) << run.err;
    // The text prints its number followed by a blank, hence "-1 " before the line end.
    EXPECT_EQ(run.out, std::string(kBanner) + "-1 \n");
    EXPECT_EQ(run.err, "");
}

}  // namespace
