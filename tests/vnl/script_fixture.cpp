/*
 * Runs VNL text in a context made before each test and freed after it, and compares the outcome
 * with a table row. Run captures what the interpreter writes to standard output, and Check looks
 * at that text, the result and the stack. Runs within one test share the context, so items left by
 * one are there for the next.
 */
#include "tests/vnl/script_fixture.h"

#include "core/error.h"
#include "vnl/vnl_sizes.h"

void ScriptTest::SetUp()
{
    ctx = VnlCreate(kVnlDefaultDataStack, kVnlDefaultReturnStack, kVnlDefaultControlFlow, kVnlDefaultDictionary,
                    kVnlDefaultStrings);
    ASSERT_NE(ctx, nullptr);
}

void ScriptTest::TearDown() { VnlFree(ctx); }

ScriptRun ScriptTest::Run(const std::string &text)
{
    ScriptRun run;
    testing::internal::CaptureStdout();
    run.result = VnlInterpret(ctx, text.c_str());
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

std::string MessageStem(int number)
{
    std::string text = CatalogueText(number);
    size_t percent = text.find('%');
    return percent == std::string::npos ? text : text.substr(0, percent);
}

void ScriptTest::Check(const ScriptCase &c)
{
    ScriptRun run = Run(c.text);
    EXPECT_EQ(run.result, c.result) << c.text << "\n" << run.out;
    if (c.message == 0) {
        EXPECT_EQ(run.out, c.out) << c.text;
    } else {
        // With an error, the row's text need only begin the output; the message stem is looked for
        // from where that text ends.
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << c.text << "\n" << run.out;
        EXPECT_NE(run.out.find(MessageStem(c.message), std::string(c.out).size()), std::string::npos)
            << c.text << " should report " << c.message << "\n" << run.out;
    }
    if (c.depth >= 0) {
        EXPECT_EQ(VnlItemCount(ctx), c.depth) << c.text;
    }
}
