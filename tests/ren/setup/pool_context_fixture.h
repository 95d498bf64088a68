// A bare render context for tests that fill records by hand: a budget of a
// million bytes and an empty main pool, freed at the end with a check that
// every block made in the test went back with its size.
#ifndef VORN_TESTS_REN_SETUP_POOL_CONTEXT_FIXTURE_H
#define VORN_TESTS_REN_SETUP_POOL_CONTEXT_FIXTURE_H

#include "platform/vorn/vorn.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

class PoolContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        VnMemUsage(&blocks_, nullptr, &mismatches_);
        context_ = std::make_unique<RenderContext>();
        context_->settings.memoryBudget = 1000000;
        PoolReset(&context_->mainPool);
    }
    void TearDown() override
    {
        PoolFreeAll(ctx(), &context_->mainPool);
        size_t blocks, mismatches;
        VnMemUsage(&blocks, nullptr, &mismatches);
        EXPECT_EQ(blocks, blocks_);
        EXPECT_EQ(mismatches, mismatches_);
    }
    RenderContext *ctx() { return context_.get(); }

    std::unique_ptr<RenderContext> context_;
    size_t blocks_ = 0, mismatches_ = 0;
};

#endif
