// Occluder candidates of shadow rays: HitPointSet confirms a root or
// triangle hit against the record's clip tests and CSG tree, ShadowFilter
// runs the occluder's material layers at the hit and lets a transparent
// surface pass a share of the light, tinted by its transmission colour,
// and a faded object pass the rest in proportion to its fade level.
//
// The occluder may carry a material that the surface being lit also
// carries. Its evaluation writes into the material's shared instance, which
// the caller may still be reading (the properties a blend returned when one
// layer covered alone); so the instances of the occluder's layers are
// saved before the blend and put back once the filter has taken what it
// needs.
#include "core/saturate.h"
#include "ren/trace/shadow_tests.h"

#include "model/material_instance.h"
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/trace/layer_blend.h"
#include "ren/trace/point_rays.h"
#include "ren/trace/surface_normals.h"
#include "ren/trace/trace_shade.h"

#include <cmath>
#include <cstdint>

namespace {

// A mapping record starts with its material instance.
MaterialInstance *LayerInstance(const LayerCell *cell)
{
    return cell->mapping ? *static_cast<MaterialInstance *const *>(cell->mapping) : nullptr;
}

// What an evaluation of the instance rewrites.
struct SavedInstance {
    SurfaceProperties props;
    int16_t coverage;
    SurfaceColours *colours;
    uint8_t *objectColour;
};

// Blends the occluder's layers and filters the current light colour by
// the result: 0 blocked, 1 passed.
int FilterLight(RenderContext *context, RenderRecord *record)
{
    SurfaceProperties accumulator{};
    SurfaceColours colours{};
    const SurfaceProperties *props = BlendMaterialLayers(context, record, &accumulator, &colours);
    if (!props)
        return 1;  // a hole: the surface is not there
    SetShadingNormal(context, props->evalFlags & EVAL_BUMP);
    const uint32_t T = props->clear <= 0 ? 0u : props->clear >= 255 ? 255u : static_cast<uint32_t>(props->clear);
    const RenderNode *node = context->shadingNode;
    const uint32_t F = node ? node->fade : 0;
    if (T == 0 && F == 0)
        return 0;
    uint32_t f[3] = {};
    if (T != 0) {
        const uint64_t k = static_cast<uint64_t>(std::trunc((std::fabs(context->shadingCosine) + 0.5) * T));
        for (int c = 0; c < 3; ++c)
            f[c] = SaturateUint32((colours.colour[2][c] * uint64_t{context->lightColour[c]} * k) >> 16);
    }
    for (int c = 0; c < 3; ++c)
        context->lightColour[c] =
            F != 0 ? SaturateUint32(((255 - F) * uint64_t{f[c]} + F * uint64_t{context->lightColour[c]}) / 255) : f[c];
    return 1;
}

// Saves the instance of each layer from `cell` on, filters, and puts the
// instances back in reverse order.
int FilterKeepingLayers(RenderContext *context, RenderRecord *record, const LayerCell *cell)
{
    if (!cell)
        return FilterLight(context, record);
    MaterialInstance *instance = LayerInstance(cell);
    if (!instance)
        return FilterKeepingLayers(context, record, cell->next);
    const SavedInstance saved{instance->props, instance->coverage, instance->colours, instance->objectColour};
    const int result = FilterKeepingLayers(context, record, cell->next);
    instance->props = saved.props;
    instance->coverage = saved.coverage;
    instance->colours = saved.colours;
    instance->objectColour = saved.objectColour;
    return result;
}

}  // namespace

int HitPointSet(RenderContext *context, RenderRecord *record)
{
    const V3 &S = context->activeLight->samplePosition;
    const V3 &d = context->ray.direction;
    const double t = context->candidateDistance;
    V3 &point = context->bestHit->point;
    point = V3{S.x + t * d.x, S.y + t * d.y, S.z + t * d.z};
    return RecordHoldsPoint(context, record, point);
}

int ShadowFilter(RenderContext *context, RenderRecord *record)
{
    SetHitNormal(context, record);
    context->previousShadingNode = context->shadingNode;
    context->shadingNode = record->materialNode ? record->materialNode : record->owner;
    SetPixelObjectValue(context, record);
    const RenderNode *node = context->shadingNode;
    return FilterKeepingLayers(context, record, node ? node->layers : nullptr);
}
