// The infix expression evaluator behind EVAL and the formula channels of
// materials: arithmetic, comparisons and logic on doubles, a few
// functions, PI and PI2, the variables and constants of a VNL dictionary
// and assignments to them.
#ifndef VORN_VNL_EXPR_EVAL_H
#define VORN_VNL_EXPR_EVAL_H

#include "vnl/vnl.h"

constexpr int kExprTokenLength = 39;

struct ExprState {
    char token[kExprTokenLength + 1];
    int code;
    int kind;
    const char *cursor;
    int error;                  // 1 to 16 after an error
    VnlContext *interpreter;    // dictionary for names; receives the reports
    uint8_t flags;              // bit 0: an error also aborts the interpreter's run
    int depth;                  // nesting of the sub-expression being read
};

// 1 with the value, or 0 after the error has been reported.
int ExprEvaluate(ExprState *state, const char *text, double *value);

// A resolved field of a material, object or the animation settings.
struct ExprFieldValue {
    int kind;       // 1 8-bit, 2 16-bit, 3 32-bit integer, 4 double, 5 address of a text
    void *address;
};
// Resolves a "data(...)" or "attr(...)" reference; 0 when it cannot be.
int ExprFieldRef(ExprState *state, const char *reference, ExprFieldValue *out);

#endif
