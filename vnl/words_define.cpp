// Defining and compiling words: colon definitions, variables, constants,
// strings, <BUILDS and DOES>, the words that compile other words, and the
// locals of colon definitions with PARAM and ENDPARAM.
//
// Locals live in one frame per running definition. The frame is reserved
// relative to the frame top at the definition's start and released to it
// when the definition ends, so a first local declared in a branch that is
// not taken, or inside a loop, can neither drive the frame top below the
// caller's nor make it grow with every pass.
#include "vnl/vnl_internal.h"

#include "core/checked_alloc.h"

#include <cstdio>
#include <cstring>

namespace {

// New words are built by appending cells at `here`: a header, its code field, then a body. The
// colon word sets `state` to 1, which makes the variable and string words declare locals instead
// of dictionary words, until the semicolon closes the body. A local goes from DeclareLocal to
// PlaceLocal, which compiles the cells that VnlFrameWord and VnlLocalWord read at run time. Words
// that take an inline cell find it through `ip`, so they raise an error when `ip` is null.
constexpr const char *kModule = "vnl\\define";

// PlaceLocal indexes `kStore` with these values, so both orders must match. A placed local has
// kind -1, which must stay unused here.
enum LocalKind { kInteger = 0, kFloat = 1, kString = 2, kVector = 3 };

// A header with the given runtime, taking its name from the next token.
bool MakeWord(VnlContext *c, VnlHandler runtime)
{
    // The name is read before the dictionary is touched, so a missing name leaves no partial
    // header behind.
    char name[kVnlStringLength + 1];
    if (!VnlNextName(c, name, sizeof name, 0))
        return false;
    VnlCheckRoom(c, kVnlHeaderCells);
    VnlNewHeader(c, name);
    VnlCompileCell(c, reinterpret_cast<VnlCell>(runtime));
    return true;
}

void AllotCleared(VnlContext *c, int64_t bytes)
{
    // The upper bound keeps the rounding and the cast to int in range. 9 bytes take (9 + 7) / 8 =
    // 2 cells, 0 bytes take none.
    if (bytes < 0 || bytes > static_cast<int64_t>(c->dictionarySize) * 8) {
        VnlError(c, 2100);
        return;
    }
    int cells = static_cast<int>((bytes + 7) / 8);
    VnlCheckRoom(c, cells);
    std::memset(c->here, 0, static_cast<size_t>(cells) * sizeof(VnlCell));
    c->here += cells;
}

VnlCell XtOf(VnlContext *c, const char *name)
{
    VnlCell xt = 0;
    if (!VnlFindWord(c, name, &xt, nullptr, nullptr))
        VnlError(c, 2108);
    return xt;
}

// Offsets count down from the frame top and include the local's own size. An integer followed by a
// vector get offsets 8 and 8 + 24 = 32, so with a frame of 32 they start at 24 and 0.
void PlaceLocal(VnlContext *c, VnlLocal *l)
{
    if (c->frameSize == 0) {
        VnlCheckRoom(c, 2);
        VnlCompileWord(c, "(FRAME)");
        // The final size is unknown at the first local, so the cell's address is kept and each
        // further local overwrites the size in it.
        c->frameSizeCell = c->here;
        VnlCompileCell(c, 0);
    }
    c->frameSize += l->size;
    l->offset = c->frameSize;
    *c->frameSizeCell = c->frameSize;
    // A parameter also gets code that takes its value from the stack: push the local's address,
    // then run the store word for its kind.
    if (c->paramMode) {
        static const char *const kStore[] = {"STORE", "FSTORE", "CPY", "VSTORE"};
        VnlCheckRoom(c, 3);
        VnlCompileWord(c, "(LOCAL)");
        VnlCompileCell(c, l->offset);
        VnlCompileWord(c, kStore[l->kind]);
    }
    // Marks the local as placed, so that VnlEndParamWord passes over it. The kind must have served
    // as index before this.
    l->kind = -1;
}

void DeclareLocal(VnlContext *c, int kind)
{
    char name[kVnlStringLength + 1];
    if (!VnlNextName(c, name, sizeof name, 0))
        return;
    int64_t size = kind == kVector ? 24 : 8;
    if (kind == kString) {
        // The size is the integer literal compiled just before.
        VnlCell *body = c->latest ? VnlBodyOf(c->latest) : c->here;
        // Without the body test, a definition that is still too short would have its own header
        // cells read as a literal.
        if (c->here - 2 < body || c->here[-2] != XtOf(c, "(LITERAL)")) {
            VnlError(c, 2130);
            return;
        }
        size = c->here[-1];
        // The literal is taken back out of the definition, since its value is used now and must
        // not be pushed at run time.
        c->here -= 2;
        if (size <= 0 || size > c->frameLimit) {
            VnlError(c, 2058);
            return;
        }
        // Rounds up to whole cells so that later locals stay aligned: a string of 20 takes 24.
        size = (size + 7) / 8 * 8;
    }
    if (c->frameSize + size > c->frameLimit) {
        VnlError(c, 2058);
        return;
    }
    auto *l = static_cast<VnlLocal *>(CheckedAlloc(kModule, __LINE__, sizeof(VnlLocal), 1));
    if (!l) {
        VnlError(c, 2058);
        return;
    }
    std::snprintf(l->name, sizeof l->name, "%.14s", name);
    l->size = static_cast<int>(size);
    l->kind = kind;
    VnAddHead(&c->locals, &l->node);
    // Between PARAM and ENDPARAM the local is only listed; VnlEndParamWord places it once all
    // parameters are known.
    if (!c->paramMode)
        PlaceLocal(c, l);
}

void PairCheck(VnlContext *c, VnlCell tag)
{
    // The expected tag goes on top of the mark left by the opening word, then both are popped and
    // compared.
    VnlCPush(c, tag);
    VnlCell a = VnlCPop(c);
    VnlCell b = VnlCPop(c);
    if (a != b)
        VnlError(c, 2112);
}

}  // namespace

