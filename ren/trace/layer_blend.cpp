// Placeholder definitions so that the tracer builds while this module is
// written; every one answers the failure or empty value.
#include "ren/trace/layer_blend.h"

SurfaceProperties *BlendMaterialLayers(RenderContext *, RenderRecord *, SurfaceProperties *, SurfaceColours *)
{
    return nullptr;
}
