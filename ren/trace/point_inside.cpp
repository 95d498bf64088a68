// Placeholder definitions so that the tracer builds while this module is
// written; every one answers the failure or empty value.
#include "ren/trace/point_inside.h"

int PointInsideNode(RenderContext *, InsideTest *, const V3 &) { return 0; }
