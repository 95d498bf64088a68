// Running text: VnlInterpret (the only entry that runs VNL text), the
// outer interpreter and compiler of VnlRunText, errors with their report in
// the status line, and the unwinding to the innermost running entry.
//
// A VnlInterpret that starts while the same context already runs (a window
// event during LOAD, method code during RENDER) keeps the outer run's
// pending tokens, flags, stacks above its entry depth and loading state
// aside and gives them back when it ends, so an inner run can neither
// swallow nor stop the outer one.
#include "vnl/vnl_internal.h"

#include "core/checked_alloc.h"
#include "core/error.h"
#include "stand/status_line.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kModule = "vnl\\interp";
// A constant's value text may name further constants, but not forever.
constexpr int kMaxConstantExpansion = 16;

void ShowErrorText(VnlContext *c, int number, va_list args)
{
    char text[200];
    FormatCatalogueText(text, sizeof text, number, args);
    if (c->runFlags & VNL_LOADING)
        StatusPrintf("%s(%d): %s", c->fileName, c->line, text);
    else
        StatusPrintf("%s", text);
}

void ShowErrorNoUnwind(VnlContext *c, int number, ...)
{
    va_list args;
    va_start(args, number);
    ShowErrorText(c, number, args);
    va_end(args);
}

void PushStringLiteral(VnlContext *c, const char *text)
{
    int slot = c->slotPosition;
    if (c->slotTexts[slot]) {
        VnFree(kModule, __LINE__, c->slotTexts[slot], c->slotSizes[slot]);
        c->slotTexts[slot] = nullptr;
        c->slotSizes[slot] = 0;
    }
    size_t size = std::strlen(text) + 1;
    auto *copy = static_cast<char *>(CheckedAlloc(kModule, __LINE__, size, 0));
    c->slotPosition = (slot + 1) % c->slotCount;
    if (!copy)
        return;
    std::memcpy(copy, text, size);
    c->slotTexts[slot] = copy;
    c->slotSizes[slot] = size;
    VnlPushInt(c, reinterpret_cast<VnlCell>(copy));
}

// An unknown word may be a constant of the "VnlSys" files: its value text
// is then run (or compiled) in its place.
void UnknownWord(VnlContext *c, const VnlClassified &t)
{
    if (t.expansion < kMaxConstantExpansion) {
        char value[kVnlStringLength + 1];
        std::snprintf(value, sizeof value, "%s", t.text);
        if (VnlFindSysConstant(c, value, sizeof value) == 0) {
            VnlTokenize(c, value, t.expansion + 1);
            return;
        }
    }
    VnlError(c, 2106, t.text);
}

void InterpretToken(VnlContext *c, const VnlClassified &t)
{
    switch (t.kind) {
    case VnlTokenKind::Integer:
        VnlPushInt(c, t.integer);
        break;
    case VnlTokenKind::Float:
        VnlPushFloat(c, t.number);
        break;
    case VnlTokenKind::Word:
        c->w = reinterpret_cast<VnlCell *>(t.xt) + 1;
        (*reinterpret_cast<VnlHandler *>(t.xt))(c);
        break;
    case VnlTokenKind::String:
        PushStringLiteral(c, t.text);
        break;
    case VnlTokenKind::Unknown:
    case VnlTokenKind::Local:
        UnknownWord(c, t);
        break;
    }
}

void CompileToken(VnlContext *c, const VnlClassified &t)
{
    switch (t.kind) {
    case VnlTokenKind::Integer:
        VnlCheckRoom(c, 2);
        VnlCompileWord(c, "(LITERAL)");
        VnlCompileCell(c, static_cast<VnlCell>(t.integer));
        break;
    case VnlTokenKind::Float: {
        VnlCheckRoom(c, 2);
        VnlCompileWord(c, "(FLITERAL)");
        VnlCell bits;
        std::memcpy(&bits, &t.number, sizeof bits);
        VnlCompileCell(c, bits);
        break;
    }
    case VnlTokenKind::String: {
        size_t bytes = std::strlen(t.text) + 1;
        int cells = static_cast<int>((bytes + sizeof(VnlCell) - 1) / sizeof(VnlCell));
        VnlCheckRoom(c, cells + 1);
        VnlCompileWord(c, "(SLITERAL)");
        std::memset(c->here, 0, static_cast<size_t>(cells) * sizeof(VnlCell));
        std::memcpy(c->here, t.text, bytes);
        c->here += cells;
        break;
    }
    case VnlTokenKind::Local:
        VnlCheckRoom(c, 2);
        VnlCompileWord(c, "(LOCAL)");
        VnlCompileCell(c, static_cast<VnlCell>(t.integer));
        break;
    case VnlTokenKind::Word:
        VnlCompileCell(c, t.xt);
        break;
    case VnlTokenKind::Unknown:
        UnknownWord(c, t);
        break;
    }
}

