// Files named on the command line, run headless as a user would: the queue
// is worked off, and a failed entry ends the run with status 7.
#include "core/error.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

namespace {

std::string TextHead(int number)
{
    std::string text = CatalogueText(number);
    return text.substr(0, text.find('%'));
}

struct BadFile {
    std::vector<std::string> words;  // "@" stands for the file's path
    bool exists;
    std::string content;
    int message;
    friend void PrintTo(const BadFile &c, std::ostream *os) { *os << "message " << c.message; }
};

class QueuedFileRun : public ::testing::TestWithParam<BadFile> {};

TEST_P(QueuedFileRun, AFailedEntryEndsTheRunWithStatus7)
{
    const BadFile &c = GetParam();
    TempDir dir;
    std::string path = dir.file("the file.vnl");
    if (c.exists)
        dir.write("the file.vnl", c.content);
    std::vector<std::string> words;
    for (const std::string &w : c.words)
        words.push_back(w == "@" ? path : w);
    ProgramRun run = RunProgram(words);
    EXPECT_EQ(run.status, 7) << run.err;
    EXPECT_NE(run.err.find(TextHead(c.message)), std::string::npos) << run.err;
    if (std::string(CatalogueText(c.message)).find("%s") != std::string::npos) {
        EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    }
    // The run ends quietly: no summary box of a fatal error.
    EXPECT_EQ(run.err.find(TextHead(2202)), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, QueuedFileRun,
    ::testing::Values(BadFile{{"@"}, false, "", 2066},
                      BadFile{{"-l", "@"}, false, "", 2066},
                      BadFile{{"-pfast", "@"}, true, std::string("FORM\0\0\0\x02IL", 10), 2064},
                      BadFile{{"-r", "@"}, true, std::string("FORM\0\0\0\0ILBMBODY", 16), 2024}));

}  // namespace