// Leftover locals and frame size of an earlier definition are cleared first, or the new one would
// start with them.
void VnlColonWord(VnlContext *c)
{
    VnlFreeLocals(c);
    c->frameSize = 0;
    c->paramMode = 0;
    if (!MakeWord(c, VnlVariableRuntime))
        return;
    // The code field is the cell just before the body; here it changes from the variable runtime
    // to the colon runtime.
    VnlBodyOf(c->latest)[-1] = reinterpret_cast<VnlCell>(&VnlColonRuntime);
    c->openDefinition = c->latest;
    c->state = 1;
    // VnlSemicolonWord expects this 7 on the control stack. A control structure still open at the
    // semicolon leaves another tag on top, which gives error 2112.
    VnlCPush(c, 7);
}

void VnlSemicolonWord(VnlContext *c)
{
    VnlFreeLocals(c);
    VnlCheckRoom(c, 3);
    // VnlFreeLocals drops the names, but the frame size is still needed: its negative makes
    // VnlFrameWord release the frame at the end of the word.
    if (c->frameSize != 0) {
        VnlCompileWord(c, "(FRAME)");
        VnlCompileCell(c, -c->frameSize);
    }
    VnlCompileCell(c, 0);
    c->frameSize = 0;
    c->paramMode = 0;
    c->state = 0;
    c->openDefinition = nullptr;
    PairCheck(c, 7);
}

void VnlDropOpenDefinition(VnlContext *c)
{
    VnlWordHeader *h = c->openDefinition;
    // The links run from newer to older headers, so the search can stop at the first address below
    // the wanted one.
    c->openDefinition = nullptr;
    // Only while the word is still in the dictionary (FORGET may have
    // taken it already).
    for (VnlWordHeader *w = c->latest; h && w && reinterpret_cast<VnlCell *>(w) >= reinterpret_cast<VnlCell *>(h);
         w = w->link)
        if (w == h) {
            VnlForgetFrom(c, h);
            return;
        }
}

int VnlEndOfText(VnlContext *c)
{
    // `state` alone is not enough, because the left bracket sets it to 0 in the middle of a
    // definition that is still open.
    if (c->state == 0 && !c->openDefinition)
        return 1;
    VnlReport(c, 2112);
    VnlDropOpenDefinition(c);
    VnlFreeLocals(c);
    c->state = 0;
    c->controlDepth = c->baseControl;
    return 0;
}

void VnlLeftBracketWord(VnlContext *c) { c->state = 0; }
void VnlRightBracketWord(VnlContext *c) { c->state = 1; }

void VnlCreateWord(VnlContext *c) { MakeWord(c, VnlVariableRuntime); }

