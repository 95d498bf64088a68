// The three arenas of a RenderContext as a whole: their empty state at
// creation and the release of everything a render holds in them, together
// with the coverage masks and the material instances.
#include "model/material.h"
#include "ren/render_context.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/render_tree.h"

void ResetRenderPools(RenderContext *context)
{
    context->mainPool.used = kPoolBlockSize;
    context->scratchPool.used = kPoolBlockSize;
    context->nodePool.used = kPoolBlockSize;
}

void FreeRenderPools(RenderContext *context)
{
    FreeCoverageMask(context);
    FreeMaskBands(context);
    FreeOutputTags(context);
    FreeMaterialInstances(&context->materialInstances);
    PoolFreeAll(context, &context->mainPool);
    PoolFreeAll(context, &context->nodePool);
    PoolFreeAll(context, &context->scratchPool);
}
