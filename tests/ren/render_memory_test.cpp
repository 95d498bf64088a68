// Render memory: the budget every block is charged to, arena rounding, the
// block of its own for large requests, and release of a whole arena.
#include "setup/pool_context_fixture.h"

#include "ren/render_context.h"
#include "ren/render_memory.h"

#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks how render memory is charged to the budget in the context's settings: the budget falls by
// the size of a block when it is taken and rises by the same when it is freed. PoolAlloc cuts
// small requests from a shared block, with used as the offset of the next free byte, and hangs
// large ones on a list of their own; PoolFreeAll returns both kinds. Some tests set the budget or
// the offset by hand to stand right at a limit.
class RenderMemory : public PoolContext {
protected:
    int32_t budget() const { return context_->settings.memoryBudget; }
};

TEST_F(RenderMemory, BudgetAllowsExactlyWhatIsLeft)
{
    context_->settings.memoryBudget = 100;
    EXPECT_EQ(BudgetAlloc(ctx(), 101), nullptr);
    EXPECT_EQ(budget(), 100);
    void *block = BudgetAlloc(ctx(), 100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(budget(), 0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(static_cast<unsigned char *>(block)[i], 0);
    // The size is passed in again because it is what goes back on the budget: 0 + 100 = 100.
    BudgetFree(ctx(), block, 100);
    EXPECT_EQ(budget(), 100);
}

TEST_F(RenderMemory, FirstSmallRequestsShareOneBlockInAlignedSteps)
{
    const int32_t before = budget();
    char *a = static_cast<char *>(PoolAlloc(ctx(), &context_->mainPool, 10));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(before - budget(), static_cast<int32_t>(kPoolBlockSize + sizeof(PoolBlockNode)));
    char *b = static_cast<char *>(PoolAlloc(ctx(), &context_->mainPool, 10));
    // 10 is rounded up to 16, so the second piece starts at 16 and used ends at 32.
    EXPECT_EQ(b, a + 16);
    EXPECT_EQ(context_->mainPool.used, 32u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(double), 0u);
}

TEST_F(RenderMemory, RequestsFrom256BytesGetABlockOfTheirOwn)
{
    // 255 rounds up to 256 and still goes into the shared block, so the limit of 256 applies to
    // the size asked for, before rounding.
    char *shared = static_cast<char *>(PoolAlloc(ctx(), &context_->mainPool, 255));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(context_->mainPool.used, 256u);
    const int32_t before = budget();
    void *own = PoolAlloc(ctx(), &context_->mainPool, 256);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(before - budget(), static_cast<int32_t>(256 + sizeof(PoolLargeNode)));
    EXPECT_EQ(context_->mainPool.used, 256u);
    ASSERT_NE(context_->mainPool.large, nullptr);
    EXPECT_EQ(context_->mainPool.large->size, 256u);
    // A large block far beyond the shared block's size works the same way.
    EXPECT_NE(PoolAlloc(ctx(), &context_->mainPool, 100000), nullptr);
}

TEST_F(RenderMemory, ABlockWithEightBytesLeftTakesUpToEightMore)
{
    // This request is there to make a block exist; the offset can then be moved close to its end.
    ASSERT_NE(PoolAlloc(ctx(), &context_->mainPool, 200), nullptr);
    context_->mainPool.used = kPoolBlockSize - 8;
    PoolBlockNode *first = context_->mainPool.blocks;
    char *last = static_cast<char *>(PoolAlloc(ctx(), &context_->mainPool, 8));
    EXPECT_EQ(last, static_cast<char *>(first->block) + kPoolBlockSize - 8);
    EXPECT_EQ(context_->mainPool.used, kPoolBlockSize);
    context_->mainPool.used = kPoolBlockSize - 8;
    // 9 rounds up to 16, which does not fit in the 8 bytes left, so a new block is started and
    // used is 16 in that one.
    char *next = static_cast<char *>(PoolAlloc(ctx(), &context_->mainPool, 9));
    EXPECT_NE(context_->mainPool.blocks, first);
    EXPECT_EQ(next, context_->mainPool.blocks->block);
    EXPECT_EQ(context_->mainPool.used, 16u);
}

TEST_F(RenderMemory, FreeAllGivesBackEverythingTheArenaTook)
{
    const int32_t before = budget();
    // Sizes 1 to 300 come round ten times, which mixes shared pieces with blocks of their own.
    for (int i = 0; i < 3000; ++i)
        ASSERT_NE(PoolAlloc(ctx(), &context_->mainPool, 1 + i % 300), nullptr);
    EXPECT_LT(budget(), before);
    PoolFreeAll(ctx(), &context_->mainPool);
    EXPECT_EQ(budget(), before);
    EXPECT_EQ(context_->mainPool.blocks, nullptr);
    EXPECT_EQ(context_->mainPool.large, nullptr);
    // An arena without blocks counts as full, so the next request starts a new block.
    EXPECT_EQ(context_->mainPool.used, kPoolBlockSize);
}

TEST_F(RenderMemory, AnExhaustedBudgetFailsWithoutLeaking)
{
    // Room for the node of a new block but not for the block itself.
    context_->settings.memoryBudget = sizeof(PoolBlockNode) + 100;
    EXPECT_EQ(PoolAlloc(ctx(), &context_->mainPool, 10), nullptr);
    EXPECT_EQ(budget(), static_cast<int32_t>(sizeof(PoolBlockNode) + 100));
    EXPECT_EQ(PoolAlloc(ctx(), &context_->mainPool, 300), nullptr);
    EXPECT_EQ(budget(), static_cast<int32_t>(sizeof(PoolBlockNode) + 100));
}

TEST_F(RenderMemory, AClearedArenaNeverHandsOutANullBlock)
{
    RenderPool pool{};  // used 0, no block: as a context straight from a clear
    void *p = PoolAlloc(ctx(), &pool, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, pool.blocks->block);
    PoolFreeAll(ctx(), &pool);
}

}  // namespace
