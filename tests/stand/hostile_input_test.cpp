// Hostile and careless input as a user meets it, each a small fixture of
// tests/stand/hostile run through the program: scripts that name more room
// than their blocks have or addresses and handles that name nothing, lines
// longer than any buffer, a definition left open, a failing standard-input
// line, interpreter sizes and budgets out of range, and a project file whose
// motion-blur sample count would keep a render busy for hours.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

const std::string kBanner = "Vorn Stand Alone Rendering Engine\n";
const std::string kFixtures = std::string(VORN_SOURCE_DIR) + "/tests/stand/hostile/";

bool SanitizerSpoke(const ProgramRun &run)
{
    return run.err.find("Sanitizer") != std::string::npos || run.err.find("runtime error") != std::string::npos;
}

class HostileInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy(kFixtures, dir.path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    ProgramRun Run(const std::vector<std::string> &words, const std::string &input = "")
    {
        return RunProgram(words, input, dir.path());
    }
    ProgramRun Load(const std::string &file) { return Run({"-c", "\"" + file + "\" LOAD"}); }
    TempDir dir;
};

struct ScriptCase {
    const char *file;
    int status;
    const char *shows;  // a text the output holds
    friend void PrintTo(const ScriptCase &c, std::ostream *os) { *os << c.file; }
};

class HostileScripts : public HostileInput, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(HostileScripts, EndCleanlyWithTheirRoomCutOrAVnlError)
{
    const ScriptCase &c = GetParam();
    ProgramRun run = Load(c.file);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
    EXPECT_FALSE(SanitizerSpoke(run)) << run.err;
}

// The room is cut: the word defined after the block still runs.
INSTANTIATE_TEST_SUITE_P(RoomCut, HostileScripts,
    ::testing::Values(ScriptCase{"fgets_past_string.vnl", 0, "7 \nafter runs\n"},
                      ScriptCase{"fread_past_string.vnl", 0, "8 \nafter runs\n"},
                      ScriptCase{"ncpy_past_block.vnl", 0, "15 \nafter runs\n"},
                      ScriptCase{"fwrite_past_variable.vnl", 0, "1 \nafter runs\n"},
                      ScriptCase{"dump_past_dictionary.vnl", 0, "after runs\n"}));

// Addresses and handles of nothing this run made are VNL errors.
INSTANTIATE_TEST_SUITE_P(Refused, HostileScripts,
    ::testing::Values(ScriptCase{"error_negative_text.vnl", 2, "error_negative_text.vnl(1): Internal error"},
                      ScriptCase{"fetch_low_address.vnl", 2, "fetch_low_address.vnl(1): Internal error"},
                      ScriptCase{"store_far_address.vnl", 2, "store_far_address.vnl(1): Internal error"},
                      ScriptCase{"getsub_made_up_handle.vnl", 2, "getsub_made_up_handle.vnl(1): Internal error"},
                      ScriptCase{"mat_delete_text.vnl", 2, "mat_delete_text.vnl(1): Internal error"},
                      ScriptCase{"mem_free_twice.vnl", 2, "mem_free_twice.vnl(1): Internal error"},
                      ScriptCase{"open_definition.vnl", 2, "open_definition.vnl(2): Control structure mismatch"}));

TEST_F(HostileInput, FwriteWroteOnlyTheVariable)
{
    ASSERT_EQ(Load("fwrite_past_variable.vnl").status, 0);
    EXPECT_EQ(std::filesystem::file_size(dir.file("out.bin")), 8u);
}

// 600 characters, with numbers across the 255th and 510th and a string
// literal of 300 characters on the next line.
TEST_F(HostileInput, ALongLineIsReadWholeAndCountsAsOneLine)
{
    ProgramRun run = Load("long_line.vnl");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, kBanner + "8148096 \n300 \n" + dir.file("long_line.vnl").substr(dir.path().size() + 1) +
                           "(3): Unknown word nosuchword\n")
        << run.out;

    const std::string text = ReadFileText(dir.file("long_line.vnl"));
    const std::string twoLines = text.substr(0, text.find("nosuchword"));
    run = Run({"-i"}, twoLines);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "8148096 \n300 \n");
}

TEST_F(HostileInput, AFailingInputLineOrAnOpenDefinitionEndsWithStatus2)
{
    struct Case {
        std::vector<std::string> words;
        std::string input;
        const char *shows;
    } cases[] = {
        {{"-i"}, "1 .\nnosuchword\n", "Unknown word nosuchword"},
        {{"-c", ": X 1 2"}, "", "Control structure mismatch"},
        {{"-c", "1 . : X [ 2 ."}, "", "Control structure mismatch"},
        {{"-c", "\"open_definition.vnl\" LOAD"}, "", "Control structure mismatch"},
    };
    for (const Case &c : cases) {
        ProgramRun run = Run(c.words, c.input);
        EXPECT_EQ(run.status, 2) << c.words.back() << "\n" << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.shows), std::string::npos) << run.out << run.err;
    }
    // A queue entry that fails still takes precedence: status 7.
    ProgramRun run = Run({"-i", "missing.prj"}, "nosuchword\n");
    EXPECT_EQ(run.status, 7) << run.out << run.err;
}

TEST_F(HostileInput, SizesAndBudgetsOutOfRangeEndWithStatus2AndSaySo)
{
    const std::vector<std::vector<std::string>> bad = {
        {"-R", "99999999999,2000,400,32000,100"}, {"-R", "50000,2000,400,32000,-100"},
        {"-R", "50000,2000,3000000000,32000,100"}, {"-m", "-1"},
        {"-m", "99999999999"},
    };
    for (const auto &words : bad) {
        ProgramRun run = Run(words);
        EXPECT_EQ(run.status, 2) << words[1];
        EXPECT_NE(run.err.find("Value of " + words[0] + " out of range"), std::string::npos) << run.err;
        EXPECT_FALSE(SanitizerSpoke(run)) << run.err;
    }
    // A budget without digits is 0: the system is asked.
    ProgramRun run = Run({"-m", "lots", "-c", "1 ."});
    EXPECT_EQ(run.status, 0) << run.err;
    // A data stack whose bytes do not fit 32 bits is counted in 64.
    run = Run({"-R", "300000000,2000,400,32000,100", "-c", "1 ."});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "1 \n");
    EXPECT_FALSE(SanitizerSpoke(run)) << run.err;
}

TEST_F(HostileInput, AHugeMotionBlurSampleCountIsADamagedProjectNotAnHourOfWork)
{
    ProgramRun run = Run({"-r", "samples_damaged.prj"});
    EXPECT_EQ(run.status, 7) << run.out << run.err;
    EXPECT_NE(run.err.find("File data too short or damaged"), std::string::npos) << run.err;
}

}  // namespace
