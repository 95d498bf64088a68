// The tool-window example run by the program headless: every control is
// made, the values read back are printed, nothing holds the program open,
// and everything is freed at its end (the leak checker would fail it).
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

namespace {

// A window W, a string field S, a static text T and a choice list M made
// first, then the case.
const std::string kWindows =
    "VARIABLE W VARIABLE S VARIABLE T VARIABLE M VARIABLE B "
    "0 0 0 0 100 100 \"W\" UI_WINDOW W STORE "
    "0 W FETCH 0 20 0 40 10 \"s\" UI_STRING S STORE "
    "0 W FETCH 0 20 20 40 10 \"t\" UI_TEXT T STORE "
    "0 W FETCH 0 20 40 40 10 \"m\" UI_MX M STORE ";

bool SanitizerSpoke(const ProgramRun &run)
{
    return run.err.find("Sanitizer") != std::string::npos || run.err.find("runtime error") != std::string::npos;
}

TEST(ToolWindowScript, TheExamplePrintsItsControlsValuesAndEnds)
{
    ProgramRun run = RunProgram({"-c", std::string("\"") + VORN_SOURCE_DIR + "/examples/tool_window.vnl\" LOAD"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("check box 1\n"
                           "string scene\n"
                           "string length 5\n"
                           "slider 4\n"
                           "slider maximum 10\n"
                           "choice 2\n"
                           "slider now 8\n"
                           "Tool window ready\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err.find("rror"), std::string::npos) << run.err;
}

// Windows left by a -c text, one of them with a token, and a string field whose
// buffer could not be had: the run still ends by itself with status 0.
TEST(ToolWindowScript, WindowsLeftOpenDoNotHoldTheProgram)
{
    // Each "0 = ." prints 0 for a made item; the string pushes 0.
    ProgramRun run = RunProgram({"-c", "VARIABLE a : W . . . ; 0 & W 0 0 50 50 \"A\" UI_WINDOW a STORE "
                                       "0 a FETCH 0 0 0 10 10 \"x\" UI_BUTTON 0 = . "
                                       "0 0 4 a FETCH 0 0 20 40 10 \"s\" UI_STRING . "
                                       "0 0 0 0 50 50 \"B\" UI_WINDOW 0 = . \"made\" PUTS"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("0 \n0 \n0 \nmade\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("4 \n"), std::string::npos) << "no destroy text runs at the end: " << run.out;
}

// A title, a text, a choice list or its entries, or a cell to write at an
// address the system has not mapped: the word fails with "Internal error"
// as every other word that takes an address, and the -c text with status 2.
TEST(ToolWindowScript, AddressesThatNameNothingAreVnlErrors)
{
    const std::string far = "123456789012";
    const std::string cases[] = {
        "0 0 10 10 100 100 " + far + " UI_WINDOW",
        "0 W FETCH 0 0 0 10 10 " + far + " UI_BUTTON",
        "0 W FETCH 0 0 0 10 10 " + far + " UI_CHECKBOX",
        "0 " + far + " 3 W FETCH 0 20 60 40 10 \"x\" UI_STRING",
        "0 " + far + " 5 W FETCH 0 20 60 40 10 \"x\" UI_TEXT",
        "0 " + far + " 10 W FETCH 0 20 60 40 10 \"x\" UI_MX",
        // A list in a block the script made whose first entry names nothing.
        "16 1 MEM_ALLOC B STORE " + far + " B FETCH STORE 0 B FETCH 10 W FETCH 0 20 60 40 10 \"x\" UI_MX",
        "0 " + far + " 3 S FETCH UI_SETATTRS",
        "0 " + far + " 5 T FETCH UI_SETATTRS",
        "0 " + far + " 10 M FETCH UI_SETATTRS",
        "0 " + far + " 1 W FETCH UI_GETATTRS",
        "0 " + far + " 11 M FETCH UI_GETATTRS",
        "0 " + far + " 3 S FETCH UI_GETATTRS",
    };
    for (const std::string &c : cases) {
        ProgramRun run = RunProgram({"-c", kWindows + c + " \"after\" PUTS"});
        EXPECT_EQ(run.status, 2) << c << "\n" << run.out << run.err;
        EXPECT_NE(run.out.find("Internal error"), std::string::npos) << c << "\n" << run.out;
        EXPECT_EQ(run.out.find("after"), std::string::npos) << c << "\n" << run.out;
        EXPECT_FALSE(SanitizerSpoke(run)) << c << "\n" << run.err;
    }
}

// Addresses in memory that is mapped stay usable: a list and its entries
// in a block, a cell in a variable, and a cell far up the unused data stack.
TEST(ToolWindowScript, AddressesInMappedMemoryStayUsable)
{
    ProgramRun run = RunProgram(
        {"-c", kWindows + "32 1 MEM_ALLOC B STORE \"red\" B FETCH STORE \"green\" B FETCH 8 + STORE "
                          "0 1 11 B FETCH 10 M FETCH UI_SETATTRS "
                          "0 B FETCH 16 + 11 M FETCH UI_GETATTRS B FETCH 16 + FETCH . "
                          "0 S0 320000 + 10 M FETCH UI_GETATTRS S0 320000 + FETCH B FETCH = . "
                          "\"done\" PUTS"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("1 \n1 \ndone\n"), std::string::npos) << run.out;
    EXPECT_FALSE(SanitizerSpoke(run)) << run.err;
}

}  // namespace
