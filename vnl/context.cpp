// VnlCreate and VnlFree: a context and all its parts, allocated in one
// fixed order and released in the reverse one.
#include "vnl/vnl_internal.h"

#include "core/checked_alloc.h"
#include "vnl/tool_windows.h"

namespace {

// Builds a context of the requested sizes and takes it down again. One table pairs buffer pointers
// in the context with their byte sizes, and both directions walk it. The sizes are stored in the
// context first, because the table is worked out from them on creation and again on release. A
// failed allocation or word registration gives back the parts and the context itself, so the
// caller gets a finished context or null.
constexpr const char *kModule = "vnl\\context";

struct Part {
    void **slot;
    size_t size;
};

// The parts of a context in allocation order.
int Parts(VnlContext *c, Part *parts, size_t indexEntries)
{
    // Widened before multiplying, so the byte counts are not computed in int. These size fields
    // must keep their values while the context lives, since VnFree is given sizes recomputed from
    // them.
    size_t d = static_cast<size_t>(c->dataSize), r = static_cast<size_t>(c->returnSize),
           k = static_cast<size_t>(c->controlSize), n = static_cast<size_t>(c->dictionarySize),
           s = static_cast<size_t>(c->slotCount);
    int i = 0;
    parts[i++] = {reinterpret_cast<void **>(&c->dataStack), d * sizeof(VnlCell)};
    parts[i++] = {reinterpret_cast<void **>(&c->returnStack), r * sizeof(VnlCell)};
    parts[i++] = {reinterpret_cast<void **>(&c->controlStack), k * sizeof(VnlCell)};
    parts[i++] = {reinterpret_cast<void **>(&c->typeBytes), d};
    parts[i++] = {reinterpret_cast<void **>(&c->dictionary), n * sizeof(VnlCell)};
    parts[i++] = {reinterpret_cast<void **>(&c->slotTexts), s * sizeof(char *)};
    parts[i++] = {reinterpret_cast<void **>(&c->slotSizes), s * sizeof(size_t)};
    parts[i++] = {reinterpret_cast<void **>(&c->localsArea), d * sizeof(VnlCell)};
    parts[i++] = {reinterpret_cast<void **>(&c->nameIndex), indexEntries * sizeof(VnlIndexEntry)};
    return i;
}

// Every word takes at least a header's cells, so the index fills no sooner
// than the dictionary.
size_t IndexEntries(const VnlContext *c)
{
    return static_cast<size_t>(c->dictionarySize) / kVnlHeaderCells + 1;
}

// Frees the parts below index `upTo`. When part 3 cannot be allocated, the call with 3 frees parts
// 2, 1 and 0 and leaves the slots from 3 on alone.
void FreeParts(VnlContext *c, int upTo)
{
    // Parts writes nine entries. A new part needs this array, the one in VnlCreate and the count
    // in VnlFree raised together.
    Part parts[9];
    Parts(c, parts, IndexEntries(c));
    for (int i = upTo - 1; i >= 0; --i)
        if (*parts[i].slot) {
            VnFree(kModule, __LINE__, *parts[i].slot, parts[i].size);
            *parts[i].slot = nullptr;
        }
}

}  // namespace

VnlContext *VnlCreate(int dataSize, int returnSize, int controlSize, int dictionarySize, int slotCount)
{
    if (dataSize < 1 || returnSize < 1 || controlSize < 1 || dictionarySize < 1 || slotCount < 1)
        return nullptr;
    auto *c = static_cast<VnlContext *>(CheckedAlloc(kModule, __LINE__, sizeof(VnlContext), 1));
    if (!c)
        return nullptr;
    c->dataSize = dataSize;
    c->returnSize = returnSize;
    c->controlSize = controlSize;
    c->dictionarySize = dictionarySize;
    c->slotCount = slotCount;
    Part parts[9];
    int count = Parts(c, parts, IndexEntries(c));
    for (int i = 0; i < count; ++i) {
        *parts[i].slot = CheckedAlloc(kModule, __LINE__, parts[i].size, 1);
        if (!*parts[i].slot) {
            FreeParts(c, i);
            VnFree(kModule, __LINE__, c, sizeof(VnlContext));
            return nullptr;
        }
    }
    UiInitList(c);
    VnNewList(&c->errorHandlers);
    VnNewList(&c->tokenQueue);
    VnNewList(&c->locals);
    // In bytes, matching the size of localsArea: 100 cells of 8 bytes would give 800.
    c->frameLimit = dataSize * static_cast<int>(sizeof(VnlCell));
    // Must be set before VnlRegisterWords, which writes its first header at `here` and links it to
    // `latest`; the null ends the chain.
    c->latest = nullptr;
    c->here = c->dictionary;
    if (!VnlRegisterWords(c)) {
        FreeParts(c, count);
        VnFree(kModule, __LINE__, c, sizeof(VnlContext));
        return nullptr;
    }
    return c;
}

void VnlFree(VnlContext *c)
{
    if (!c)
        return;
    UiFreeAll(c);
    // The texts go before FreeParts, which releases the two arrays this loop reads.
    for (int i = 0; i < c->slotCount; ++i)
        if (c->slotTexts[i])
            VnFree(kModule, __LINE__, c->slotTexts[i], c->slotSizes[i]);
    FreeParts(c, 9);
    VnlFreeTokens(c);
    VnlFreeLocals(c);
    while (VnNode *n = VnRemHead(&c->errorHandlers))
        VnFree(kModule, __LINE__, n, sizeof(VnlErrorHandler));
    VnFree(kModule, __LINE__, c, sizeof(VnlContext));
}
