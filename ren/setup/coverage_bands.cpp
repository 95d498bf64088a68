// Band coverage: the band height chosen so that every band mask fits the
// memory budget at once (and no higher than a picture needs), the masks of nodes (CSG levels combined) and
// groups recomputed for every band, the group hierarchy over the sorted
// outlined items, and the band coverage of the whole grid.
#include "ren/setup/coverage_mask.h"

#include "core/host.h"
#include "ren/render_abort.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/item_lists.h"
#include "ren/setup/screen_outline.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

uint8_t g_pollCounter = 0;

// What the band masks of one picture take at most when the budget allows
// more, and the band height below which that is not pursued.
constexpr uint64_t kWantedBandMaskBytes = 32u << 20;
constexpr uint64_t kMinWantedBand = 4;

size_t BandMaskBytes(const RenderContext *context) { return static_cast<size_t>(context->maskBytesPerBand); }

// Every outline of the nodes and their members, main outlines first.
template <class Fn>
bool ForEachOutline(RenderNode *list, Fn fn)
{
    for (RenderNode *node = list; node; node = node->next) {
        if (node->outline && !fn(node->outline))
            return false;
        for (ScreenOutline *o = node->outlines; o; o = o->next)
            if (!fn(o))
                return false;
        if (!ForEachOutline(node->members, fn))
            return false;
    }
    return true;
}

// Every group below and including the first, children before their group.
// The groups of one level are chained through next across all parents, so
// a group's children are its first child and the count - 1 after it.
template <class Fn>
bool ForEachGroupBelow(GroupNode *group, Fn fn)
{
    if (!group->itemChildren) {
        auto *child = static_cast<GroupNode *>(group->firstChild);
        for (int i = 0; i < group->count && child; ++i, child = child->next)
            if (!ForEachGroupBelow(child, fn))
                return false;
    }
    return fn(group);
}

template <class Fn>
bool ForEachGroup(GroupNode *root, Fn fn)
{
    return !root || ForEachGroupBelow(root, fn);
}

bool IsLevel(const RenderNode *node) { return node->kind == 1 || node->kind == 2; }

// ANDs the mask with every outline mask of the node's objects (levels
// descended; off-screen and inverted nodes bound nothing).
void AndOutlines(RenderContext *context, uint8_t *mask, RenderNode *node)
{
    if (node->screenClass == SCREEN_OFF || (node->flags & NODE_INVERTED))
        return;
    if (KindOf(node) == NodeKind::Union && node->outline) {
        // A union with an outline of its own covers the OR of its members.
        if (node->outline->mask)
            BitsAnd(node->outline->mask, mask, BandMaskBytes(context));
        return;
    }
    if (IsLevel(node)) {
        for (RenderNode *m = node->members; m; m = m->next)
            AndOutlines(context, mask, m);
        return;
    }
    if (node->screenClass == SCREEN_OUTLINED && node->outline && node->outline->mask)
        BitsAnd(node->outline->mask, mask, BandMaskBytes(context));
    for (ScreenOutline *o = node->outlines; o; o = o->next)
        if (o->mask)
            BitsAnd(o->mask, mask, BandMaskBytes(context));
}

// The node's band mask (null when it has none); 0 in *ok on abort.
uint8_t *NodeMask(RenderContext *context, RenderNode *node, bool *ok)
{
    if (node->screenClass == SCREEN_OFF)
        return nullptr;
    const NodeKind kind = KindOf(node);
    uint8_t *mask = nullptr;
    if (kind == NodeKind::Union) {
        uint8_t *own = node->outline ? node->outline->mask : nullptr;
        bool first = true;
        for (RenderNode *m = node->members; m; m = m->next) {
            uint8_t *memberMask = NodeMask(context, m, ok);
            if (!*ok)
                return nullptr;
            if (own && memberMask && m->screenClass != SCREEN_OFF) {
                if (first)
                    BitsCopy(own, memberMask, BandMaskBytes(context));
                else
                    BitsOr(memberMask, own, BandMaskBytes(context));
                first = false;
            }
        }
        if (own && first)
            std::memset(own, 0, BandMaskBytes(context));
        mask = own;
    } else if (kind == NodeKind::Intersection) {
        // Every member's mask is reduced to where all the others can be too;
        // the level's mask is the last member's.
        uint8_t *lastMask = nullptr;
        for (RenderNode *m = node->members; m; m = m->next) {
            lastMask = NodeMask(context, m, ok);
            if (!*ok)
                return nullptr;
        }
        for (RenderNode *m = node->members; m; m = m->next) {
            uint8_t *memberMask = m->outline ? m->outline->mask : nullptr;
            if (!memberMask || (m->flags & NODE_INVERTED))
                continue;
            for (RenderNode *other = node->members; other; other = other->next)
                if (other != m)
                    AndOutlines(context, memberMask, other);
        }
        mask = lastMask;
    } else {
        for (ScreenOutline *o = node->outlines; o; o = o->next)
            if (!FillObjectCoverage(context, o)) {
                *ok = false;
                return nullptr;
            }
        if (node->screenClass == SCREEN_OUTLINED && node->outline) {
            if (!FillObjectCoverage(context, node->outline)) {
                *ok = false;
                return nullptr;
            }
            mask = node->outline->mask;
        }
    }
    return (node->flags & NODE_INVERTED) ? nullptr : mask;
}

