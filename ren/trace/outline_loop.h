// The outline loop (render mode 5, which the set-up turns into mode 0 with
// the outline flag): a flat background with the silhouettes and creases of
// the objects drawn in each object's colour. Each pixel is traced once,
// without shading; a pixel is an edge where it lies on another surface
// than its left or upper neighbour, or on the other side of the same one.
#ifndef VORN_REN_TRACE_OUTLINE_LOOP_H
#define VORN_REN_TRACE_OUTLINE_LOOP_H

#include "core/vector.h"

struct RenderContext;
struct OutlineSample;

// 0 done, 1 aborted, 2 an output refused a row (3 without row buffers).
int RenderOutline(RenderContext *context);

// The outline samplers: the pixel's ray under perspective projection, the
// ray position under parallel projection.
void OutlineSamplePersp(RenderContext *context, const V3 &ray, OutlineSample &out);
void OutlineSampleParallel(RenderContext *context, const V3 &position, OutlineSample &out);

// 1 when the two samples lie on different surfaces: different records, or
// different roots of one. On hyperboloids (170-176, 180) two roots closer
// together than 0.01 count as one surface.
int OutlineDiffers(const OutlineSample &a, const OutlineSample &b);

#endif
