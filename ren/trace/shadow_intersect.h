// Shadow-ray intersection by render kind: does one candidate occluder block
// the ray from the current light sample S along the light direction D
// within the light distance L? Light items of the buffered test carry the
// terms that depend only on the sample (origin_terms.h, v = M - S), so a
// ray costs a few dot products with D; records of the unbuffered test form
// the same terms per ray. Every root inside the window goes to HitPointSet
// and ShadowFilter, so a clipped-away or transparent hit does not end the
// search. Results: 0 blocked, non-zero lit.
#ifndef VORN_REN_TRACE_SHADOW_INTERSECT_H
#define VORN_REN_TRACE_SHADOW_INTERSECT_H

struct RenderContext;
struct RenderRecord;
struct LightItem;

// The item's record against the shadow ray, with the item's terms; a far
// item (one with a sector map) whose bounding sphere lies outside the ray's
// tangent cone is passed at once.
int ShadowItemHit(RenderContext *context, LightItem *item);
// The same for a record, its terms formed for this ray.
int ShadowRecordHit(RenderContext *context, RenderRecord *record);
// Roots of A t^2 - 2 B t + K = 0, the discriminant in the best hit: A > 0,
// and A of either sign (the smaller root first).
int ShadowRoots(RenderContext *context, RenderRecord *record, double A, double B);
int ShadowRootsSigned(RenderContext *context, RenderRecord *record, double A, double B);
// 1 when the line of the shadow ray misses the record's bounding sphere
// (its radius already squared).
int MissesBoundSphereFromLight(RenderContext *context, RenderRecord *record);
// Triangle sets: 0 when a triangle blocks, else 1.
int ShadowTrisetHit(RenderContext *context, RenderRecord *record);

#endif
