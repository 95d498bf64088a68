// The tool-window example run by the program headless: every control is
// made, the values read back are printed, nothing holds the program open,
// and everything is freed at its end (the leak checker would fail it).
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

namespace {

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

}  // namespace
