// Material layer blending: the layers of the current shading node, each
// evaluated at the best hit, summed by coverage.
#ifndef VORN_REN_TRACE_LAYER_BLEND_H
#define VORN_REN_TRACE_LAYER_BLEND_H

struct RenderContext;
struct RenderRecord;
struct SurfaceProperties;
struct SurfaceColours;

// The properties to shade with (the accumulator, a layer's own block or the
// default block), the colours in `colours`; null for a hole.
SurfaceProperties *BlendMaterialLayers(RenderContext *context, RenderRecord *hit, SurfaceProperties *accumulator,
                                       SurfaceColours *colours);

#endif
