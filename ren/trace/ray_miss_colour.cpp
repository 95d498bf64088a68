// What a ray that hits nothing sees: the colour of a dense medium it runs
// through, the background for the primary chain, and behind reflections and
// refractions the sky: one colour, or a gradient from sky colour 1 straight
// up to sky colour 2 straight down by the polar angle of the ray.
#include "core/lookup_tables.h"
#include "model/render_settings.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/trace/medium_list.h"
#include "ren/trace/pixel_sampler.h"
#include "ren/trace/trace_shade.h"

namespace {

constexpr int kPrimaryChain = 9;
// 1024 / pi: the polar angle in steps of the sky gradient.
constexpr double kSkySteps = 325.9493234096415;

inline double Dot(const V3 &a, const V3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void SetColour(ColourSum &sum, const uint8_t colour[3])
{
    for (int i = 0; i < 3; ++i)
        sum.c[i] = colour[i];
}

// The polar angle of the ray: from the up axis of the environment under
// parallel projection, from +y under perspective.
double PolarAngle(const RenderContext *context, const V3 &D)
{
    if (context->settings.flags & RS_PARALLEL)
        return TableAcos(Dot(D, context->parallelRotation[1]));
    return TableAcos(D.y);
}

}  // namespace

void RayMissColour(RenderContext *context, ColourSum &sum, MediumCell *media, int depth)
{
    if (media && IsDenseMedium(media->node)) {
        SetColour(sum, media->node->colour);
        return;
    }
    if (depth < kPrimaryChain) {
        PixelColour background{};
        BackgroundSample(context, background);
        for (int i = 0; i < 4; ++i)
            sum.c[i] = background.c[i];
        return;
    }
    const RenderSettings &s = context->settings;
    if (!context->environment && !context->background2On) {
        SetColour(sum, s.skyColour1);
        return;
    }
    // The environment picture is read through the picture's own fetch once
    // pictures are loaded; no picture record can be set before then.
    if (context->environment)
        return;
    int d = static_cast<int>(PolarAngle(context, context->ray.direction) * kSkySteps);
    d = d < 0 ? 0 : (d > 1024 ? 1024 : d);
    const uint32_t up = static_cast<uint32_t>(1024 - d), down = static_cast<uint32_t>(d);
    for (int i = 0; i < 3; ++i)
        sum.c[i] = (s.skyColour2[i] * down + s.skyColour1[i] * up) >> 10;
}
