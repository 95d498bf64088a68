// Fuzz target of the infix expression evaluator (EVAL): every input is one
// expression, evaluated with the names of an interpreter that holds a few
// integer, float and vector variables and constants. Crashes, hangs, leaks
// and out-of-bounds accesses are the faults it looks for.
#include "core/error.h"
#include "vnl/expr_eval.h"
#include "vnl/vnl.h"

#include <cstdio>
#include <string>

namespace {

void Quiet(const char *, const char *) {}

VnlContext *Interpreter()
{
    static VnlContext *c = [] {
        VnSetRequestHandler(Quiet);
        // The status line goes to standard output: kept off it.
        if (!std::freopen("/dev/null", "w", stdout))
            std::perror("fuzz");
        // get() reads standard input: it reads nothing here.
        if (!std::freopen("/dev/null", "r", stdin))
            std::perror("fuzz");
        VnlContext *made = VnlCreate(2000, 400, 100, 6000, 20);
        if (made)
            VnlInterpret(made, "VARIABLE N 7 N STORE FVARIABLE X 2.5 X FSTORE 3 CONSTANT K 1.5 FCONSTANT F "
                               "VVARIABLE V 4 STRING S");
        return made;
    }();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VnlContext *c = Interpreter();
    if (!c)
        return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    ExprState state{};
    state.interpreter = c;
    double value = 0.0;
    ExprEvaluate(&state, text.c_str(), &value);
    return 0;
}
