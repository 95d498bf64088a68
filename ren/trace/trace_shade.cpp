// Placeholder definitions so that the tracer builds while this module is
// written; every one answers the failure or empty value.
#include "ren/trace/trace_shade.h"

int TraceShade(RenderContext *, RenderRecord *, ColourSum &, int, MediumCell *, int, double) { return 0; }
void RayMissColour(RenderContext *, ColourSum &, MediumCell *, int) {}
void SetPixelObjectValue(RenderContext *, RenderRecord *) {}
