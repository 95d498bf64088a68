// Pixel samplers of perspective projection: one primary ray with fade
// pass-through, or jittered motion-blur sub-samples; the background of a
// pixel and the clamp of colour sums.
#ifndef VORN_REN_TRACE_PIXEL_SAMPLER_H
#define VORN_REN_TRACE_PIXEL_SAMPLER_H

#include "ren/trace_types.h"

void TracePixelPersp(RenderContext *context, const V3 &ray, PixelColour &out);
void TracePixelJitteredPersp(RenderContext *context, const V3 &ray, PixelColour &out);
void TraceSamplePersp(RenderContext *context, ColourSum &sum);
void BackgroundSample(RenderContext *context, PixelColour &out);
void ClampPixelColor(RenderContext *context, ColourSum &sum);

#endif
