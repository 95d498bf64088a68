// The value types and function slots the tracer passes between the picture
// loops, the samplers, the shading and the lights.
#ifndef VORN_REN_TRACE_TYPES_H
#define VORN_REN_TRACE_TYPES_H

#include "core/vector.h"

#include <cstdint>

struct RenderContext;
struct RenderRecord;
struct SurfaceProperties;

// One sample: R, G, B, A bytes.
struct PixelColour {
    uint8_t c[4];
};

// A colour sum: R, G, B, A on the scale 0 to 255, free to exceed 255 until
// ClampPixelColor brings R, G and B back.
struct ColourSum {
    uint32_t c[4];
};

// A light sum: R, G, B light levels (255 = full brightness on white).
struct LightSum {
    int32_t c[3];
};

// The pixel sampler of the running picture loop (perspective: the ray of
// the pixel; parallel loops keep the ray position in the context and pass
// a zero ray).
using PixelSamplerFn = void (*)(RenderContext *context, const V3 &ray, PixelColour &out);

// The light slot, called once per shaded hit: fills the front sums and,
// where the mode computes them, the back sums.
using LightShadeFn = void (*)(RenderContext *context, RenderRecord *hit, SurfaceProperties *props, const V3 &mirror,
                              const V3 &transmitted, LightSum &frontDiffuse, LightSum &backDiffuse,
                              LightSum &frontSpecular, LightSum &backSpecular);

// The medium light slot: adds the light a medium scatters toward the viewer
// at the point of the best hit.
using MediumLightFn = void (*)(RenderContext *context, SurfaceProperties *medium, const V3 &view, LightSum &sum);

#endif
