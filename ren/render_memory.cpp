// Render memory budget and arenas. The budget is the context's settings
// copy's memoryBudget: every block taken lowers it, every block given back
// raises it again. The arenas never free a record singly.
#include "ren/render_memory.h"

#include "core/checked_alloc.h"
#include "platform/vorn/vorn.h"
#include "ren/render_context.h"

void *BudgetAlloc(RenderContext *context, size_t n)
{
    int32_t &budget = context->settings.memoryBudget;
    if (budget < 0 || static_cast<uint64_t>(budget) < n)
        return nullptr;
    void *block = CheckedAlloc(__FILE__, __LINE__, n, 1);
    if (block)
        budget -= static_cast<int32_t>(n);
    return block;
}

void BudgetFree(RenderContext *context, void *block, size_t n)
{
    if (!block)
        return;
    VnFree(__FILE__, __LINE__, block, n);
    const int64_t budget = int64_t{context->settings.memoryBudget} + static_cast<int64_t>(n);
    context->settings.memoryBudget = budget > INT32_MAX ? INT32_MAX : static_cast<int32_t>(budget);
}

void *PoolAlloc(RenderContext *context, RenderPool *pool, size_t n)
{
    if (n == 0)
        n = 1;
    if (n >= kPoolLargeSize) {
        auto *node = static_cast<PoolLargeNode *>(BudgetAlloc(context, sizeof(PoolLargeNode)));
        void *block = node ? BudgetAlloc(context, n) : nullptr;
        if (!block) {
            BudgetFree(context, node, sizeof(PoolLargeNode));
            return nullptr;
        }
        node->block = block;
        node->size = n;
        node->next = pool->large;
        pool->large = node;
        return block;
    }
    // Rounded to 8 rather than 4 bytes: the records hold doubles and
    // pointers, which need 8-byte alignment on this platform.
    const uint32_t r = static_cast<uint32_t>((n + kPoolAlign - 1) & ~static_cast<size_t>(kPoolAlign - 1));
    // A pool without a block counts as full whatever its used count says, so
    // a context that was only cleared never hands out a null block.
    if (pool->blocks && pool->used + r <= kPoolBlockSize) {
        void *at = static_cast<char *>(pool->blocks->block) + pool->used;
        pool->used += r;
        return at;
    }
    auto *node = static_cast<PoolBlockNode *>(BudgetAlloc(context, sizeof(PoolBlockNode)));
    void *block = node ? BudgetAlloc(context, kPoolBlockSize) : nullptr;
    if (!block) {
        BudgetFree(context, node, sizeof(PoolBlockNode));
        return nullptr;
    }
    node->block = block;
    node->next = pool->blocks;
    pool->blocks = node;
    pool->used = r;
    return block;
}

void PoolFreeAll(RenderContext *context, RenderPool *pool)
{
    for (PoolBlockNode *node = pool->blocks; node;) {
        PoolBlockNode *next = node->next;
        BudgetFree(context, node->block, kPoolBlockSize);
        BudgetFree(context, node, sizeof(PoolBlockNode));
        node = next;
    }
    for (PoolLargeNode *node = pool->large; node;) {
        PoolLargeNode *next = node->next;
        BudgetFree(context, node->block, node->size);
        BudgetFree(context, node, sizeof(PoolLargeNode));
        node = next;
    }
    PoolReset(pool);
}

void PoolReset(RenderPool *pool)
{
    pool->blocks = nullptr;
    pool->large = nullptr;
    pool->used = kPoolBlockSize;
}
