// Shadow tests by the light's shadow kind. Until occluders are searched
// along the shadow ray, each kind answers what reaches the point when
// nothing stands in the way.
#include "ren/trace/shadow_tests.h"

#include "ren/setup/light_record.h"
#include "ren/setup/render_context.h"

#include <cstdint>

namespace {

uint32_t Saturate(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

}  // namespace

int LightVisibility(RenderContext *context, const V3 &)
{
    const LightRecord *light = context->activeLight;
    if (!light)
        return 0;
    uint32_t *colour = context->lightColour;
    switch (light->shadow) {
    case SHADOW_TESTED:
    case SHADOW_NEVER:
        for (int c = 0; c < 3; ++c)
            colour[c] = light->colour[c];
        break;
    case SHADOW_LINEAR:
    case SHADOW_AREA: {
        // Each record holds one sample's share; one sample of every group of
        // four arrives.
        const uint64_t n = light->sampleCount > 0 ? static_cast<uint64_t>(light->sampleCount) : 0;
        for (int c = 0; c < 3; ++c)
            colour[c] = Saturate((light->colour[c] * n) >> 2);
        break;
    }
    default:
        return 0;
    }
    colour[3] = 0;
    return 1;
}
