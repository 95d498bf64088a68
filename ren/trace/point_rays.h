// Rays from a point: reflected and refracted rays, rays toward a light and
// ray queries start anywhere, usually on the surface just hit. The search
// descends the bounding-sphere hierarchy over the bounded records, then
// tests every unbounded record, and never lets the ray find the surface it
// leaves right at its origin. The ray direction in the context must be of
// unit length.
#ifndef VORN_REN_TRACE_POINT_RAYS_H
#define VORN_REN_TRACE_POINT_RAYS_H

#include "core/vector.h"

struct RenderContext;
struct RenderRecord;
struct BoundSphere;

// The record of the nearest accepted hit along the ray direction from the
// origin, with the hit in the best hit (distance from the origin, point;
// planes also cosine and side; triangle sets index and weights), or null.
// skip is the surface the ray leaves (or null). The origin is held by
// reference while the search runs.
RenderRecord *FindNearestHit(RenderContext *context, RenderRecord *skip, V3 *origin);
// The records under one sphere of the hierarchy.
void WalkBoundSpheres(RenderContext *context, BoundSphere *sphere);
// One record along the current ray: non-zero (1 nearer root or flat
// surface, 2 farther root) with the new best candidate in the scratch hit.
int IntersectRecord(RenderContext *context, RenderRecord *record);

// Whether the record's surface exists at a point of it: its clip tests hold
// there and, for a CSG member, a member of the tree contains the point (that
// member becomes the record's owner).
int RecordHoldsPoint(RenderContext *context, RenderRecord *record, const V3 &point);
// Whether the candidate at the scratch distance counts: its clip tests hold
// at the hit point and, for a CSG member, a member contains the point (it
// becomes the record's owner). Writes the hit point into the scratch hit.
int AcceptPointHit(RenderContext *context, RenderRecord *record);
// As AcceptPointHit, but a facet of the surface the ray leaves is not met
// closer than 0.01.
int AcceptPointHitNotSelf(RenderContext *context, RenderRecord *record);

// Root selection of rays from a point for A t^2 - 2 B t + K = 0, the
// discriminant B^2 - A K in the scratch hit: A > 0, or A of either sign.
int PointRootsScaled(RenderContext *context, RenderRecord *record, double A, double B);
int PointRootsSigned(RenderContext *context, RenderRecord *record, double A, double B);

// Triangle sets (kinds 218, 219): 1 with the nearest accepted triangle in
// the scratch hit, else 0.
int IntersectTrisetRecord(RenderContext *context, RenderRecord *record);
// Bicubic patches: the nearest accepted hit of the subdivision search, in
// the secondary patch cache; 0 or 1.
int IntersectPatchRecord(RenderContext *context, RenderRecord *record);

#endif
