// ERROR and EVAL, and the error handlers that scripts install: each runs
// once after the next error of the context, newest first.
#include "vnl/vnl_internal.h"

#include "core/checked_alloc.h"
#include "stand/status_line.h"
#include "vnl/expr_eval.h"

namespace {

// ERROR shows an optional text and aborts, while EVAL hands a text to the expression evaluator and
// pushes the result as a float. The other two words keep the context's list of handlers.
constexpr const char *kModule = "res\\vnplsupp";

}  // namespace

void VnlErrorWord(VnlContext *c)
{
    VnlCell t = VnlPopInt(c);
    // A zero address aborts without a message.
    if (t != 0) {
        if (const char *text = VnlTextAt(c, t))
            StatusPrintf("%s", text);
    }
    VnlAbort(c);
}

void VnlEvalWord(VnlContext *c)
{
    const char *text = VnlTextAt(c, VnlPopInt(c));
    if (!text)
        return;
    ExprState state{};
    state.interpreter = c;
    state.flags = 1;
    double value = 0.0;
    // When the evaluation fails nothing is pushed, so the stack is one item short of the
    // successful case.
    if (ExprEvaluate(&state, text, &value))
        VnlPushFloat(c, value);
}

void VnlErrInstallWord(VnlContext *c)
{
    VnlCell xt = VnlPopInt(c);
    auto *h = static_cast<VnlErrorHandler *>(CheckedAlloc(kModule, __LINE__, sizeof(VnlErrorHandler), 1));
    if (!h) {
        VnlError(c, 2058);
        return;
    }
    h->xt = xt;
    VnAddHead(&c->errorHandlers, &h->node);
}

void VnlErrRemoveWord(VnlContext *c)
{
    VnlCell xt = VnlPopInt(c);
    for (VnNode *n = c->errorHandlers.head; n && n->succ; n = n->succ)
        if (reinterpret_cast<VnlErrorHandler *>(n)->xt == xt) {
            VnRemove(n);
            VnFree(kModule, __LINE__, n, sizeof(VnlErrorHandler));
            return;
        }
    VnlError(c, 2094);
}