// The children of a group: the first and the count - 1 after it.
template <class T>
T *Advance(T *start, int n)
{
    for (int i = 0; i < n && start; ++i)
        start = reinterpret_cast<T *>(reinterpret_cast<RenderItemLink *>(start)->next);
    return start;
}

GroupNode *GroupLevel(RenderContext *context, void *first, bool items, int hierarchy)
{
    GroupNode *head = nullptr, *tail = nullptr;
    void *at = first;
    while (at) {
        int available = 0;
        for (void *p = at; p && available < 10;
             p = items ? static_cast<void *>(reinterpret_cast<RenderItemLink *>(p)->next)
                       : static_cast<void *>(static_cast<GroupNode *>(p)->next))
            ++available;
        // Runs of 5; a final run shorter than 5 joins the group before it.
        const int take = available < 10 ? available : 5;
        GroupNode *group = NewGroupNode(context, hierarchy);
        if (!group)
            return nullptr;
        group->firstChild = at;
        group->itemChildren = items ? 1 : 0;
        group->count = static_cast<uint16_t>(take);
        if (!head)
            head = group;
        else
            tail->next = group;
        tail = group;
        for (int i = 0; i < take && at; ++i)
            at = items ? static_cast<void *>(reinterpret_cast<RenderItemLink *>(at)->next)
                       : static_cast<void *>(static_cast<GroupNode *>(at)->next);
    }
    return head;
}

}  // namespace

int CountedAbortPoll(RenderContext *context)
{
    const bool poll = g_pollCounter == 0;
    ++g_pollCounter;
    return poll ? RenderSetupAborted(context) : 0;
}

int AllocCoverageMask(RenderContext *context)
{
    auto *mask = PoolNew<CoverageMask>(context, &context->mainPool);
    if (!mask)
        return 0;
    InitCoverageMask(mask, 1, context->gridW, context->gridH);
    const size_t bytes = static_cast<size_t>(mask->rowBytes) * static_cast<size_t>(mask->height);
    mask->buffer = static_cast<uint8_t *>(BudgetAlloc(context, bytes));
    if (!mask->buffer)
        return 0;
    mask->bandStart = mask->buffer;
    context->bandMask = mask;
    return 1;
}

void FreeCoverageMask(RenderContext *context)
{
    CoverageMask *mask = context->bandMask;
    if (mask && mask->buffer) {
        BudgetFree(context, mask->buffer, static_cast<size_t>(mask->rowBytes) * static_cast<size_t>(mask->height));
        mask->buffer = nullptr;
    }
    context->bandMask = nullptr;
}

