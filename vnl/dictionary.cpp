// The dictionary: headers at HERE, the sorted name index (equal names in
// definition order, so the newest is found), room checks before every
// write, registration of the built-in table and FORGET's removal.
#include "vnl/vnl_internal.h"

#include <cstring>

namespace {

// Keeps words in one upward-growing array of cells and finds them by name. A new header is written
// at `here`, chained to the previous newest word, marked in the code-field bitmap and then entered
// in the index by binary search. A failed search yields the insertion position, so lookup and
// indexing share one routine. Forgetting moves `here` back to a word's header, so that word and
// the later ones go together, and bitmap, chain and index are cut to match. The chain also tells
// the room query where an object ends.
const char *NameOf(const VnlWordHeader *h) { return h->name; }

int Compare(const char *a, const char *b)
{
    return std::strcmp(a, b);  // byte order, case matters
}

// Cuts a long name to kVnlNameLength characters. Stored and wanted names pass through the same
// cut, so names that differ only beyond it count as equal.
void CopyName(char *out, const char *name)
{
    size_t n = std::strlen(name);
    if (n > kVnlNameLength)
        n = kVnlNameLength;
    std::memcpy(out, name, n);
    std::memset(out + n, 0, 15 - n);
}

VnlCell *DictionaryEnd(VnlContext *c) { return c->dictionary + c->dictionarySize; }

// Marks the code field of the header at `h`, or clears every mark from
// cell `from` on.
void MarkCodeField(VnlContext *c, VnlWordHeader *h)
{
    // One bit per cell: cell 19 is bit 3 of byte 2.
    const auto cell = static_cast<size_t>(reinterpret_cast<VnlCell *>(&h->code) - c->dictionary);
    c->codeFields[cell / 8] = static_cast<uint8_t>(c->codeFields[cell / 8] | 1u << (cell % 8));
}

void ClearCodeFields(VnlContext *c, size_t from)
{
    // Goes bit by bit because `from` may lie inside a byte whose lower bits belong to words that
    // stay.
    for (size_t cell = from; cell < static_cast<size_t>(c->dictionarySize); ++cell)
        c->codeFields[cell / 8] = static_cast<uint8_t>(c->codeFields[cell / 8] & ~(1u << (cell % 8)));
}

}  // namespace

void VnlCheckRoom(VnlContext *c, int cells)
{
    // The last dictionary cell is never used.
    if (cells < 0 || c->here + cells > DictionaryEnd(c) - 1)
        VnlError(c, 2100);
}

void VnlCompileCell(VnlContext *c, VnlCell cell)
{
    if (c->here + 1 > DictionaryEnd(c) - 1) {
        VnlError(c, 2100);
        return;
    }
    *c->here++ = cell;
}

