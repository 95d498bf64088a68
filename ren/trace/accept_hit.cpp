// Placeholder definitions so that the tracer builds while this module is
// written; every one answers the failure or empty value.
#include "ren/trace/accept_hit.h"

int AcceptHitQuickPersp(RenderContext *, RenderRecord *) { return 0; }
int AcceptHitQuickParallel(RenderContext *, RenderRecord *) { return 0; }
int AcceptHitShadedPersp(RenderContext *, RenderRecord *) { return 0; }
int AcceptHitShadedParallel(RenderContext *, RenderRecord *) { return 0; }
int TestConditions(RenderContext *, InsideTest *, const V3 &) { return 0; }
int TestCondition(RenderContext *, InsideTest *, const V3 &) { return 0; }
int TestConditionsMasked(RenderContext *, InsideTest *, const V3 &) { return 0; }
int TestConditionMasked(RenderContext *, InsideTest *, const V3 &) { return 0; }
RenderNode *FindContainingNode(RenderContext *, RenderNode *, const V3 &) { return nullptr; }
RenderNode *FindContainingNodeInList(RenderContext *, RenderNode *, const V3 &) { return nullptr; }
RenderNode *FindContainingNodeMasked(RenderContext *, RenderNode *, const V3 &) { return nullptr; }
RenderNode *FindContainingNodeInListMasked(RenderContext *, RenderNode *, const V3 &) { return nullptr; }