int AllocMaskBands(RenderContext *context)
{
    if (!context->bandMask && !AllocCoverageMask(context))
        return 0;
    const uint64_t W = static_cast<uint64_t>(context->gridW), H = static_cast<uint64_t>(context->gridH);
    const uint64_t m = static_cast<uint64_t>(context->maskCount > 0 ? context->maskCount : 0);
    if (context->settings.memoryBudget <= 0 || H == 0)
        return 0;
    // Every band count needs one mask per group and per outline: count them
    // once, so that a band height that cannot fit is passed over without
    // allocating anything.
    uint64_t masks = 0;
    ForEachGroup(context->groupRoot, [&](GroupNode *) { return ++masks, true; });
    ForEachOutline(context->tree, [&](ScreenOutline *) { return ++masks, true; });
    const uint64_t B = static_cast<uint64_t>(context->settings.memoryBudget);
    uint64_t b = W * (m + 1) * H / B / 8 + 1;
    uint64_t bound = H + 4;
    const uint64_t rowBytes = static_cast<uint64_t>(context->bandMask->rowBytes);
    // The budget is a ceiling, not a target: every band is traced with the
    // same masks whatever its height, so bands are only as high as keeps
    // the masks of many outlines to what a picture needs, and not lower
    // than kMinWantedBand rows, below which moving the band costs more
    // than the memory saves.
    const uint64_t wanted = masks * rowBytes * H / kWantedBandMaskBytes + 1;
    b = std::max(b, std::min(wanted, H / kMinWantedBand));
    for (;; ++b) {
        const uint64_t h = (H / b / 2) * 2;
        // A grid of one row is one band of the least even height, two.
        if (h == 0 && (H != 1 || b != 1))
            return 0;
        const uint64_t band = b * h != H ? h + 2 : h;
        if (band >= bound)
            continue;
        const uint64_t bytes = rowBytes * band;
        if (bytes > static_cast<uint64_t>(INT32_MAX))
            continue;
        const int32_t left = context->settings.memoryBudget;
        const uint64_t budget = static_cast<uint64_t>(left > 0 ? left : 0);
        if (masks != 0 && bytes * masks > budget) {
            bound = band;
            continue;
        }
        context->maskBytesPerBand = static_cast<int32_t>(bytes);
        bool fits = ForEachGroup(context->groupRoot, [&](GroupNode *g) {
            return (g->map = BudgetAlloc(context, bytes)) != nullptr;
        });
        fits = fits && ForEachOutline(context->tree, [&](ScreenOutline *o) {
                   return (o->mask = static_cast<uint8_t *>(BudgetAlloc(context, bytes))) != nullptr;
               });
        if (fits) {
            context->bandHeight = static_cast<int16_t>(band);
            return static_cast<int>(band);
        }
        // The system itself ran short: give back what this round took.
        FreeMaskBands(context);
        bound = band;
    }
}

void FreeMaskBands(RenderContext *context)
{
    const size_t bytes = BandMaskBytes(context);
    ForEachGroup(context->groupRoot, [&](GroupNode *g) {
        BudgetFree(context, g->map, bytes);
        g->map = nullptr;
        return true;
    });
    ForEachOutline(context->tree, [&](ScreenOutline *o) {
        BudgetFree(context, o->mask, bytes);
        o->mask = nullptr;
        return true;
    });
}

void GetTreeScreenBounds(const RenderNode *list, int16_t *minX, int16_t *minY, int16_t *maxX, int16_t *maxY)
{
    auto widen = [&](const ScreenOutline *o) {
        for (uint32_t i = 0; i < o->count; ++i) {
            const int16_t x = o->vertices[2 * i], y = o->vertices[2 * i + 1];
            *minX = x < *minX ? x : *minX;
            *minY = y < *minY ? y : *minY;
            *maxX = x > *maxX ? x : *maxX;
            *maxY = y > *maxY ? y : *maxY;
        }
    };
    for (const RenderNode *node = list; node; node = node->next) {
        if (node->outline)
            widen(node->outline);
        for (const ScreenOutline *o = node->outlines; o; o = o->next)
            widen(o);
        GetTreeScreenBounds(node->members, minX, minY, maxX, maxY);
    }
}

int ComputeNodeMasks(RenderContext *context, RenderNode *list)
{
    bool ok = true;
    for (RenderNode *node = list; node && ok; node = node->next)
        NodeMask(context, node, &ok);
    return ok ? 1 : 0;
}

GroupNode *NewGroupNode(RenderContext *context, int hierarchy)
{
    auto *group = PoolNew<GroupNode>(context, &context->mainPool);
    if (!group)
        return nullptr;
    if (hierarchy == HIERARCHY_LIGHT) {
        if (context->sectorCount > 0 &&
            !(group->map = PoolNew<uint32_t>(context, &context->mainPool, static_cast<size_t>(context->sectorCount))))
            return nullptr;
    } else {
        ++context->maskCount;
    }
    return group;
}

GroupNode *GroupOutlinedItems(RenderContext *context, RenderItem *first, int hierarchy)
{
    return first ? GroupLevel(context, first, true, hierarchy) : nullptr;
}

GroupNode *GroupGroupNodes(RenderContext *context, GroupNode *first, int hierarchy)
{
    GroupNode *level = first;
    while (level && level->next)
        level = GroupLevel(context, level, false, hierarchy);
    return level;
}

