// The primary-ray search: the nearest accepted surface along the current
// primary ray among the items that can cover the traced grid cell, first
// through the hierarchy of outlined items, then along the list of items
// without outline. Items are ordered by near distance, so both walks stop
// as soon as no remaining item can hold a nearer hit.
#ifndef VORN_REN_TRACE_PRIMARY_SEARCH_H
#define VORN_REN_TRACE_PRIMARY_SEARCH_H

struct RenderContext;
struct RenderItem;
struct GroupNode;

// The item holding the nearest accepted hit (in the best hit), or null.
RenderItem *FindPrimaryHit(RenderContext *context);
// The same behind a surface already found: the caller has set both minimum
// distances; they are back at their standing values afterwards.
RenderItem *FindPrimaryHitBeyond(RenderContext *context);

// One item along the primary ray: the root code (0 no new best hit), the
// candidate in the scratch hit. IntersectItem applies the primary minimum
// distance; IntersectPrimitiveInGroup does too (hierarchy items of a
// repeated search); IntersectPrimitiveNoMin applies none (hierarchy items
// of a fresh ray, whose surfaces lie wholly in front of the eye).
int IntersectItem(RenderContext *context, RenderItem *item);
int IntersectPrimitiveInGroup(RenderContext *context, RenderItem *item);
int IntersectPrimitiveNoMin(RenderContext *context, RenderItem *item);

// The pieces both projections' searches share. The code of an item's
// intersection goes into the scratch hit; a non-zero code exchanges best
// and scratch and makes the item the found one.
void TakeCandidate(RenderContext *context, RenderItem *item, int code, RenderItem **found);
// The walk of the hierarchy of outlined items with the given intersection:
// a group whose mask leaves the traced cell out is skipped, an item of a
// covered outline intersected; 1 when the walk must stop (an item at least
// as far as the best hit).
using ItemFn = int (*)(RenderContext *context, RenderItem *item);
int WalkGroupNodes(RenderContext *context, GroupNode *node, RenderItem **found, ItemFn intersect);

#endif
