// Point-inside rules of the solid and planar inside-test kinds.
#ifndef VORN_REN_TRACE_POINT_INSIDE_H
#define VORN_REN_TRACE_POINT_INSIDE_H

#include "core/vector.h"

struct RenderContext;
struct InsideTest;

// 1 when the point lies inside the region of the test's kind, else 0; the
// invert flag, the next link and the mask are the chain rule's business.
int PointInsideNode(RenderContext *context, InsideTest *test, const V3 &point);

#endif
