// Words that write into or read from a block a script names stay inside
// the room of that block, and words that take an address or a handle
// refuse one that names nothing of this run. Every case runs after a
// 4-byte string S (one cell) and the word AFTER defined right behind it:
// AFTER must still run, whatever the case did.
#include "tests/support/run_program.h"
#include "tests/vnl/script_fixture.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace {

constexpr const char *kSetup = "4 STRING S : AFTER 77 . ; VARIABLE F VARIABLE B VARIABLE V";

class BoundedWords : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        dir.write("line300.txt", std::string(300, 'x') + "\n");
        ASSERT_EQ(Run(kSetup).result, 1);
    }
    void TearDown() override
    {
        // Blocks a refused case left, as the end of a run frees them.
        VnlFreeBlocks();
        ScriptTest::TearDown();
    }
    // The case, then AFTER, which must print as it did.
    void Expect(const ScriptCase &c)
    {
        Check(c);
        ScriptRun after = Run("AFTER");
        EXPECT_EQ(after.result, 1) << c.text;
        EXPECT_EQ(after.out, "77 \n") << c.text << ": the word defined next is gone";
    }
    std::string Open(const std::string &name, const char *mode)
    {
        return "\"" + dir.file(name) + "\" \"" + mode + "\" FOPEN F STORE ";
    }
    TempDir dir;
};

// The room of the block is cut: the word does what fits and nothing more.
TEST_F(BoundedWords, CopiesAndReadsAreCutToTheRoomOfTheirBlock)
{
    const std::string read = Open("line300.txt", "r");
    struct Case {
        std::string text, out;
    } cases[] = {
        // fgets keeps the line and its zero inside the one cell of S.
        {read + "S 4000 F FETCH FGETS 0 <> . S LEN . F FETCH FCLOSE DROP", "1 \n7 \n"},
        {read + "S 1 4000 F FETCH FREAD . F FETCH FCLOSE DROP", "8 \n"},
        {read + "S 3 100 F FETCH FREAD . F FETCH FCLOSE DROP", "2 \n"},
        {read + "S 1 999999999999999 F FETCH FREAD . F FETCH FCLOSE DROP", "8 \n"},
        // A block from MEM_ALLOC is bounded by the size it was made with.
        {read + "10 0 MEM_ALLOC B STORE B FETCH 4000 F FETCH FGETS DROP B FETCH LEN . F FETCH FCLOSE DROP "
                "B FETCH 10 MEM_FREE",
         "9 \n"},
        {"S \"abcdefghijkl\" 999999 NCPY S LEN .", "7 \n"},
        {"S \"ab\" 64 NCPY S LEN .", "2 \n"},
        {"\"abc\" S CPY S \"defghijkl\" 99 NCAT S LEN . S PUTS", "7 \nabcdefg\n"},
        {"16 0 MEM_ALLOC B STORE B FETCH \"abcdefghijklmnopqrstuvwxyz\" 999999 NCPY B FETCH LEN . "
         "B FETCH \"XYZ\" 99 NCAT B FETCH LEN . B FETCH 16 MEM_FREE",
         "15 \n15 \n"},
        // Within the room nothing changes: strncpy and strncat as ever.
        {"S \"abcdefghijkl\" 3 NCPY 0 S 3 + BSTORE S PUTS S \"xy\" 1 NCAT S PUTS", "abc\nabcx\n"},
    };
    for (const Case &c : cases) {
        ScriptRun run = Run(c.text);
        EXPECT_EQ(run.result, 1) << c.text << "\n" << run.out;
        EXPECT_EQ(run.out, c.out) << c.text;
        ScriptRun after = Run("AFTER");
        EXPECT_EQ(after.out, "77 \n") << c.text << ": the word defined next is gone";
    }
}

