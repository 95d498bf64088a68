// The per-kind steps of the primary-ray intersection for planes and the
// quadrics: each puts its candidate into the scratch hit and
// answers the root code (0 no new best hit, 1 nearer root or plane, 2
// farther root). `useMin` applies the primary minimum distance; without
// it the NoMin root selection runs (the hierarchy walk of a fresh ray).
#ifndef VORN_REN_TRACE_INTERSECT_SURFACES_H
#define VORN_REN_TRACE_INTERSECT_SURFACES_H

struct RenderContext;
struct RenderItem;

// Plane kinds 110-116 and smooth triangles 210-216: N.P = d.
int IntersectPlaneItem(RenderContext *context, RenderItem *item, bool useMin);
// Sphere 109; without the minimum a ray that passes outside the tangent
// cone of the sphere misses at once.
int IntersectSphereItem(RenderContext *context, RenderItem *item, bool useMin);
// Circular cylinders 130-136.
int IntersectCylinderItem(RenderContext *context, RenderItem *item, bool useMin);
// Elliptic cylinder 140.
int IntersectEllipticCylinderItem(RenderContext *context, RenderItem *item, bool useMin);
// Circular cones 150-156.
int IntersectConeItem(RenderContext *context, RenderItem *item, bool useMin);
// Elliptic cone 160.
int IntersectEllipticConeItem(RenderContext *context, RenderItem *item, bool useMin);
// Circular hyperboloids 170-176 and spheroids 190-196.
int IntersectAxialQuadricItem(RenderContext *context, RenderItem *item, bool useMin);
// General hyperboloid 180 and ellipsoid 200.
int IntersectTriaxialItem(RenderContext *context, RenderItem *item, bool useMin);

#endif
