// Pixel samplers: one primary ray with fade pass-through, or jittered
// motion-blur sub-samples, under perspective projection (the argument is
// the pixel's ray) or parallel projection (the argument is the ray
// position, which the sampler puts into the context); the background of a
// pixel and the clamp of colour sums.
#ifndef VORN_REN_TRACE_PIXEL_SAMPLER_H
#define VORN_REN_TRACE_PIXEL_SAMPLER_H

#include "ren/render_context.h"
#include "ren/setup/coverage_mask.h"
#include "ren/trace_types.h"

void TracePixelPersp(RenderContext *context, const V3 &ray, PixelColour &out);
void TracePixelJitteredPersp(RenderContext *context, const V3 &ray, PixelColour &out);
void TraceSamplePersp(RenderContext *context, ColourSum &sum);
void TracePixelParallel(RenderContext *context, const V3 &position, PixelColour &out);
void TracePixelJitteredParallel(RenderContext *context, const V3 &position, PixelColour &out);
void TraceSampleParallel(RenderContext *context, ColourSum &sum);
void BackgroundSample(RenderContext *context, PixelColour &out);
// The coverage gate: false when the traced grid cell can show nothing (no
// items without outline, and the hierarchy's root mask, if there is a
// root, does not cover the cell). Inline: every sample asks it.
inline bool CellMayHit(const RenderContext *context)
{
    if (context->plainItems)
        return true;
    const GroupNode *root = context->groupRoot;
    return root && root->map && (static_cast<const uint8_t *>(root->map)[context->cellByte] & context->cellBit);
}
void ClampPixelColor(RenderContext *context, ColourSum &sum);

#endif
