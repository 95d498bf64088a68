// The primary-ray search under parallel projection. Every ray runs along
// +z from the ray position (x, y) the picture loop has put into the
// context; a hit at distance t is the point (x, y, t). The parallel items
// hold each quadric's terms divided by its leading coefficient, so per ray
// only the terms that vary with x and y are formed. The hierarchy walk and
// the list walk are those of the perspective search.
#ifndef VORN_REN_TRACE_PARALLEL_SEARCH_H
#define VORN_REN_TRACE_PARALLEL_SEARCH_H

struct RenderContext;
struct RenderItem;
struct GroupNode;

// The item holding the nearest accepted hit of the current parallel ray
// (in the best hit), or null. Both minimum distances apply throughout;
// they are left as they are.
RenderItem *FindNearestParallelHit(RenderContext *context);
// 1 when the walk must stop: an item at least as far as the best hit.
int WalkParallelGroups(RenderContext *context, GroupNode *node, RenderItem **found);
// One item along the parallel ray: the root code (0 no new best hit, 1 the
// nearer root, planes, triangle sets and patches; 2 the farther root), the
// accepted candidate in the scratch hit. For quadrics the scratch hit's
// axis projections hold the ray-origin terms of the kind (the projections
// of the vector from the ray start to the centre) for the grey preview.
int IntersectParallel(RenderContext *context, RenderItem *item);
// Triangle sets (218, 219): the nearest accepted triangle, 0 or 1.
int IntersectParallelTriset(RenderContext *context, RenderItem *item);
// Bicubic patches (217): 0 or 1, the hit in the scratch hit.
int IntersectParallelPatch(RenderContext *context, RenderItem *item);

#endif