void VnlCommaWord(VnlContext *c)
{
    VnlCell n = VnlPopInt(c);
    VnlCompileCell(c, n);
}

void VnlFCommaWord(VnlContext *c)
{
    double p = VnlPopFloat(c);
    VnlCell bits;
    // The bit pattern is copied, not converted, so a fraction such as 0.5 survives in an integer
    // cell.
    std::memcpy(&bits, &p, sizeof bits);
    VnlCompileCell(c, bits);
}

void VnlAllotWord(VnlContext *c) { AllotCleared(c, VnlPopInt(c)); }

void VnlHereWord(VnlContext *c) { VnlPushInt(c, reinterpret_cast<VnlCell>(c->here)); }

// The zero cell ends the defining word's own run. The code after it belongs to the words it
// defines, and VnlDoesRuntimeWord finds it at `ip + 1`.
void VnlDoesWord(VnlContext *c)
{
    VnlCheckRoom(c, 2);
    VnlCompileWord(c, "(DOES>)");
    VnlCompileCell(c, 0);
}

void VnlDoesRuntimeWord(VnlContext *c)
{
    if (!c->latest || !c->ip) {
        VnlError(c, 2060);
        return;
    }
    // The newest word's first body cell is given over to the address of the code after DOES,
    // whatever it held before. A word without a body gets that cell first.
    VnlCell *body = VnlBodyOf(c->latest);
    if (body >= c->here)
        VnlCompileCell(c, 0);  // a body cell for the runtime's address
    c->latest->code = VnlDoesRuntime;
    body[0] = reinterpret_cast<VnlCell>(c->ip + 1);
}

void VnlVariableWord(VnlContext *c)
{
    if (c->state == 1) {
        DeclareLocal(c, kInteger);
    } else if (MakeWord(c, VnlVariableRuntime)) {
        VnlCompileCell(c, 0);
    }
}

void VnlFVariableWord(VnlContext *c)
{
    if (c->state == 1) {
        DeclareLocal(c, kFloat);
    } else if (MakeWord(c, VnlFVariableRuntime)) {
        VnlCompileCell(c, 0);
    }
}

void VnlVVariableWord(VnlContext *c)
{
    if (c->state == 1) {
        DeclareLocal(c, kVector);
    } else if (MakeWord(c, VnlFVariableRuntime)) {
        AllotCleared(c, 24);
    }
}

void VnlStringWord(VnlContext *c)
{
    if (c->state == 1) {
        DeclareLocal(c, kString);
        return;
    }
    int64_t bytes = VnlPopInt(c);
    // Checked before MakeWord, so a negative size does not leave a header without its space.
    if (bytes < 0) {
        VnlError(c, 2100);
        return;
    }
    if (MakeWord(c, VnlVariableRuntime))
        AllotCleared(c, bytes);
}

void VnlConstantWord(VnlContext *c)
{
    char name[kVnlStringLength + 1];
    if (!VnlNextName(c, name, sizeof name, 0))
        return;
    // Popped only after a name was found, so a missing name leaves the value on the stack.
    VnlCell n = VnlPopInt(c);
    VnlCheckRoom(c, kVnlHeaderCells + 1);
    VnlNewHeader(c, name);
    VnlCompileCell(c, reinterpret_cast<VnlCell>(&VnlConstantRuntime));
    VnlCompileCell(c, n);
}

void VnlFConstantWord(VnlContext *c)
{
    char name[kVnlStringLength + 1];
    if (!VnlNextName(c, name, sizeof name, 0))
        return;
    double p = VnlPopFloat(c);
    VnlCheckRoom(c, kVnlHeaderCells + 1);
    VnlNewHeader(c, name);
    VnlCompileCell(c, reinterpret_cast<VnlCell>(&VnlFConstantRuntime));
    VnlCell bits;
    std::memcpy(&bits, &p, sizeof bits);
    VnlCompileCell(c, bits);
}

void VnlVConstantWord(VnlContext *c)
{
    double v[3];
    // The top item is the last component: 1 2 3 on the stack is stored as 1, 2, 3.
    v[2] = VnlPopFloat(c);
    v[1] = VnlPopFloat(c);
    v[0] = VnlPopFloat(c);
    char name[kVnlStringLength + 1];
    if (!VnlNextName(c, name, sizeof name, 0))
        return;
    VnlCheckRoom(c, kVnlHeaderCells + 3);
    VnlNewHeader(c, name);
    VnlCompileCell(c, reinterpret_cast<VnlCell>(&VnlVConstantRuntime));
    for (double d : v) {
        VnlCell bits;
        std::memcpy(&bits, &d, sizeof bits);
        VnlCompileCell(c, bits);
    }
}

