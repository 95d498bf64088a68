// The stack primitives: the data stack of typed items (a float is two
// cells, marked by type byte 1 on its upper cell), the return stack and the
// control-flow stack of plain cells. The last cell of each is never used.
#include "vnl/vnl_internal.h"

#include "core/saturate.h"

#include <cstring>

namespace {

// Bits 0 to 31 of the double go to the low cell and bits 32 to 63 to the high one: 1.0, which is
// 0x3FF0000000000000, gives 0 and 0x3FF00000.
void SplitDouble(double value, VnlCell *low, VnlCell *high)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    *low = static_cast<VnlCell>(bits & 0xffffffffu);
    *high = static_cast<VnlCell>(bits >> 32);
}

double JoinDouble(VnlCell low, VnlCell high)
{
    // The mask keeps set upper bits of the low cell out of the high half.
    uint64_t bits = (static_cast<uint64_t>(high) << 32) | (static_cast<uint64_t>(low) & 0xffffffffu);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

void VnlPushIntSlow(VnlContext *c, int64_t value)
{
    if (c->dataDepth < c->dataSize - 1) {
        c->typeBytes[c->dataDepth] = 0;
        c->dataStack[c->dataDepth++] = static_cast<VnlCell>(value);
    } else {
        VnlError(c, 2128);
    }
}

void VnlPushFloat(VnlContext *c, double value)
{
    // Both cells must fit or neither is written: with a dataSize of 10 a float still goes in at
    // depth 7, but at depth 8 only an integer does.
    if (c->dataDepth + 2 <= c->dataSize - 1) {
        SplitDouble(value, &c->dataStack[c->dataDepth], &c->dataStack[c->dataDepth + 1]);
        // Pops leave the type bytes behind, so a 1 from an earlier float has to be cleared here.
        c->typeBytes[c->dataDepth] = 0;
        c->typeBytes[c->dataDepth + 1] = 1;
        c->dataDepth += 2;
    } else {
        VnlError(c, 2128);
    }
}

int64_t VnlPopIntSlow(VnlContext *c)
{
    if (c->dataDepth <= 0) {
        VnlError(c, 2130);
        return 0;
    }
    // The depth test keeps a marked cell at the very bottom from being taken for the upper half of
    // a float starting at index -1.
    if (c->typeBytes[c->dataDepth - 1] == 1 && c->dataDepth >= 2) {
        c->dataDepth -= 2;
        return Trunc64(JoinDouble(c->dataStack[c->dataDepth], c->dataStack[c->dataDepth + 1]));
    }
    return c->dataStack[--c->dataDepth];
}

// An integer on top takes one cell and is converted, so 7 comes back as 7.0.
double VnlPopFloat(VnlContext *c)
{
    if (c->dataDepth <= 0) {
        VnlError(c, 2130);
        return 0.0;
    }
    if (c->typeBytes[c->dataDepth - 1] == 1 && c->dataDepth >= 2) {
        c->dataDepth -= 2;
        return JoinDouble(c->dataStack[c->dataDepth], c->dataStack[c->dataDepth + 1]);
    }
    return static_cast<double>(c->dataStack[--c->dataDepth]);
}

// The former top lands in items[0]. If the stack runs out and VnlError returns, the remaining
// entries become integer 0.
void VnlPopItems(VnlContext *c, VnlItem *items, int n)
{
    for (int k = 0; k < n; ++k) {
        if (c->dataDepth <= 0) {
            VnlError(c, 2130);
            items[k].type = 0;
            items[k].i = 0;
            continue;
        }
        if (VnlTopIsFloat(c)) {
            items[k].type = 1;
            items[k].f = VnlPopFloat(c);
        } else {
            items[k].type = 0;
            items[k].i = VnlPopInt(c);
        }
    }
}

void VnlPushItem(VnlContext *c, const VnlItem &item)
{
    if (item.type == 1)
        VnlPushFloat(c, item.f);
    else
        VnlPushInt(c, item.i);
}

int VnlItemCount(const VnlContext *c)
{
    int items = 0;
    // The walk starts at the top because the mark is on a float's upper cell: an integer below a
    // float has type bytes 0, 0, 1, so d goes 3, 1, 0 and the count is 2.
    for (int d = c->dataDepth; d > 0; ++items)
        d -= (c->typeBytes[d - 1] == 1 && d >= 2) ? 2 : 1;
    return items;
}

void VnlRPush(VnlContext *c, VnlCell cell)
{
    if (c->returnDepth < c->returnSize - 1)
        c->returnStack[c->returnDepth++] = cell;
    else
        VnlError(c, 2124);
}

VnlCell VnlRPop(VnlContext *c)
{
    if (c->returnDepth <= 0) {
        VnlError(c, 2126);
        return 0;
    }
    return c->returnStack[--c->returnDepth];
}

void VnlCPush(VnlContext *c, VnlCell tag)
{
    // A full stack drops the tag and keeps its depth.
    if (c->controlDepth < c->controlSize - 1)
        c->controlStack[c->controlDepth++] = tag;
    else
        VnlError(c, 2132);
}

VnlCell VnlCPop(VnlContext *c)
{
    if (c->controlDepth <= 0) {
        VnlError(c, 2134);
        return 0;
    }
    return c->controlStack[--c->controlDepth];
}
