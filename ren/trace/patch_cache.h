// The patch cache: sets of slots, each a patch record with a small tree of
// its cached quadrant splits, so that the splits near the top of a patch's
// subdivision are made once and reused by the following rays. One set
// serves primary rays, one rays from a point, and one each shadow-casting
// light. A slot belongs to a record until the rotating position comes
// round to it again; its tree is then marked not computed.
#ifndef VORN_REN_TRACE_PATCH_CACHE_H
#define VORN_REN_TRACE_PATCH_CACHE_H

#include "core/vector.h"
#include "ren/render_context.h"

#include <cstdint>

// The deepest level a search can reach: the step table has 13 entries and
// the search reads entry depth + 1.
constexpr int kMaxPatchDepth = 12;

// One node of a cached tree: the four quadrant nets of its patch in the
// order low u low v, high u low v, low u high v, high u high v, their
// boxes, the child nodes (null at the last cached level) and whether the
// nets belong to the node's current patch.
struct PatchNode {
    V3 nets[4][16];
    V3 boxes[4][2];  // minimum, maximum
    PatchNode *children[4];
    int16_t computed;
};

// 1 done (also when nothing was needed), 0 out of memory: the primary set
// and, unless render mode 1, the secondary set and a set for every light
// whose shadow kind is not 1 (mode 4), sized from the memory left.
int AllocPatchCache(RenderContext *context);
// A set of `slots` slots with trees of `depth` levels; null when memory
// fails.
PatchCacheSet *AllocCacheSet(RenderContext *context, int slots, int depth);
// A tree of `depth` levels (1: one node without children); null on failure.
PatchNode *AllocCacheTree(RenderContext *context, int depth);

// The tree of the record in the set, searched from the rotating position
// - 1 down to slot 0, then from the position up; a record not there takes
// the slot at the position, whose tree is marked not computed. Null when
// the set has no slots.
PatchNode *PrimaryPatchTree(PatchCacheSet *set, RenderRecord *record);
// The same searched from the first slot to the last (rays from a point and
// the lights' sets).
PatchNode *PatchTreeInOrder(PatchCacheSet *set, RenderRecord *record);
// The tree of the current light sample's set for the record; the ray frame
// is built when it is stale. Null when the light has no set.
PatchNode *LightPatchCache(RenderContext *context, RenderRecord *record);

#endif