bool Skipping(const VnlContext *c)
{
    for (int i = 0; i < c->conditionalDepth; ++i)
        if (c->conditionalFlags[i])
            return true;
    return false;
}

// What an inner run puts aside of the outer one.
struct OuterRun {
    int errorFlag, abortFlag, nestingLevel, state;
    int dataDepth, returnDepth, controlDepth, frameTop, frameBase;
    VnList tokens, locals;
    int frameSize, paramMode;
    VnlCell *frameSizeCell, *ip, *w;
    VnlWordHeader *openDefinition;
    uint32_t loading;
    char fileName[256];
    int line;
};

void MoveList(VnList *from, VnList *to)
{
    VnNewList(to);
    while (VnNode *n = VnRemHead(from))
        VnAddTail(to, n);
}

void PutAside(VnlContext *c, OuterRun *o)
{
    o->errorFlag = c->errorFlag;
    o->abortFlag = c->abortFlag;
    o->nestingLevel = c->nestingLevel;
    o->state = c->state;
    o->dataDepth = c->dataDepth;
    o->returnDepth = c->returnDepth;
    o->controlDepth = c->controlDepth;
    o->frameTop = c->frameTop;
    o->frameBase = c->frameBase;
    MoveList(&c->tokenQueue, &o->tokens);
    MoveList(&c->locals, &o->locals);
    o->frameSize = c->frameSize;
    o->paramMode = c->paramMode;
    o->frameSizeCell = c->frameSizeCell;
    o->ip = c->ip;
    o->w = c->w;
    o->openDefinition = c->openDefinition;
    o->loading = c->runFlags & VNL_LOADING;
    std::memcpy(o->fileName, c->fileName, sizeof o->fileName);
    o->line = c->line;
    c->nestingLevel = 0;
    c->state = 0;
    c->frameSize = 0;
    c->paramMode = 0;
    c->ip = nullptr;
    c->openDefinition = nullptr;
    c->frameBase = c->frameTop;
}

void GiveBack(VnlContext *c, OuterRun *o)
{
    c->errorFlag = o->errorFlag;
    c->abortFlag = o->abortFlag;
    c->nestingLevel = o->nestingLevel;
    c->state = o->state;
    c->returnDepth = o->returnDepth;
    c->controlDepth = o->controlDepth;
    c->frameTop = o->frameTop;
    c->frameBase = o->frameBase;
    MoveList(&o->tokens, &c->tokenQueue);
    MoveList(&o->locals, &c->locals);
    c->frameSize = o->frameSize;
    c->paramMode = o->paramMode;
    c->frameSizeCell = o->frameSizeCell;
    c->ip = o->ip;
    c->w = o->w;
    c->openDefinition = o->openDefinition;
    c->runFlags = (c->runFlags & ~VNL_LOADING) | o->loading;
    std::memcpy(c->fileName, o->fileName, sizeof o->fileName);
    c->line = o->line;
}

// After an unwind: the stacks of this run are gone; a nested run gives
// the outer run's cells below its entry depths back untouched.
void ResetStacks(VnlContext *c)
{
    c->dataDepth = std::min(c->dataDepth, c->baseData);
    c->returnDepth = c->baseReturn;
    c->controlDepth = c->baseControl;
    c->frameTop = c->frameBase = c->baseFrame;
    c->nestingLevel = 0;
    VnlFreeLocals(c);
}

// Every handler runs once, newest first. A handler that fails is shown and
// stopped; the others still run. Handlers that install handlers leave them
// for the next error.
void RunErrorHandlers(VnlContext *c)
{
    VnList pending;
    MoveList(&c->errorHandlers, &pending);
    while (VnNode *n = VnRemHead(&pending)) {
        VnlCell xt = reinterpret_cast<VnlErrorHandler *>(n)->xt;
        VnFree(kModule, __LINE__, n, sizeof(VnlErrorHandler));
        uint32_t flags = c->runFlags;
        int depth = c->callDepth, texts = c->textDepth;
        c->runFlags |= VNL_RUNNING;
        c->errorFlag = 0;
        c->abortFlag = 0;
        try {
            VnlExecute(c, xt);
        } catch (const VnlUnwind &) {
            c->callDepth = depth;
            c->textDepth = texts;
            ResetStacks(c);
        }
        VnlFreeTokens(c);
        c->runFlags = flags;
    }
    c->errorFlag = 1;
}

}  // namespace