void VnlTickWord(VnlContext *c)
{
    // While compiling, only the literal's first cell is laid down here; the cell of the following
    // word becomes its value, so that word is pushed and not run.
    if (c->state == 1) {
        // The next token is compiled as the literal's value.
        VnlCheckRoom(c, 2);
        VnlCompileWord(c, "(LITERAL)");
        return;
    }
    char name[kVnlStringLength + 1];
    if (!VnlNextName(c, name, sizeof name, 0))
        return;
    VnlCell xt;
    if (!VnlFindWord(c, name, &xt, nullptr, nullptr)) {
        VnlError(c, 2114);
        return;
    }
    VnlPushInt(c, xt);
}

void VnlQueryTickWord(VnlContext *c)
{
    char name[kVnlStringLength + 1];
    if (!VnlNextName(c, name, sizeof name, 0))
        return;
    // An unknown name gives 0 instead of an error, so scripts can test whether a word exists.
    VnlCell xt = 0;
    if (!VnlFindWord(c, name, &xt, nullptr, nullptr))
        xt = 0;
    VnlPushInt(c, xt);
}

void VnlImmediateWord(VnlContext *c)
{
    if (c->latest)
        c->latest->flag = kVnlImmediate;
}

void VnlCompileWordWord(VnlContext *c)
{
    if (!c->ip) {
        VnlError(c, 2060);
        return;
    }
    // Copies the cell after this word from the running code into the definition being built, then
    // steps over it so that it is not also executed.
    VnlCompileCell(c, *c->ip);
    ++c->ip;
}

void VnlBracketCompileWord(VnlContext *c)
{
    char name[kVnlStringLength + 1];
    if (!VnlNextName(c, name, sizeof name, 0))
        return;
    VnlCell xt;
    if (!VnlFindWord(c, name, &xt, nullptr, nullptr)) {
        VnlError(c, 2182);
        return;
    }
    // The word is compiled without a look at its immediate flag, so even an immediate one lands in
    // the definition.
    VnlCompileCell(c, xt);
}

void VnlLiteralCompileWord(VnlContext *c)
{
    // Produces the same two cells as a typed number, so a computed size can also precede a local
    // string.
    VnlCell n = VnlPopInt(c);
    VnlCheckRoom(c, 2);
    VnlCompileWord(c, "(LITERAL)");
    VnlCompileCell(c, n);
}

void VnlParamWord(VnlContext *c) { c->paramMode = 1; }

void VnlEndParamWord(VnlContext *c)
{
    // New locals join at the head, so the walk starts with the last declared parameter, whose
    // value is on top of the stack.
    for (VnNode *n = c->locals.head; n && n->succ; n = n->succ) {
        auto *l = reinterpret_cast<VnlLocal *>(n);
        if (l->kind != -1)
            PlaceLocal(c, l);
    }
    c->paramMode = 0;
}

void VnlFrameWord(VnlContext *c)
{
    if (!c->ip) {
        VnlError(c, 2060);
        return;
    }
    // A positive cell opens the frame, a negative one from VnlSemicolonWord closes it. Both set
    // the top from `frameBase` instead of adding to it, so repeats do no harm.
    VnlCell n = *c->ip++;
    if (n > 0) {
        if (n > c->frameLimit - c->frameBase) {
            VnlError(c, 2058);
            return;
        }
        c->frameTop = c->frameBase + static_cast<int>(n);
    } else {
        c->frameTop = c->frameBase;
    }
}

void VnlLocalWord(VnlContext *c)
{
    if (!c->ip) {
        VnlError(c, 2060);
        return;
    }
    VnlCell offset = *c->ip++;
    // With the base at 64 and a frame of 32, offset 8 gives 96 - 8 = 88. Had the frame not been
    // opened, the top would be 64 and the result 56, below the base.
    VnlCell at = c->frameTop - offset;
    if (offset <= 0 || at < c->frameBase) {
        // The frame that holds this local was never opened.
        VnlError(c, 2058);
        return;
    }
    VnlPushInt(c, reinterpret_cast<VnlCell>(c->localsArea + at));
}
