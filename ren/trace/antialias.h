// Anti-aliasing of perspective pictures: edges against the left and upper
// neighbours found by halving, blended or supersampled where they meet.
#ifndef VORN_REN_TRACE_ANTIALIAS_H
#define VORN_REN_TRACE_ANTIALIAS_H

#include "ren/trace_types.h"

void AntialiasPixelPersp(RenderContext *context, PixelColour &pixel, const PixelColour &left, int column,
                         int &verticalEdge, const V3 &ray);
int EdgeSearchXPersp(RenderContext *context, int level, const V3 &ray, int towardPlus, const PixelColour &a,
                     const PixelColour &b);
int EdgeSearchYPersp(RenderContext *context, int level, const V3 &ray, int towardPlus, const PixelColour &a,
                     const PixelColour &b);
void SupersamplePixelPersp(RenderContext *context, PixelColour &pixel, const V3 &ray, PixelColour &out);

#endif