int BuildGroupHierarchy(RenderContext *context)
{
    RenderItem *first = context->outlinedItems;
    if (!first)
        return RENDER_DONE;
    GroupNode *level = GroupOutlinedItems(context, first, HIERARCHY_PRIMARY);
    if (!level)
        return RENDER_NO_MEMORY;
    if (RenderSetupAborted(context))
        return RENDER_ABORTED;
    if (context->progress)
        ProgressUpdate(context->hostWindow, context->progress, nullptr, 55);
    GroupNode *root = GroupGroupNodes(context, level, HIERARCHY_PRIMARY);
    if (!root)
        return RENDER_NO_MEMORY;
    context->groupRoot = root;
    return RENDER_DONE;
}

int ComputeGroupMasks(RenderContext *context, GroupNode *group)
{
    if (CountedAbortPoll(context))
        return 0;
    if (!group->map)
        return 1;
    auto *mask = static_cast<uint8_t *>(group->map);
    if (group->itemChildren) {
        // The OR of the items' outline masks; an item without one cannot be
        // told apart by cell and covers the whole band.
        auto *item = static_cast<RenderItem *>(group->firstChild);
        std::memset(mask, 0, BandMaskBytes(context));
        for (int i = 0; i < group->count && item; ++i, item = item->next) {
            const RenderRecord *record = item->record;
            const uint8_t *own = record && record->outlineMask ? *record->outlineMask : nullptr;
            if (own)
                BitsOr(own, mask, BandMaskBytes(context));
            else
                std::memset(mask, 0xFF, BandMaskBytes(context));
        }
        return 1;
    }
    auto *child = static_cast<GroupNode *>(group->firstChild);
    for (int i = 0; i < group->count && child; ++i, child = child->next) {
        if (!ComputeGroupMasks(context, child))
            return 0;
        if (!child->map)
            continue;
        if (i == 0)
            BitsCopy(mask, static_cast<uint8_t *>(child->map), BandMaskBytes(context));
        else
            BitsOr(static_cast<uint8_t *>(child->map), mask, BandMaskBytes(context));
    }
    return 1;
}

// Calls fn (bit index) for every set bit of a band mask, in order.
template <class Fn>
static void ForEachSetBit(const uint8_t *mask, size_t bytes, Fn fn)
{
    size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, mask + i, 8);
        for (; w; w &= w - 1)
            fn(i * 8 + static_cast<size_t>(std::countr_zero(w)));
    }
    for (; i < bytes; ++i)
        for (unsigned w = mask[i]; w; w &= w - 1)
            fn(i * 8 + static_cast<size_t>(std::countr_zero(w)));
}

// The outlined items that have an outline mask, with the mask fields, in
// chain order: gathered once, so that each band reads them from two arrays
// instead of through every item and record. 0 when memory fails.
static int GatherChainMasks(RenderContext *context)
{
    if (context->bandChainItems)
        return 1;
    uint32_t n = 0;
    for (const RenderItem *item = context->outlinedItems; item; item = item->next)
        n += item->record && item->record->outlineMask ? 1 : 0;
    auto **items = PoolNew<RenderItem *>(context, &context->mainPool, n ? n : 1);
    auto ***masks = PoolNew<uint8_t **>(context, &context->mainPool, n ? n : 1);
    if (!items || !masks)
        return 0;
    uint32_t k = 0;
    for (RenderItem *item = context->outlinedItems; item; item = item->next)
        if (item->record && item->record->outlineMask)
            items[k] = item, masks[k++] = item->record->outlineMask;
    context->bandChainItems = items;
    context->bandChainMasks = masks;
    context->bandChainCount = n;
    return 1;
}

