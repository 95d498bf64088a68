// Trace and shade: the colour of a hit (normal, layers, lights, reflected
// and refracted rays, media) and of a ray that hits nothing.
#ifndef VORN_REN_TRACE_TRACE_SHADE_H
#define VORN_REN_TRACE_TRACE_SHADE_H

#include "ren/trace_types.h"

struct MediumCell;
struct SurfaceColours;

// The best hit holds the hit on `hit`; the ray direction is the ray's unit
// direction. Adds the colour into `sum`; answers the fade level 0 to 255.
int TraceShade(RenderContext *context, RenderRecord *hit, ColourSum &sum, int depth, MediumCell *media, int weight,
               double pathLength);
// The part of TraceShade after the material layers were blended: `props`
// and `colours` are what BlendMaterialLayers gave (null props: a hole);
// the best hit's point and the ray direction are still the hit's.
int ShadeBlendedHit(RenderContext *context, RenderRecord *hit, const SurfaceProperties *props,
                    const SurfaceColours &colours, ColourSum &sum, int depth, MediumCell *media, int weight,
                    double pathLength);
void RayMissColour(RenderContext *context, ColourSum &sum, MediumCell *media, int depth);
void SetPixelObjectValue(RenderContext *context, RenderRecord *record);

#endif
