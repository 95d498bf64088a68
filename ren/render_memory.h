// Render memory: the byte budget of one render and the three arenas of its
// RenderContext. Every block a render takes is charged to the budget held in
// the context's copy of the render settings; the arenas cut small records
// from shared 8192-byte blocks and give larger ones a block of their own.
// Nothing is freed singly: an arena is released as a whole.
#ifndef VORN_REN_RENDER_MEMORY_H
#define VORN_REN_RENDER_MEMORY_H

#include <cstddef>
#include <cstdint>

struct RenderContext;

// One shared block of an arena.
struct PoolBlockNode {
    PoolBlockNode *next;
    void *block;
};

// One block of 256 bytes or more, with its size.
struct PoolLargeNode {
    PoolLargeNode *next;
    void *block;
    size_t size;
};

constexpr uint32_t kPoolBlockSize = 8192;
constexpr size_t kPoolLargeSize = 256;
// Small requests are rounded up to a multiple of this.
constexpr size_t kPoolAlign = 8;

struct RenderPool {
    PoolBlockNode *blocks;   // newest first
    uint32_t used;           // bytes given out of the newest block; kPoolBlockSize: full
    PoolLargeNode *large;
};

// A zero-filled block of n bytes charged to the budget, or null (nothing
// reported) when the budget holds less than n; a failed allocation is
// reported by the allocator and leaves the budget as it was.
void *BudgetAlloc(RenderContext *context, size_t n);
// Frees the block and gives n back to the budget; a null block is ignored.
void BudgetFree(RenderContext *context, void *block, size_t n);

// n bytes (at least 1) of zeroed arena memory, or null.
void *PoolAlloc(RenderContext *context, RenderPool *pool, size_t n);
// Frees every block and node of the arena back to the budget; the arena is
// then empty and full, so the next request takes a new block.
void PoolFreeAll(RenderContext *context, RenderPool *pool);
// The empty state without freeing anything (a fresh or already freed arena).
void PoolReset(RenderPool *pool);

// Typed helper: room for `count` records of T from the arena.
template <class T>
T *PoolNew(RenderContext *context, RenderPool *pool, size_t count = 1)
{
    return static_cast<T *>(PoolAlloc(context, pool, sizeof(T) * count));
}

#endif
