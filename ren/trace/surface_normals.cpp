// Placeholder definitions so that the tracer builds while this module is
// written; every one answers the failure or empty value.
#include "ren/trace/surface_normals.h"

void SetHitNormal(RenderContext *, RenderRecord *) {}
void SetShadingNormal(RenderContext *, int) {}