// The cell lists of the band: for each cell, the outlined items (in chain
// order) whose outline masks cover it, which are exactly the items a walk
// of the group tree reaches for that cell, in the same order. Without room
// in the budget the lists are left out and the tree is walked.
static void IndexBandCells(RenderContext *context)
{
    context->bandCellStart = nullptr;
    context->bandCellItems = nullptr;
    const size_t bytes = BandMaskBytes(context);
    const size_t cells = bytes * 8;
    if (cells >= UINT32_MAX)
        return;
    const int32_t left = context->settings.memoryBudget;
    const size_t room = left > 0 ? static_cast<size_t>(left) / 4 : 0;
    if (context->bandCellStartRoom < cells + 1) {
        if ((cells + 1) * sizeof(uint32_t) > room)
            return;
        auto *start = static_cast<uint32_t *>(PoolAlloc(context, &context->mainPool, (cells + 1) * sizeof(uint32_t)));
        if (!start)
            return;
        context->bandCellStartRoom = static_cast<uint32_t>(cells + 1);
        context->bandCellStartStore = start;
    }
    if (!GatherChainMasks(context))
        return;
    const uint32_t n = context->bandChainCount;
    RenderItem *const *chain = context->bandChainItems;
    uint8_t **const *fields = context->bandChainMasks;
    uint32_t *start = context->bandCellStartStore;
    std::memset(start, 0, (cells + 1) * sizeof(uint32_t));
    size_t total = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (const uint8_t *mask = *fields[i])
            ForEachSetBit(mask, bytes, [&](size_t cell) { ++start[cell + 1], ++total; });
    if (total > UINT32_MAX)
        return;
    if (context->bandCellItemRoom < total) {
        if (total * sizeof(RenderItem *) > room)
            return;
        auto *items = static_cast<RenderItem **>(PoolAlloc(context, &context->mainPool, total * sizeof(RenderItem *)));
        if (!items)
            return;
        context->bandCellItemRoom = static_cast<uint32_t>(total);
        context->bandCellItemStore = items;
    }
    RenderItem **items = context->bandCellItemStore;
    for (size_t c = 0; c < cells; ++c)
        start[c + 1] += start[c];
    // Filled through the starts, which then stand one cell ahead.
    for (uint32_t i = 0; i < n; ++i)
        if (const uint8_t *mask = *fields[i])
            ForEachSetBit(mask, bytes, [&](size_t cell) { items[start[cell]++] = chain[i]; });
    for (size_t c = cells; c > 0; --c)
        start[c] = start[c - 1];
    start[0] = 0;
    context->bandCellStart = start;
    context->bandCellItems = items;
}

int SetCoverageBand(RenderContext *context, int firstRow)
{
    CoverageMask *mask = context->bandMask;
    if (!mask || !mask->buffer)
        return 1;
    mask->bandStart = mask->buffer + static_cast<size_t>(firstRow) * mask->rowBytes;
    const int rows = mask->height - firstRow < context->bandHeight ? mask->height - firstRow : context->bandHeight;
    mask->bandBytes = rows * mask->rowBytes;
    if (!ComputeNodeMasks(context, context->tree))
        return 0;
    if (context->groupRoot && !ComputeGroupMasks(context, context->groupRoot))
        return 0;
    if (context->groupRoot && context->groupRoot->map)
        IndexBandCells(context);
    return 1;
}

int FillObjectCoverage(RenderContext *context, ScreenOutline *outline)
{
    if (CountedAbortPoll(context))
        return 0;
    CoverageMask *mask = context->bandMask;
    if (!mask || !mask->buffer || !outline->mask)
        return 1;
    const int from = static_cast<int>((mask->bandStart - mask->buffer) / mask->rowBytes);
    const int rows = mask->bandBytes / mask->rowBytes;
    int minY, maxY, minX, maxX;
    PolygonYRange(outline->vertices, static_cast<int>(outline->count), &minY, &maxY, &minX, &maxX);
    const bool fits = maxX < mask->width && maxY < mask->height;
    if (fits && (maxY < from || minY >= from + rows)) {
        // Wholly above or below the band: nothing of it is in the band.
        std::memset(outline->mask, 0, BandMaskBytes(context));
        return 1;
    }
    std::memset(mask->bandStart, 0, static_cast<size_t>(mask->bandBytes));
    if (!fits)
        std::memset(mask->bandStart, 0xFF, static_cast<size_t>(mask->bandBytes));
    else if (outline->count >= 3 || (outline->count > 0 && (mask->width == 1 || mask->height == 1)))
        // On a grid one cell high or wide every outline clips to a segment
        // of cells, or one cell, which is what it covers.
        FillPolygonRows(mask, mask->bandStart, static_cast<int>(outline->count), outline->vertices, from, from + rows);
    std::memcpy(outline->mask, mask->bandStart, static_cast<size_t>(mask->bandBytes));
    if (static_cast<size_t>(mask->bandBytes) < BandMaskBytes(context))
        std::memset(outline->mask + mask->bandBytes, 0, BandMaskBytes(context) - mask->bandBytes);
    return 1;
}
