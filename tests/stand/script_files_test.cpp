// Script files and constant files as a user meets them: LOAD along the
// "VnlPaths" directories of vorn.ini, errors with file and line, nested
// loads, CRLF files, and constants of the "VnlSys" files for unknown words.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs the real program on small scripts in a temporary directory and judges it by exit status and
// printed text. The fixture lays out the script and constant directories with a vorn.ini that
// names them, each test adds its files there, and Run starts the program with that directory.
// Successful runs are compared as whole output, so the banner has to lead the expected text;
// failing runs are searched for fragments, and for output that must be absent.
const std::string kBanner = "Vorn Stand Alone Rendering Engine\n";

class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir.file("scripts/sub"));
        std::filesystem::create_directories(dir.file("macros"));
        std::filesystem::create_directories(dir.file("sys/more"));
        // Backslashes and a closing semicolon have to be accepted here, because the tests below
        // find their scripts through these entries.
        dir.write("vorn.ini", "[Paths]\nVnlPaths=.\\scripts;.\\macros;\nVnlSys=.\\sys\n");
    }
    ProgramRun Run(const std::vector<std::string> &words, const std::string &input = "")
    {
        return RunProgram(words, input, dir.path());
    }
    TempDir dir;
};

TEST_F(ScriptFiles, LoadFindsAScriptInASubdirectoryOfTheScriptPaths)
{
    // The definition outlives the load: 7 SQ runs 7 DUP *, which prints 49.
    dir.write("scripts/sub/hello.vnl", "\"hello\" PUTS\n: SQ DUP * ;\n");
    ProgramRun run = Run({"-c", "\"hello.vnl\" LOAD 7 SQ ."});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "hello\n49 \n");
}

TEST_F(ScriptFiles, LoadTakesANameAsGivenFirst)
{
    // The file lies outside both script directories, so the path search alone could not find it.
    dir.write("here.vnl", "1 .\n");
    ProgramRun run = Run({"-c", "\"./here.vnl\" LOAD"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "1 \n");
}

TEST_F(ScriptFiles, AnErrorIsReportedWithTheFileAndItsLine)
{
    dir.write("macros/bad.vnl", "1 .\n( a note )\n2 nosuchword\n3 .\n");
    ProgramRun run = Run({"-c", "\"bad.vnl\" LOAD 4 ."});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("1 \n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("macros/bad.vnl(3): "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("nosuchword"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("3 \n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("4 \n"), std::string::npos) << run.out;
}

TEST_F(ScriptFiles, NestedLoadsRunInPlaceAndReportTheInnerFile)
{
    // "outer 2" shares its line with LOAD, so the remainder of that line has to wait until the
    // inner file is done.
    dir.write("scripts/outer.vnl", "\"outer 1\" PUTS\n\"inner.vnl\" LOAD \"outer 2\" PUTS\n\"outer 3\" PUTS\n");
    dir.write("scripts/sub/inner.vnl", "\"inner\" PUTS\n");
    ProgramRun run = Run({"-c", "\"outer.vnl\" LOAD \"after\" PUTS"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "outer 1\ninner\nouter 2\nouter 3\nafter\n");

    // An error inside the inner file abandons the outer one too.
    dir.write("scripts/sub/inner.vnl", "\"inner\" PUTS\n1 0 /\n");
    run = Run({"-c", "\"outer.vnl\" LOAD"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("inner.vnl(2): "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("outer 2"), std::string::npos) << run.out;
}

TEST_F(ScriptFiles, CrLfFilesAndALastLineWithoutItsEndWork)
{
    // The definition spans three lines, so a carriage return must not become part of a word; 21
    // DUP + gives 42.
    dir.write("scripts/crlf.vnl", ": TWICE\r\n DUP +\r\n ;\r\n21 TWICE .\r\n\"end\" PUTS");
    ProgramRun run = Run({"-c", "\"crlf.vnl\" LOAD"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "42 \nend\n");
}

TEST_F(ScriptFiles, AMissingFileIsReportedWithItsName)
{
    ProgramRun run = Run({"-c", "\"nowhere.vnl\" LOAD"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("nowhere.vnl"), std::string::npos) << run.out;
}

TEST_F(ScriptFiles, QuitEndsTheLoadAndTheTextGoesOn)
{
    // QUIT leaves only the file: 2 is skipped, 3 is still printed, and the status stays 0.
    dir.write("scripts/quit.vnl", "1 .\nQUIT\n2 .\n");
    ProgramRun run = Run({"-c", "\"quit.vnl\" LOAD 3 ."});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "1 \n3 \n");
}

TEST_F(ScriptFiles, AFileThatLoadsItselfEndsWithAnErrorNotACrash)
{
    dir.write("scripts/self.vnl", "\"self.vnl\" LOAD\n");
    ProgramRun run = Run({"-c", "\"self.vnl\" LOAD"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.out.find("self.vnl("), std::string::npos) << run.out;
}

TEST_F(ScriptFiles, UnknownWordsAreLookedUpAsConstantsOfTheSysFiles)
{
    // The value is whatever stands before CONSTANT, here 1.5 + 2 = 3.5. Inside a definition the
    // constant works as well: 42 + 1 = 43.
    dir.write("sys/more/values.h", "( constants )\n42 CONSTANT ANSWER\n  1.5 2 F+ CONSTANT MIXED\n");
    ProgramRun run = Run({"-c", "ANSWER . MIXED F. : T ANSWER 1 + ; T ."});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kBanner + "42 \n3.500000 \n43 \n");
}

TEST_F(ScriptFiles, ANameMustStandAloneOnAConstantLine)
{
    // Near misses: a longer name, a name with a prefix, and the bare word without CONSTANT.
    dir.write("sys/values.h", "7 CONSTANT ANSWERS\n8 CONSTANT XANSWER\nANSWER\n");
    ProgramRun run = Run({"-c", "ANSWER"});
    EXPECT_EQ(run.status, 2);
}

TEST_F(ScriptFiles, ConstantsThatNameEachOtherAreAnErrorNotALoop)
{
    // Each value needs the other constant first, so the lookup is tried from both ends.
    dir.write("sys/loop.h", "PING CONSTANT PONG\nPONG CONSTANT PING\n");
    for (const char *word : {"PING", "PONG"}) {
        ProgramRun run = Run({"-c", word});
        EXPECT_EQ(run.status, 2) << word;
        EXPECT_NE(run.out.find(word), std::string::npos) << run.out;
    }
}

}  // namespace
