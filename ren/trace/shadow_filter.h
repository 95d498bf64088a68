// The judgement of one occluder candidate on a shadow ray: whether the
// surface exists at the candidate point, and how much light a surface that
// exists there lets through. The shadow-ray intersections of every render
// kind hand each root inside the distance window to these two.
#ifndef VORN_REN_TRACE_SHADOW_FILTER_H
#define VORN_REN_TRACE_SHADOW_FILTER_H

struct RenderContext;
struct RenderRecord;

// The best hit's point := light sample position + the candidate distance
// times the light direction; 0 when the record's clip tests fail there or,
// for a CSG member, no member contains it (else that member becomes the
// record's owner).
int HitPointSet(RenderContext *context, RenderRecord *record);
// 0 when the occluder blocks the light, 1 when light passes (the current
// light colour may have been reduced).
int ShadowFilter(RenderContext *context, RenderRecord *record);

#endif
