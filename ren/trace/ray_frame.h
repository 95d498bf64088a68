// The ray frame and the projected triangle test: triangle sets and patches
// are projected into a frame whose z axis is the ray, where a triangle is
// hit when it surrounds the origin of the x-y plane.
#ifndef VORN_REN_TRACE_RAY_FRAME_H
#define VORN_REN_TRACE_RAY_FRAME_H

#include "core/vector.h"

struct RenderContext;

// Builds the two frame rows for the current ray direction and marks the
// frame as belonging to it.
void SetupRayFrame(RenderContext *context);
// Whether the ray (the frame's z axis) meets the triangle of the projected
// corners beyond the triangle minimum distance; on 1 the distance is in
// the scratch hit and a, b are the weights of t1 and t2.
int IntersectProjectedTriangle(RenderContext *context, const V3 &t0, const V3 &t1, const V3 &t2, double *a,
                               double *b);
// The same for a triangle of a batch record, whose corners p (the points
// themselves) the projected corners t were made from, seen from O along D:
// a ray near an edge is decided by the exact rule of triangle faces, so
// that a triangle of a batch owns exactly the edges and corners that it
// owns as a face record of its own.
int IntersectBatchTriangle(RenderContext *context, const V3 &O, const V3 &D, const V3 *const p[3], const V3 t[3],
                           double *a, double *b);

// The corners a, b, c of a triangle, seen from O, in the ray frame of the
// direction D (z along the ray); false when every corner lies at or
// beyond `reach` along the ray, so the triangle cannot hold a nearer hit.
bool ProjectTriangleCorners(const RenderContext *context, const V3 &O, const V3 &D, const V3 &a, const V3 &b,
                            const V3 &c, double reach, V3 corner[3]);

struct RenderItem;
struct RenderRecord;

// Triangle i of a triangle walk was hit (its distance in the scratch hit,
// the weights a and b): it is kept when it is nearer than the best hit and
// passes the acceptance; the kept hit then becomes the best. True when kept.
bool KeepTriangleHit(RenderContext *context, RenderRecord *record, int i, double a, double b);
// The end of a triangle walk: the kept winner goes back into the scratch
// hit, as every intersection answers. 1 when a triangle was kept, else 0.
int HandBackTriangleHit(RenderContext *context, bool kept);

// Triangle sets (kinds 218, 219): the nearest accepted triangle of the
// record. 1 with the winner in the scratch hit (its index and weights set),
// else 0. Later triangles compete against the distance earlier ones set.
int IntersectTrisetItem(RenderContext *context, RenderItem *item);

#endif
