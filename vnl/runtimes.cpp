// The code-field runtimes of words made in VNL, the inner interpreter that
// runs a thread of execution tokens, and the runtime words compiled into
// definitions: literals, branches, EXECUTE, INTERP, QUIT and LOAD.
#include "vnl/vnl_internal.h"

#include <cstring>

namespace {

// The operand cell of a runtime word; such words only run inside a
// definition.
VnlCell *Operand(VnlContext *c)
{
    if (!c->ip) {
        VnlError(c, 2060);
        return nullptr;
    }
    return c->ip;
}

}  // namespace

void VnlRunThread(VnlContext *c, VnlCell *start)
{
    if (c->callDepth >= kVnlMaxCallDepth) {
        VnlError(c, 2124);
        return;
    }
    VnlCell *savedIp = c->ip;
    int savedBase = c->frameBase;
    int entryDepth = c->returnDepth;
    VnlRPush(c, reinterpret_cast<VnlCell>(savedIp));
    ++c->callDepth;
    c->frameBase = c->frameTop;
    c->ip = start;
    for (;;) {
        // A branch or an operand compiled by hand may lead anywhere: only
        // cells of the dictionary below HERE are read, and only execution
        // tokens are run (one unsigned compare each for the range).
        const auto base = reinterpret_cast<uintptr_t>(c->dictionary);
        const uintptr_t used = reinterpret_cast<uintptr_t>(c->here) - base;
        const uintptr_t at = reinterpret_cast<uintptr_t>(c->ip) - base;
        if (at >= used || at % sizeof(VnlCell) != 0) {
            VnlError(c, 2060);
            break;
        }
        VnlCell xt = *c->ip;
        if (!xt || c->errorFlag)
            break;
        const uintptr_t code = static_cast<uintptr_t>(xt) - base;
        const uintptr_t cell = code / sizeof(VnlCell);
        if (code >= used || code % sizeof(VnlCell) != 0 || !(c->codeFields[cell / 8] >> (cell % 8) & 1)) {
            VnlError(c, 2060);
            break;
        }
        ++c->ip;
        c->w = reinterpret_cast<VnlCell *>(xt) + 1;
        (*reinterpret_cast<VnlHandler *>(xt))(c);
    }
    // The frame, the loop cells and whatever the body left on the return
    // stack go with the definition; the way back is this call's own.
    c->frameTop = c->frameBase;
    c->frameBase = savedBase;
    c->returnDepth = entryDepth;
    c->ip = savedIp;
    --c->callDepth;
}

void VnlVariableRuntime(VnlContext *c) { VnlPushInt(c, reinterpret_cast<VnlCell>(c->w)); }

void VnlFVariableRuntime(VnlContext *c)
{
    // Kept apart from VnlVariableRuntime: the evaluator tells the kinds
    // apart by their code fields.
    VnlPushInt(c, reinterpret_cast<VnlCell>(c->w));
}

void VnlConstantRuntime(VnlContext *c) { VnlPushInt(c, c->w[0]); }

void VnlFConstantRuntime(VnlContext *c)
{
    double value;
    std::memcpy(&value, &c->w[0], sizeof value);
    VnlPushFloat(c, value);
}

void VnlVConstantRuntime(VnlContext *c)
{
    double v[3];
    std::memcpy(v, c->w, sizeof v);
    VnlPushFloat(c, v[0]);
    VnlPushFloat(c, v[1]);
    VnlPushFloat(c, v[2]);
}

void VnlColonRuntime(VnlContext *c) { VnlRunThread(c, c->w); }

void VnlDoesRuntime(VnlContext *c)
{
    VnlCell *body = c->w;
    VnlPushInt(c, reinterpret_cast<VnlCell>(body + 1));
    VnlRunThread(c, reinterpret_cast<VnlCell *>(body[0]));
}

void VnlLiteralWord(VnlContext *c)
{
    if (VnlCell *p = Operand(c)) {
        VnlPushInt(c, *p);
        ++c->ip;
    }
}

void VnlFLiteralWord(VnlContext *c)
{
    if (VnlCell *p = Operand(c)) {
        double value;
        std::memcpy(&value, p, sizeof value);
        VnlPushFloat(c, value);
        ++c->ip;
    }
}

void VnlSLiteralWord(VnlContext *c)
{
    if (VnlCell *p = Operand(c)) {
        VnlPushInt(c, reinterpret_cast<VnlCell>(p));
        size_t bytes = std::strlen(reinterpret_cast<const char *>(p)) + 1;
        c->ip += (bytes + sizeof(VnlCell) - 1) / sizeof(VnlCell);
    }
}

void VnlBranWord(VnlContext *c)
{
    if (VnlCell *p = Operand(c))
        c->ip = reinterpret_cast<VnlCell *>(*p);
}

void VnlZBranWord(VnlContext *c)
{
    if (VnlCell *p = Operand(c)) {
        if (VnlPopInt(c) == 0)
            c->ip = reinterpret_cast<VnlCell *>(*p);
        else
            ++c->ip;
    }
}

void VnlSkipWord(VnlContext *) {}

void VnlExecuteWord(VnlContext *c)
{
    VnlCell xt = VnlPopInt(c);
    VnlExecute(c, xt);
}

void VnlInterpWord(VnlContext *c)
{
    const char *text = VnlTextAt(c, VnlPopInt(c));
    if (text)
        VnlRunText(c, text);
}

void VnlQuitWord(VnlContext *c) { VnlQuit(c); }

void VnlLoadWord(VnlContext *c) { VnlLoadFile(c); }
