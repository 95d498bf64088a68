// Control structures: IF ELSE ENDIF, the BEGIN loops, DO loops with their
// runtimes, the loop indices, LEAVE and EXIT. While a definition is being
// compiled, branch addresses wait on the data stack and structure tags on
// the control-flow stack (1 BEGIN, 2 IF/ELSE, 4 WHILE, 6 DO, 7 colon).
#include "vnl/vnl_internal.h"

namespace {

// Branches are compiled with two stacks kept in step: an opening word leaves an address on the
// data stack and a tag on the control-flow stack, and the closing word takes both back. Backward
// branches get their target at once, while forward ones get a zero cell that Resolve fills in
// later. At run time a DO loop keeps its limit and, above it, its index on the return stack, where
// the loop runtimes, the index words and LEAVE reach them.
enum Tag : VnlCell { kBegin = 1, kIf = 2, kWhile = 4, kDo = 6, kColon = 7 };

// ELSE straight after BEGIN pushes 2, pops that 2 and then BEGIN's 1, and the difference raises
// 2112.
void PairCheck(VnlContext *c, VnlCell tag)
{
    VnlCPush(c, tag);
    VnlCell a = VnlCPop(c);
    VnlCell b = VnlCPop(c);
    if (a != b)
        VnlError(c, 2112);
}

// A branch address left by an opening word: it must lie in the code
// compiled so far.
VnlCell *PopCodeAddress(VnlContext *c)
{
    auto *p = reinterpret_cast<VnlCell *>(VnlPopInt(c));
    // An address equal to here passes: BEGIN with AGAIN right after it gives one, and the branch
    // then leads back to itself.
    if (p < c->dictionary || p > c->here) {
        VnlError(c, 2130);
        return nullptr;
    }
    return p;
}

void CompileBranch(VnlContext *c, const char *word, VnlCell *target)
{
    VnlCheckRoom(c, 2);
    VnlCompileWord(c, word);
    VnlCompileCell(c, reinterpret_cast<VnlCell>(target));
}

void OpenForward(VnlContext *c, const char *word)
{
    VnlCheckRoom(c, 2);
    VnlCompileWord(c, word);
    // Pushed before the zero cell is compiled, so the address is that of the very cell Resolve
    // must fill.
    VnlPushInt(c, reinterpret_cast<VnlCell>(c->here));
    VnlCompileCell(c, 0);
}

void Resolve(VnlContext *c)
{
    PairCheck(c, kIf);
    if (VnlCell *p = PopCodeAddress(c)) {
        // Stricter than PopCodeAddress: this address is written through, so its cell must already
        // be compiled.
        if (p >= c->here) {
            VnlError(c, 2130);
            return;
        }
        *p = reinterpret_cast<VnlCell>(c->here);
    }
}

VnlCell Wrap(VnlCell a, VnlCell b)
{
    // Unsigned addition wraps where signed overflow would be undefined.
    return static_cast<VnlCell>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

}  // namespace

void VnlIfWord(VnlContext *c)
{
    OpenForward(c, "ZBRAN");
    VnlCPush(c, kIf);
}

void VnlElseWord(VnlContext *c)
{
    PairCheck(c, kIf);
    OpenForward(c, "BRAN");
    VnlItem items[2];
    VnlPopItems(c, items, 2);  // swap the two branch addresses
    VnlPushItem(c, items[0]);
    VnlPushItem(c, items[1]);
    VnlCPush(c, kIf);
    // With the IF address on top, its branch is made to land here, just past BRAN and its cell;
    // BRAN's own address waits for ENDIF.
    Resolve(c);
    VnlCPush(c, kIf);
}

void VnlEndifWord(VnlContext *c) { Resolve(c); }

void VnlBeginWord(VnlContext *c)
{
    VnlPushInt(c, reinterpret_cast<VnlCell>(c->here));
    VnlCPush(c, kBegin);
}

void VnlUntilWord(VnlContext *c)
{
    PairCheck(c, kBegin);
    if (VnlCell *p = PopCodeAddress(c))
        CompileBranch(c, "ZBRAN", p);
}

void VnlAgainWord(VnlContext *c)
{
    PairCheck(c, kBegin);
    if (VnlCell *p = PopCodeAddress(c))
        CompileBranch(c, "BRAN", p);
}

void VnlWhileWord(VnlContext *c)
{
    VnlIfWord(c);
    VnlCPop(c);
    VnlCPush(c, kWhile);
}

void VnlRepeatWord(VnlContext *c)
{
    VnlCell whileAddress = VnlPopInt(c);
    if (VnlCPop(c) != kWhile) {
        VnlError(c, 2112);
        return;
    }
    // The backward branch goes first, so that the WHILE exit, resolved after it, lands behind the
    // loop.
    VnlAgainWord(c);
    VnlPushInt(c, whileAddress);
    VnlCPush(c, kIf);
    Resolve(c);
}

void VnlDoWord(VnlContext *c)
{
    VnlCheckRoom(c, 1);
    VnlCompileWord(c, "(DO)");
    // Taken after (DO) is compiled, so each pass returns to the body without setting the loop up
    // again.
    VnlPushInt(c, reinterpret_cast<VnlCell>(c->here));
    VnlCPush(c, kDo);
}

static void CloseDo(VnlContext *c, const char *runtime)
{
    PairCheck(c, kDo);
    if (VnlCell *p = PopCodeAddress(c)) {
        VnlCheckRoom(c, 3);
        VnlCompileWord(c, runtime);
        CompileBranch(c, "ZBRAN", p);
    }
}

void VnlLoopWord(VnlContext *c) { CloseDo(c, "(LOOP)"); }
void VnlPlusLoopWord(VnlContext *c) { CloseDo(c, "(+LOOP)"); }

void VnlDoRuntimeWord(VnlContext *c)
{
    VnlCell index = VnlPopInt(c);
    VnlCell limit = VnlPopInt(c);
    VnlRPush(c, limit);
    VnlRPush(c, index);
}

void VnlLoopRuntimeWord(VnlContext *c)
{
    if (c->returnDepth < 2) {
        VnlError(c, 2126);
        return;
    }
    VnlCell *top = &c->returnStack[c->returnDepth - 1];
    VnlCell next = Wrap(top[0], 1);
    // The test follows the body, so 5 5 DO still runs once, and 3 0 DO gives 0, 1 and 2. The 0
    // pushed sends ZBRAN back; the 1 lets it fall through.
    if (next < top[-1]) {
        top[0] = next;
        VnlPushInt(c, 0);
    } else {
        c->returnDepth -= 2;
        VnlPushInt(c, 1);
    }
}

void VnlPlusLoopRuntimeWord(VnlContext *c)
{
    VnlCell step = VnlPopInt(c);
    if (c->returnDepth < 2) {
        VnlError(c, 2126);
        return;
    }
    VnlCell *top = &c->returnStack[c->returnDepth - 1];
    VnlCell next = Wrap(top[0], step);
    // The limit itself is left out in both directions: from 6 to 0 by -2 the index takes 6, 4 and
    // 2.
    bool goOn = step >= 0 ? next < top[-1] : next > top[-1];
    if (goOn) {
        top[0] = next;
        VnlPushInt(c, 0);
    } else {
        c->returnDepth -= 2;
        VnlPushInt(c, 1);
    }
}

static void PushReturnCell(VnlContext *c, int fromTop)
{
    if (c->returnDepth < fromTop) {
        VnlError(c, 2126);
        return;
    }
    VnlPushInt(c, c->returnStack[c->returnDepth - fromTop]);
}

// Each open loop holds two cells with its index on top, hence 1, 3 and 5.
void VnlIWord(VnlContext *c) { PushReturnCell(c, 1); }
void VnlJWord(VnlContext *c) { PushReturnCell(c, 3); }
void VnlKWord(VnlContext *c) { PushReturnCell(c, 5); }

void VnlLeaveWord(VnlContext *c)
{
    VnlCell index = VnlRPop(c);
    VnlRPop(c);
    // The index also takes the limit's place, so the rest of the body still runs and the next loop
    // test finds nothing left to do.
    VnlRPush(c, index);
    VnlRPush(c, index);
}

// The tags are searched from the top down to the colon, so an IF inside a DO (7 6 2) does not hide
// the loop.
void VnlExitWord(VnlContext *c)
{
    // Inside a DO loop the loop's cells would stand where the way back is
    // expected: refused.
    for (int i = c->controlDepth - 1; i >= 0 && c->controlStack[i] != kColon; --i)
        if (c->controlStack[i] == kDo) {
            VnlError(c, 2112);
            return;
        }
    // Room for the longest form: (FRAME), its negated size and the closing zero.
    VnlCheckRoom(c, 3);
    if (c->frameSize != 0) {
        VnlCompileWord(c, "(FRAME)");
        VnlCompileCell(c, -c->frameSize);
    }
    VnlCompileCell(c, 0);
}