void VnlAbort(VnlContext *c)
{
    c->errorFlag = 1;
    c->state = 0;
    // A word half made would run off the end of its thread.
    VnlDropOpenDefinition(c);
    if (c->runFlags & VNL_RUNNING)
        throw VnlUnwind{VnlUnwind::Error};
}

void VnlError(VnlContext *c, int number, ...)
{
    va_list args;
    va_start(args, number);
    ShowErrorText(c, number, args);
    va_end(args);
    VnlAbort(c);
}

void VnlQuit(VnlContext *c)
{
    if (c->runFlags & VNL_RUNNING)
        throw VnlUnwind{VnlUnwind::Quit};
}

void VnlReport(VnlContext *c, int number, ...)
{
    va_list args;
    va_start(args, number);
    ShowErrorText(c, number, args);
    va_end(args);
}

int VnlIsWord(VnlContext *c, VnlCell xt)
{
    for (VnlWordHeader *h = c->latest; h; h = h->link)
        if (VnlXtOf(h) == xt)
            return *reinterpret_cast<VnlHandler *>(xt) != nullptr;
    return 0;
}

void VnlExecute(VnlContext *c, VnlCell xt)
{
    if (!VnlIsWord(c, xt)) {
        VnlError(c, 2114);
        return;
    }
    c->w = reinterpret_cast<VnlCell *>(xt) + 1;
    (*reinterpret_cast<VnlHandler *>(xt))(c);
}

void VnlRunText(VnlContext *c, const char *text)
{
    if (c->textDepth >= kVnlMaxTextDepth) {
        VnlError(c, 2124);
        return;
    }
    ++c->textDepth;
    VnlTokenize(c, text);
    VnlClassified t;
    while (!c->errorFlag && !c->abortFlag) {
        if (!VnlNextToken(c, &t, 1))
            break;
        if (Skipping(c))
            continue;
        if (c->state == 0 || (t.kind == VnlTokenKind::Word && t.flag))
            InterpretToken(c, t);
        else
            CompileToken(c, t);
    }
    --c->textDepth;
}

int VnlInterpret(VnlContext *c, const char *text)
{
    if (!c || !text)
        return 0;
    bool nested = (c->runFlags & VNL_RUNNING) != 0;
    if (c->textDepth >= kVnlMaxTextDepth) {
        ShowErrorNoUnwind(c, 2124);
        return 0;
    }
    OuterRun outer;
    if (nested)
        PutAside(c, &outer);
    int depth = c->callDepth, texts = c->textDepth;
    int bases[4] = {c->baseData, c->baseReturn, c->baseControl, c->baseFrame};
    c->baseData = nested ? c->dataDepth : 0;
    c->baseReturn = nested ? c->returnDepth : 0;
    c->baseControl = nested ? c->controlDepth : 0;
    c->baseFrame = nested ? c->frameTop : 0;
    c->runFlags |= VNL_RUNNING;
    c->errorFlag = 0;
    c->abortFlag = 0;
    try {
        VnlRunText(c, text);
    } catch (const VnlUnwind &) {
        c->callDepth = depth;
        c->textDepth = texts;
        ResetStacks(c);
    }
    if (!nested)
        c->runFlags &= ~VNL_RUNNING;
    if (c->errorFlag)
        RunErrorHandlers(c);
    VnlFreeTokens(c);
    // A cancelled LOAD is no success; QUIT is.
    int result = (c->errorFlag || c->abortFlag) ? 0 : 1;
    if (nested) {
        VnlFreeLocals(c);
        GiveBack(c, &outer);
    }
    c->baseData = bases[0];
    c->baseReturn = bases[1];
    c->baseControl = bases[2];
    c->baseFrame = bases[3];
    return result;
}

void VnlFreeLocals(VnlContext *c)
{
    while (VnNode *n = VnRemHead(&c->locals))
        VnFree(kModule, __LINE__, n, sizeof(VnlLocal));
}
