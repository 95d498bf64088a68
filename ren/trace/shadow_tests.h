// Shadow tests: whether the light under evaluation reaches a lighting
// point, and with what colour.
#ifndef VORN_REN_TRACE_SHADOW_TESTS_H
#define VORN_REN_TRACE_SHADOW_TESTS_H

#include "core/vector.h"

struct RenderContext;

// Non-zero when light of the current light (the context's activeLight)
// reaches the point; the context's lightColour then holds what arrives.
// Occluders are not looked for yet: every light is visible with the colour
// that arrives unobstructed (for a sampled light, the sum of one sample of
// each group or cell). A light of an unknown shadow kind is not visible.
int LightVisibility(RenderContext *context, const V3 &point);

#endif
