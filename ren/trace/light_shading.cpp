// Placeholder definitions so that the tracer builds while this module is
// written; every one answers the failure or empty value.
#include "ren/trace/light_shading.h"

void ShadeLights(RenderContext *, RenderRecord *, SurfaceProperties *, const V3 &, const V3 &, LightSum &, LightSum &,
                 LightSum &, LightSum &)
{
}
void ShadeViewLight(RenderContext *, RenderRecord *, SurfaceProperties *, const V3 &, const V3 &, LightSum &,
                    LightSum &, LightSum &, LightSum &)
{
}
void ShadeSpecularLights(RenderContext *, SurfaceProperties *, const V3 &, LightSum &) {}
double LightAttenuation(RenderContext *, const V3 &) { return 0.0; }
int LightContribution(RenderContext *, const V3 &, LightRecord *, LightSum &out)
{
    out = {};
    return 0;
}