TEST_F(BoundedWords, FwriteWritesNoMoreThanTheVariableHolds)
{
    Expect({(Open("out.bin", "w") + "5 V STORE V 8 100 F FETCH FWRITE . V 3 100 F FETCH FWRITE . "
                                     "F FETCH FCLOSE DROP")
                .c_str(),
            "1 \n2 \n"});
    struct stat st {};
    ASSERT_EQ(stat(dir.file("out.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 8 + 6);
}

TEST_F(BoundedWords, DumpShowsAnObjectOrTheDictionaryUpToItsEndAndNoFurther)
{
    ScriptRun run = Run("S 999999999 DUMP AFTER");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;  // one cell, then 77
    run = Run("HERE 999999999 DUMP AFTER");
    EXPECT_EQ(run.result, 1);
    const long lines = std::count(run.out.begin(), run.out.end(), '\n');
    EXPECT_GT(lines, 1);
    EXPECT_LT(lines, 32000);
    EXPECT_EQ(run.out.substr(run.out.size() - 4), "77 \n");
}

TEST_F(BoundedWords, MemFreeTakesOnlyTheStartOfALiveBlock)
{
    Expect({"16 0 MEM_ALLOC B STORE B FETCH 8 + 16 MEM_FREE", "", 0, 2060});
    Expect({"B FETCH 16 MEM_FREE B FETCH 1 + 16 MEM_FREE", "", 0, 2060});
}

// Addresses and handles that name nothing of this run are VNL errors.
class RefusedAddresses : public BoundedWords, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(RefusedAddresses, FailWithAVnlError) { Expect(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Memory, RefusedAddresses,
    ::testing::Values(ScriptCase{"-1 ERROR", "", 0, 2060}, ScriptCase{"-1 PUTS", "", 0, 2060},
                      ScriptCase{"65536 FETCH", "", 0, 2060}, ScriptCase{"-8 FETCH", "", 0, 2060},
                      ScriptCase{"1 123456789012 STORE", "", 0, 2060},
                      ScriptCase{"1 3000000000000 STORE", "", 0, 2060},
                      ScriptCase{"1.5 65536 FSTORE", "", 0, 2060}, ScriptCase{"65536 VFETCH", "", 0, 2060},
                      ScriptCase{"123456789012 LEN", "", 0, 2060},
                      // A cell that would reach past S into AFTER's header.
                      ScriptCase{"1 S 4 + STORE", "", 0, 2060},
                      ScriptCase{"0.0 0.0 0.0 S VSTORE", "", 0, 2060}));

INSTANTIATE_TEST_SUITE_P(
    Blocks, RefusedAddresses,
    ::testing::Values(ScriptCase{"16 0 MEM_ALLOC DUP 16 MEM_FREE 16 MEM_FREE", "", 0, 2060},
                      ScriptCase{"HERE 16 MEM_FREE", "", 0, 2060},
                      ScriptCase{"123456789 16 MEM_FREE", "", 0, 2060}));

INSTANTIATE_TEST_SUITE_P(
    Handles, RefusedAddresses,
    ::testing::Values(ScriptCase{"123456789 O_GETSUB", "", 0, 2060}, ScriptCase{"HERE O_GETNEXT", "", 0, 2060},
                      ScriptCase{"-5 O_GETPAR", "", 0, 2060}, ScriptCase{"\"nosuch\" MAT_DELETE", "", 0, 2060},
                      ScriptCase{"123456789 MAT_DELETE", "", 0, 2060},
                      ScriptCase{"123456789 RAY_PREP", "", 0, 2060},
                      // A block whose bytes the script chose is no object.
                      ScriptCase{"512 1 MEM_ALLOC B STORE B FETCH INSIDE_PREP", "", 0, 2060},
                      ScriptCase{"512 1 MEM_ALLOC B STORE B FETCH O_GETSUB", "", 0, 2060},
                      ScriptCase{"0 0 0 0 0 0 S0 CS_TRANSFABS", "", 0, 2060},
                      ScriptCase{"0 0 0 0 0 0 R0 O_GETSUB", "", 0, 2060}));

// The file words keep their own answer to a number that is no open file.
INSTANTIATE_TEST_SUITE_P(Files, RefusedAddresses,
                         ::testing::Values(ScriptCase{"123456789 FCLOSE .", "-1 \n"},
                                           ScriptCase{"S 8 123456789 FGETS .", "0 \n"},
                                           ScriptCase{"S 1 8 123456789 FREAD .", "0 \n"}));

}  // namespace
