// Stack words. They move whole items, so a float stays one item; PICK and
// ROLL count items, stepping over two cells for a float.
#include "vnl/vnl_internal.h"

#include <cstring>

namespace {

// The cell index where the n-th item from the top starts (1 = top), or -1.
int ItemStart(const VnlContext *c, int64_t n)
{
    // An item takes at least one cell, so a count above the cell depth cannot be met.
    if (n < 1 || n > c->dataDepth)
        return -1;
    int d = c->dataDepth;
    for (int64_t k = 0; k < n; ++k) {
        // Floats leave fewer items than cells, so the cells can run out here: for an int under a
        // float (three cells), n = 1 gives 1, n = 2 gives 0, n = 3 gives -1.
        if (d <= 0)
            return -1;
        d -= (c->typeBytes[d - 1] == 1 && d >= 2) ? 2 : 1;
    }
    return d;
}

}  // namespace

void VnlDupWord(VnlContext *c)
{
    VnlItem a;
    VnlPopItems(c, &a, 1);
    VnlPushItem(c, a);
    VnlPushItem(c, a);
}

void VnlQDupWord(VnlContext *c)
{
    VnlItem a;
    VnlPopItems(c, &a, 1);
    VnlPushItem(c, a);
    // Tested by type: both 0.0 and -0.0 count as zero, while a NaN is duplicated.
    if (a.type == 1 ? a.f != 0.0 : a.i != 0)
        VnlPushItem(c, a);
}

void VnlSwapWord(VnlContext *c)
{
    VnlItem it[2];
    VnlPopItems(c, it, 2);
    // Items come off top first, so pushing it[0] first leaves the old second item on top.
    VnlPushItem(c, it[0]);
    VnlPushItem(c, it[1]);
}

void VnlDropWord(VnlContext *c)
{
    VnlItem a;
    VnlPopItems(c, &a, 1);
}

void VnlOverWord(VnlContext *c)
{
    VnlItem it[2];  // b, a
    VnlPopItems(c, it, 2);
    VnlPushItem(c, it[1]);
    VnlPushItem(c, it[0]);
    VnlPushItem(c, it[1]);
}

void VnlRotWord(VnlContext *c)
{
    VnlItem it[3];  // c, b, a
    VnlPopItems(c, it, 3);
    VnlPushItem(c, it[1]);
    VnlPushItem(c, it[0]);
    VnlPushItem(c, it[2]);
}

// Counted before the push, so the result does not include itself.
void VnlDepthWord(VnlContext *c) { VnlPushInt(c, VnlItemCount(c)); }
void VnlRDepthWord(VnlContext *c) { VnlPushInt(c, c->returnDepth); }

void VnlPickWord(VnlContext *c)
{
    int64_t n = VnlPopInt(c);
    int start = ItemStart(c, n);
    if (start < 0) {
        VnlError(c, 2130);
        return;
    }
    // An item ends where the one above it starts. For n = 1 nothing lies above and ItemStart
    // returns -1, so the depth replaces it.
    int end = ItemStart(c, n - 1 > 0 ? n - 1 : 0);
    if (n == 1)
        end = c->dataDepth;
    int cells = end - start;
    if (c->dataDepth + cells > c->dataSize - 1) {
        VnlError(c, 2128);
        return;
    }
    std::memcpy(&c->dataStack[c->dataDepth], &c->dataStack[start], static_cast<size_t>(cells) * sizeof(VnlCell));
    std::memcpy(&c->typeBytes[c->dataDepth], &c->typeBytes[start], static_cast<size_t>(cells));
    c->dataDepth += cells;
}

void VnlRollWord(VnlContext *c)
{
    int64_t n = VnlPopInt(c);
    int start = ItemStart(c, n);
    if (start < 0) {
        VnlError(c, 2130);
        return;
    }
    int end = n == 1 ? c->dataDepth : ItemStart(c, n - 1);
    int cells = end - start;
    // Two cells are enough, as ItemStart steps over at most two per item.
    VnlCell saved[2];
    uint8_t savedTypes[2];
    std::memcpy(saved, &c->dataStack[start], static_cast<size_t>(cells) * sizeof(VnlCell));
    std::memcpy(savedTypes, &c->typeBytes[start], static_cast<size_t>(cells));
    int above = c->dataDepth - end;
    // The ranges overlap when more cells lie above than the item holds, hence memmove.
    std::memmove(&c->dataStack[start], &c->dataStack[end], static_cast<size_t>(above) * sizeof(VnlCell));
    std::memmove(&c->typeBytes[start], &c->typeBytes[end], static_cast<size_t>(above));
    // For int, float, int and n = 3: start 0, end 1, above 3, so the saved cell lands at index 3
    // and the depth stays 4.
    std::memcpy(&c->dataStack[start + above], saved, static_cast<size_t>(cells) * sizeof(VnlCell));
    std::memcpy(&c->typeBytes[start + above], savedTypes, static_cast<size_t>(cells));
}

void VnlS0Word(VnlContext *c) { VnlPushInt(c, reinterpret_cast<VnlCell>(c->dataStack)); }
void VnlR0Word(VnlContext *c) { VnlPushInt(c, reinterpret_cast<VnlCell>(c->returnStack)); }

void VnlToRWord(VnlContext *c) { VnlRPush(c, VnlPopInt(c)); }
void VnlRFromWord(VnlContext *c) { VnlPushInt(c, VnlRPop(c)); }