int VnlFindWord(VnlContext *c, const char *wanted, VnlCell *xt, int *flag, int *position)
{
    char name[16];
    CopyName(name, wanted);
    int lo = 0, hi = c->indexCount - 1, mid = 0, last = 0;
    while (lo <= hi) {
        mid = (lo + hi) / 2;
        last = Compare(name, c->nameIndex[mid].name);
        if (last == 0) {
            // Among equal names the search may land on any, so it moves to the last, which is the
            // newest definition.
            while (mid < c->indexCount - 1 && Compare(name, c->nameIndex[mid + 1].name) == 0)
                ++mid;
            VnlWordHeader *h = c->nameIndex[mid].header;
            if (xt)
                *xt = VnlXtOf(h);
            if (flag)
                *flag = h->flag;
            if (position)
                *position = mid;
            return 1;
        }
        if (last > 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // On a miss this is where the name would be inserted. With a, c, e in the index, d is compared
    // with c and then e, and ends at 2; f ends at 3. An empty index gives 0.
    if (position)
        *position = (c->indexCount > 0 && last > 0) ? mid + 1 : mid;
    return 0;
}

// Enters `latest`, whose name must already be written. A name that exists goes one past its newest
// equal, which is what keeps definition order among duplicates.
void VnlIndexWord(VnlContext *c)
{
    int position = 0;
    if (VnlFindWord(c, NameOf(c->latest), nullptr, nullptr, &position))
        ++position;
    std::memmove(&c->nameIndex[position + 1], &c->nameIndex[position],
                 static_cast<size_t>(c->indexCount - position) * sizeof(VnlIndexEntry));
    c->nameIndex[position] = {c->latest->name, c->latest};
    ++c->indexCount;
}

void VnlNewHeader(VnlContext *c, const char *name)
{
    VnlCheckRoom(c, kVnlHeaderCells);
    if (c->here + kVnlHeaderCells > DictionaryEnd(c) - 1)
        return;  // reported; nothing is written
    c->previousLatest = c->latest;
    auto *h = reinterpret_cast<VnlWordHeader *>(c->here);
    h->flag = 0;
    CopyName(h->name, name);
    h->link = c->previousLatest;
    // Empty until the definer fills it: `here` is left on this cell, so the next VnlCompileCell
    // writes the code field.
    h->code = nullptr;
    c->latest = h;
    MarkCodeField(c, h);
    VnlIndexWord(c);
    c->here += kVnlHeaderCells - 1;  // on the code field
}

int VnlRegisterWords(VnlContext *c)
{
    // Room for the whole table is tested once, before the first write, so a failure leaves the
    // dictionary untouched.
    int cells = kVnlBuiltinWordCount * kVnlHeaderCells;
    if (c->here + cells > DictionaryEnd(c) - 1)
        return 0;
    for (int i = 0; i < kVnlBuiltinWordCount; ++i) {
        const VnlBuiltinWord &b = kVnlBuiltinWords[i];
        c->previousLatest = c->latest;
        auto *h = reinterpret_cast<VnlWordHeader *>(c->here);
        h->flag = static_cast<uint8_t>(b.flag);
        CopyName(h->name, b.name);
        h->link = c->previousLatest;
        h->code = b.handler;
        c->latest = h;
        MarkCodeField(c, h);
        VnlIndexWord(c);
        // A full header, unlike VnlNewHeader, because the code field is already filled.
        c->here += kVnlHeaderCells;
    }
    return 1;
}

void VnlForget(VnlContext *c, const char *name)
{
    VnlCell xt;
    if (!VnlFindWord(c, name, &xt, nullptr, nullptr)) {
        VnlError(c, 2122, name);
        return;
    }
    VnlForgetFrom(c, VnlHeaderOfXt(xt));
}

void VnlForgetFrom(VnlContext *c, VnlWordHeader *h)
{
    c->here = reinterpret_cast<VnlCell *>(h);
    c->latest = h->link;
    ClearCodeFields(c, static_cast<size_t>(c->here - c->dictionary));
    int kept = 0;
    // Addresses rise in definition order, so a header below the new `here` is older and stays.
    // Compacting in place keeps the entries sorted.
    for (int i = 0; i < c->indexCount; ++i)
        if (reinterpret_cast<VnlCell *>(c->nameIndex[i].header) < c->here)
            c->nameIndex[kept++] = c->nameIndex[i];
    c->indexCount = kept;
}

void VnlForgetWord(VnlContext *c)
{
    char name[kVnlStringLength + 1];
    if (VnlNextName(c, name, sizeof name, 0))
        VnlForget(c, name);
}

void VnlCompileWord(VnlContext *c, const char *name)
{
    VnlCell xt;
    if (!VnlFindWord(c, name, &xt, nullptr, nullptr)) {
        VnlError(c, 2108);
        return;
    }
    VnlCompileCell(c, xt);
}

// Gives the number of bytes that may be written from `address` on, trying the dictionary, the
// locals, the slot texts and finally VnlBlockRoom.
size_t VnlRoomAt(VnlContext *c, VnlCell address)
{
    auto *p = reinterpret_cast<uint8_t *>(address);
    auto *dict = reinterpret_cast<uint8_t *>(c->dictionary);
    auto *here = reinterpret_cast<uint8_t *>(c->here);
    if (p >= dict && p < reinterpret_cast<uint8_t *>(DictionaryEnd(c))) {
        if (p >= here)
            return static_cast<size_t>(reinterpret_cast<uint8_t *>(DictionaryEnd(c) - 1) - p);
        // The object ends where the next newer header starts.
        uint8_t *end = here;
        // Walks from the newest word down. With headers at byte offsets 0, 80 and 200, offset 150
        // passes the header at 200, which becomes the end, and stops at 80: 50 bytes remain if 150
        // lies in the body.
        for (VnlWordHeader *h = c->latest; h; h = h->link) {
            auto *start = reinterpret_cast<uint8_t *>(h);
            if (start <= p) {
                if (p < reinterpret_cast<uint8_t *>(VnlBodyOf(h)))
                    return 0;  // a header is never written through a text
                return static_cast<size_t>(end - p);
            }
            end = start;
        }
        return 0;
    }
    if (p >= c->localsArea && p < c->localsArea + c->frameLimit)
        return static_cast<size_t>(c->localsArea + c->frameLimit - p);
    for (int i = 0; i < c->slotCount; ++i) {
        auto *s = reinterpret_cast<uint8_t *>(c->slotTexts[i]);
        if (s && p >= s && p < s + c->slotSizes[i])
            return static_cast<size_t>(s + c->slotSizes[i] - p);
    }
    return VnlBlockRoom(address);
}
