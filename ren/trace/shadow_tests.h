// Shadow tests: whether the current light reaches a point, and with what
// colour after the transparent objects on the way. Single samples go
// through the ShadowTestFn slot (the sector-map walk or the caster-sphere
// walk, whichever the set-up built); linear and area lights are sampled
// adaptively, one random sample per group or cell, refined where
// neighbours disagree. Every occluder candidate is confirmed by
// HitPointSet and judged by ShadowFilter (shadow_filter.h), which runs its
// material layers.
#ifndef VORN_REN_TRACE_SHADOW_TESTS_H
#define VORN_REN_TRACE_SHADOW_TESTS_H

#include "core/vector.h"

#include <cstdint>

struct RenderContext;
struct RenderRecord;
struct LightRecord;
struct GroupNode;
struct BoundSphere;

// Non-zero when light of the current light reaches the point; the current
// light colour then holds what arrives. The caller has set the current
// light, the light direction (from the light toward the point) and the
// light distance.
int LightVisibility(RenderContext *context, const V3 &point);

// The two ShadowTestFn tests: 0 blocked, 1 lit. They expect the current
// light sample, the light direction and the light distance.
int ShadowTestBuffered(RenderContext *context);
int ShadowTestUnbuffered(RenderContext *context);
// The sector column and elevation mask of the light direction in the
// current sample's sector maps.
void SetSectorCell(RenderContext *context, const LightRecord *light);
// 0 blocked, 1 lit, -1 lit and every later item lies beyond the light.
int WalkSectorGroup(RenderContext *context, GroupNode *group);
// 0 blocked, 1 lit.
int WalkShadowSpheres(RenderContext *context, BoundSphere *sphere);

// Runs the shadow test of the current sample: a lit sample's slot gets the
// arriving colour, a blocked one's first three words are zeroed.
int TestLightSample(RenderContext *context, uint32_t slot[4]);
// Sampled lights: non-zero when any colour arrives; the current light
// colour is the sum over the samples and the current light is the light's
// first record again.
int SampleLinearLight(RenderContext *context, const V3 &point);
int SampleRectLight(RenderContext *context, const V3 &point);

// The occluder candidate at the candidate distance along the shadow ray:
// puts its point into the best hit; 0 when the record's clip tests or its
// CSG tree leave the point out.
int HitPointSet(RenderContext *context, RenderRecord *record);
// 0 when the occluder blocks the light, 1 when light passes (the current
// light colour then dimmed and tinted by its transmission).
int ShadowFilter(RenderContext *context, RenderRecord *record);

#endif
