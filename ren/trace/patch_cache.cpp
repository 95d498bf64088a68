// AllocPatchCache, the cache sets and trees, and the slot lookups (see
// patch_cache.h). Everything comes from the render's main pool and lives
// to the end of the picture.
#include "ren/trace/patch_cache.h"

#include "ren/light_record.h"
#include "ren/render_memory.h"
#include "ren/trace/ray_frame.h"

#include <cstdint>

namespace {

// Slots of a set at most, and the bytes a slot is reckoned at per level
// when the count is chosen.
constexpr int kMaxSlots = 64;
constexpr int kMinSlots = 4;
// A slot is charged kSlotBytes times 2^depth, so one with a two-level tree counts as 40000 bytes
// and one with a single node as 20000.
constexpr int64_t kSlotBytes = 10000;

PatchNode *TakeSlot(PatchCacheSet *set, RenderRecord *record)
{
    PatchSlot &slot = set->slots[set->position];
    slot.record = record;
    // Clearing the root is enough: ComputeNode clears the children's marks when it refills their
    // parent, so no old quadrant below is read.
    slot.root->computed = 0;
    if (++set->position >= set->count)
        set->position = 0;
    return slot.root;
}

bool ShadowCasting(const LightRecord *light) { return light->shadow != SHADOW_NEVER; }

}  // namespace

PatchNode *AllocCacheTree(RenderContext *context, int depth)
{
    auto *node = PoolNew<PatchNode>(context, &context->mainPool);
    if (!node || depth <= 1)
        return node;
    for (PatchNode *&child : node->children)
        if (!(child = AllocCacheTree(context, depth - 1)))
            return nullptr;
    return node;
}

PatchCacheSet *AllocCacheSet(RenderContext *context, int slots, int depth)
{
    auto *set = PoolNew<PatchCacheSet>(context, &context->mainPool);
    if (!set || !(set->slots = PoolNew<PatchSlot>(context, &context->mainPool, static_cast<size_t>(slots))))
        return nullptr;
    set->count = static_cast<int16_t>(slots);
    for (int i = 0; i < slots; ++i)
        if (!(set->slots[i].root = AllocCacheTree(context, depth)))
            return nullptr;
    return set;
}

int AllocPatchCache(RenderContext *context)
{
    const RenderSettings &s = context->settings;
    if (s.flags & RS_TESSELLATE)
        return 1;
    const int mode = s.renderMode;
    // A patchQuality of 0 or more ends at two levels and -1 at one; -2 and below give one slot
    // with one node, without a look at the budget.
    int depth = s.patchQuality + 2;
    int slots = 1;
    if (depth < 1) {
        depth = 1;
    } else {
        if (depth > 2)
            depth = 2;
        int64_t sets = 1;
        if (mode != RENDER_SHADED_SIMPLE && context->recordCount != 0)
            ++sets;
        if (mode == RENDER_LIGHTS_SHADOWS)
            for (const LightRecord *l = context->lights; l; l = l->next)
                sets += ShadowCasting(l);
        const int64_t left = int64_t{s.memoryBudget} - 1024 * int64_t{context->maskCount};
        // With 4000000 left, three sets and depth 2, one slot in every set costs 120000 and the
        // count is 33. With 400000 left it is 3, so four slots of one node are taken instead; a
        // negative remainder ends there too.
        const int64_t count = left / (sets * kSlotBytes * (int64_t{1} << depth));
        if (count < kMinSlots) {
            slots = kMinSlots;
            depth = 1;
        } else {
            slots = count > kMaxSlots ? kMaxSlots : static_cast<int>(count);
        }
    }
    // One temporary node a level for the hit searches and one for shadow rays.
    if (!(context->patchScratch = PoolNew<PatchNode>(context, &context->mainPool, 2 * (kMaxPatchDepth + 1))))
        return 0;
    PatchCacheSet *primary = AllocCacheSet(context, slots, depth);
    if (!primary)
        return 0;
    // The set is copied by value: the rotating position advances in the context's copy, while
    // slots and trees stay where the pool put them.
    context->primaryPatches = *primary;
    if (mode == RENDER_SHADED_SIMPLE)
        return 1;
    PatchCacheSet *secondary = AllocCacheSet(context, slots, depth);
    if (!secondary)
        return 0;
    context->secondaryPatches = *secondary;
    if (mode != RENDER_LIGHTS_SHADOWS)
        return 1;
    for (LightRecord *l = context->lights; l; l = l->next) {
        if (!ShadowCasting(l))
            continue;
        PatchCacheSet *set = AllocCacheSet(context, slots, depth);
        if (!set)
            return 0;
        // All samples of a light share one set. Their records must lie one after another from l
        // on; a sampleCount of 0 still gives the light's own record its set.
        const int samples = l->sampleCount > 0 ? l->sampleCount : 1;
        for (int i = 0; i < samples; ++i)
            l[i].patchCache = set;
    }
    return 1;
}

// The slot taken last is tried first: with count 4 and position 2 the order is 1, 0, 2, 3. Finding
// a record does not move the position, so slots are replaced in the order they were taken, not by
// last use.
PatchNode *PrimaryPatchTree(PatchCacheSet *set, RenderRecord *record)
{
    if (set->count <= 0)
        return nullptr;
    for (int i = set->position - 1; i >= 0; --i)
        if (set->slots[i].record == record)
            return set->slots[i].root;
    for (int i = set->position; i < set->count; ++i)
        if (set->slots[i].record == record)
            return set->slots[i].root;
    return TakeSlot(set, record);
}

PatchNode *PatchTreeInOrder(PatchCacheSet *set, RenderRecord *record)
{
    if (set->count <= 0)
        return nullptr;
    for (int i = 0; i < set->count; ++i)
        if (set->slots[i].record == record)
            return set->slots[i].root;
    return TakeSlot(set, record);
}

PatchNode *LightPatchCache(RenderContext *context, RenderRecord *record)
{
    // The shadow search reads rayFrameX and rayFrameY through FrameFrom without testing whether
    // they are current, so they are renewed here first.
    if (!context->rayFrameValid)
        SetupRayFrame(context);
    auto *set = context->activeLight ? static_cast<PatchCacheSet *>(context->activeLight->patchCache) : nullptr;
    return set ? PatchTreeInOrder(set, record) : nullptr;
}
