// The script runner of the interpreter tests: runs VNL text in a fresh
// context and gives back what it printed, its result and the stack.
#ifndef VORN_TESTS_VNL_SCRIPT_FIXTURE_H
#define VORN_TESTS_VNL_SCRIPT_FIXTURE_H

#include "vnl/vnl.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct ScriptRun {
    int result = -1;
    std::string out;
};

// One table row: the text, what it prints (each status text one line),
// the result of VnlInterpret, the catalogue message of the error it shows
// (0: none) and the items left on the stack (-1: not checked).
struct ScriptCase {
    const char *text;
    const char *out;
    int result = 1;
    int message = 0;
    int depth = -1;
    friend void PrintTo(const ScriptCase &c, std::ostream *os) { *os << '"' << c.text << '"'; }
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    ScriptRun Run(const std::string &text);
    // Runs the row and checks every expectation it states.
    void Check(const ScriptCase &c);
    VnlContext *ctx = nullptr;
};

// The part of a message's catalogue text before its first conversion, which
// every report of it shows.
std::string MessageStem(int number);

#endif
