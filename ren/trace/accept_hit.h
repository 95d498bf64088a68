// Hit acceptance: a candidate counts only where the record's clip tests hold
// at the hit point and, in the shaded modes, where a member of its CSG tree
// contains the point (that member becomes the record's owner). RenderFrame
// installs one of the four accept functions for the picture.
#ifndef VORN_REN_TRACE_ACCEPT_HIT_H
#define VORN_REN_TRACE_ACCEPT_HIT_H

#include "core/vector.h"

struct RenderContext;
struct RenderRecord;
struct RenderNode;
struct InsideTest;

int AcceptHitQuickPersp(RenderContext *context, RenderRecord *record);
int AcceptHitQuickParallel(RenderContext *context, RenderRecord *record);
int AcceptHitShadedPersp(RenderContext *context, RenderRecord *record);
int AcceptHitShadedParallel(RenderContext *context, RenderRecord *record);

// 1 when every test of the chain holds at the point (an empty chain holds).
int TestConditions(RenderContext *context, InsideTest *first, const V3 &point);
int TestCondition(RenderContext *context, InsideTest *test, const V3 &point);
// The same, a test whose outline does not cover the traced grid cell
// counting as not inside.
int TestConditionsMasked(RenderContext *context, InsideTest *first, const V3 &point);
int TestConditionMasked(RenderContext *context, InsideTest *test, const V3 &point);

// The node of the CSG tree whose solid holds the point, or null.
RenderNode *FindContainingNode(RenderContext *context, RenderNode *node, const V3 &point);
// The first containing node along the visible siblings, or null.
RenderNode *FindContainingNodeInList(RenderContext *context, RenderNode *first, const V3 &point);
RenderNode *FindContainingNodeMasked(RenderContext *context, RenderNode *node, const V3 &point);
RenderNode *FindContainingNodeInListMasked(RenderContext *context, RenderNode *first, const V3 &point);

#endif
