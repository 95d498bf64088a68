// Printing and listing words. Each text goes to the status line (standard
// output without a window); every call replaces the text shown before.
#include "vnl/vnl_internal.h"

#include "stand/status_line.h"

#include <cstring>

void VnlDotWord(VnlContext *c) { StatusPrintf("%ld ", static_cast<long>(VnlPopInt(c))); }
void VnlFDotWord(VnlContext *c) { StatusPrintf("%lf ", VnlPopFloat(c)); }
void VnlHDotWord(VnlContext *c) { StatusPrintf("%lx ", static_cast<unsigned long>(VnlPopInt(c))); }
void VnlODotWord(VnlContext *c) { StatusPrintf("%lo ", static_cast<unsigned long>(VnlPopInt(c))); }

void VnlBDotWord(VnlContext *c)
{
    // The 32 low bits, most significant first, as the design shows them.
    auto n = static_cast<uint32_t>(VnlPopInt(c));
    char bits[33];
    for (int i = 0; i < 32; ++i)
        bits[i] = (n >> (31 - i)) & 1 ? '1' : '0';
    bits[32] = '\0';
    StatusPrintf("%s", bits);
}

void VnlEmitWord(VnlContext *c) { StatusPrintf("%c", static_cast<int>(VnlPopInt(c))); }

void VnlVDotWord(VnlContext *c)
{
    double z = VnlPopFloat(c), y = VnlPopFloat(c), x = VnlPopFloat(c);
    StatusPrintf("%lf ", x);
    StatusPrintf("%lf ", y);
    StatusPrintf("%lf ", z);
}

void VnlDotSWord(VnlContext *c)
{
    for (int d = c->dataDepth; d > 0;) {
        if (c->typeBytes[d - 1] == 1 && d >= 2) {
            int saved = c->dataDepth;
            c->dataDepth = d;
            double f = VnlPopFloat(c);
            c->dataDepth = saved;
            StatusPrintf("%lf\r\n", f);
            d -= 2;
        } else {
            StatusPrintf("%ld\r\n", static_cast<long>(c->dataStack[d - 1]));
            d -= 1;
        }
    }
}

void VnlVListWord(VnlContext *c)
{
    for (VnlWordHeader *h = c->latest; h; h = h->link)
        StatusPrintf("%s\r\n ", h->name);
}

// Cells are shown up to the end of the object the address lies in when the
// interpreter owns it; elsewhere up to the first cell that cannot be read.
void VnlDumpWord(VnlContext *c)
{
    int64_t n = VnlPopInt(c);
    VnlCell a = VnlPopInt(c);
    VnlCheckAddress(c, a);
    if (a < 65536 || n <= 0)
        return;
    const auto *dictionaryEnd = reinterpret_cast<const uint8_t *>(c->dictionary + c->dictionarySize);
    const auto *p = reinterpret_cast<const uint8_t *>(a);
    size_t room = VnlRoomAt(c, a);
    if (room == 0 && p >= reinterpret_cast<const uint8_t *>(c->dictionary) && p < dictionaryEnd)
        room = static_cast<size_t>(dictionaryEnd - p);  // from a header, to the dictionary's end
    if (room != SIZE_MAX && static_cast<uint64_t>(n) > room / 8)
        n = static_cast<int64_t>(room / 8);
    for (int64_t i = 0; i < n; ++i) {
        VnlCell cell;
        if (!VnlReadAt(c, a + i * 8, &cell, sizeof cell))
            return;
        StatusPrintf("%p: %p %ld\r\n", reinterpret_cast<const void *>(a + i * 8),
                     reinterpret_cast<const void *>(cell), static_cast<long>(cell));
    }
}
