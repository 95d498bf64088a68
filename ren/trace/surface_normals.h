// Surface normals at the best hit: the geometric normal with its cosine and
// side, and the shading normal (perturbed for bumped materials).
#ifndef VORN_REN_TRACE_SURFACE_NORMALS_H
#define VORN_REN_TRACE_SURFACE_NORMALS_H

struct RenderContext;
struct RenderRecord;

// The record is the one whose surface holds the best hit.
void SetHitNormal(RenderContext *context, RenderRecord *record);
// bump: the blended material carries a bump term.
void SetShadingNormal(RenderContext *context, int bump);

#endif
